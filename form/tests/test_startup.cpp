// Start-up decisions, one form per mode with the hand-over to a running
// form, the resubmit section, the hand-over receivers and the close rules.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "bxform/settings.h"
#include "bxform/startup.h"
#include "formfixture.h"
#include "ulvhlps/mutex.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "w32/window.h"

namespace {

using namespace bxform;

// Follows command lines through CFormStartup::InitInstance and checks the StartupResult: run, hand
// over to a form already running, or stop because something is missing. The running form is played
// by RunningForm, a thread that must hold its mutex and have its window before a start is made. A
// hand-over message carries only the kind of request; a file path travels separately in
// kTempAttach under HKCU, where CHandoverReceiver picks it up and removes it. The remaining tests
// cover the resubmit section of the ini file and which attachments are deleted on closing.
std::u16string w(const std::string& s) { return w32::text::utf8ToUtf16(s); }

struct StartupTest : formtest::Fixture, ::testing::Test {
    // InitInstance refuses to run without a language, so each test begins with one.
    void SetUp() override {
        formtest::setString("HKLM", keys::kClientConfig, u"language", u"english");
    }
    // Without keep, the CFormStartup dies on return and its hold on the mode's mutex ends, so one
    // test can make many first starts. A caller that needs the mutex held afterwards passes its
    // own object, with the program folder already set.
    StartupResult start(const std::u16string& commandLine, CFormStartup* keep = nullptr) {
        CFormResources res;
        if (keep) return keep->InitInstance(commandLine, res);
        CFormStartup startup(*shared);
        startup.setProgramFolder(ULV_PROGRAM_DIR);
        return startup.InitInstance(commandLine, res);
    }
};

// A form of one mode running on a thread of its own: it holds the mode's
// mutex, has a window of the mode's class, records the hand-over messages it
// receives and, on WM_CLOSE, releases the mutex and ends.
class RunningForm {
public:
    // Returns only after the thread has reported ready, so a start made right after construction
    // meets a complete form.
    explicit RunningForm(int sms) {
        thread_ = std::thread([this, sms] {
            ulvhlps::mutexobj mutex(sms ? names::kSmsMutex : names::kFaxMutex);
            // Held by pointer so that the window callback can release it on WM_CLOSE while the
            // mutex object itself lives on.
            auto lock = std::make_unique<ulvhlps::mutexlock>(mutex, 1);
            w32::WindowEndpoint window;
            window.create(CFormStartup::windowClass(sms), u"form",
                          [&](w32::HWND, w32::UINT msg, w32::WPARAM, w32::LPARAM lParam) -> w32::LRESULT {
                              // The callback fills received_ while the test thread may be copying
                              // it in received().
                              std::lock_guard<std::mutex> g(m_);
                              if (msg == w32::WM_CLOSE) {
                                  // Set before the lock is released: a start that was waiting for
                                  // the mutex then finds closed() already true.
                                  closed_ = true;
                                  lock.reset();
                              } else {
                                  received_.push_back({msg, lParam});
                              }
                              return 0;
                          });
            // Raised only when the mutex is held and the window exists; any earlier and a start
            // could miss one of them.
            ready_ = true;
            while (!stop_ && !closed_) window.waitAndDispatch(50);
        });
        while (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The thread uses the members below, so it has to end before they are destroyed. Its mutex and
    // window go with it, which lets the next block create a form of the same mode.
    ~RunningForm() {
        stop_ = true;
        thread_.join();
    }
    // Waits (bounded) for the first hand-over message.
    std::vector<std::pair<w32::UINT, w32::LPARAM>> received(std::size_t atLeast = 1) {
        // At most 100 rounds of 20 ms, about two seconds. The lock is dropped before each sleep,
        // or the callback could not record anything.
        for (int i = 0; i < 100; ++i) {
            {
                std::lock_guard<std::mutex> g(m_);
                if (received_.size() >= atLeast) return received_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // On a timeout the caller gets what has arrived, and its size check fails instead of the
        // test hanging.
        std::lock_guard<std::mutex> g(m_);
        return received_;
    }
    bool closed() const { return closed_; }

private:
    // Only default-constructed here; it is started in the constructor body, when the members below
    // exist.
    std::thread thread_;
    std::atomic<bool> ready_{false}, stop_{false}, closed_{false};
    std::mutex m_;
    std::vector<std::pair<w32::UINT, w32::LPARAM>> received_;
};

TEST_F(StartupTest, MachineChecksBeforeAnyWindow) {
    // The baseline: with the language and the real program folder a start runs, so the refusals
    // below come from what each step takes away.
    EXPECT_TRUE(start(u"").run);
    // No resource module in the program folder.
    {
        CFormResources res;
        CFormStartup startup(*shared);
        startup.setProgramFolder(box.path("empty"));
        StartupResult r = startup.InitInstance(u"", res);
        EXPECT_FALSE(r.run);
        EXPECT_NE(r.missing.find(box.path("empty") + "/bxformres.res"), std::string::npos) << r.missing;
    }
    ulvhlps::registry_c k(ulvhlps::registry_c::localmachine);
    ASSERT_TRUE(k.open(keys::kClientConfig, ulvhlps::registry_c::readwriteaccess));
    k.deletevalue(u"language");
    k.close();
    // The first pass has lost only the value, the second the whole key; both must name "language"
    // as missing.
    for (bool keyGone : {false, true}) {
        if (keyGone) k.deletetree(keys::kClientConfig);
        StartupResult r = start(u"");
        EXPECT_FALSE(r.run);
        EXPECT_NE(r.missing.find("\"language\""), std::string::npos) << r.missing;
    }
}

TEST_F(StartupTest, ClientMode) {
    // The bxwsapi flag outranks online: with both set the mode is WsApi, and it needs no online
    // flag.
    struct Case { int online, wsapi; ClientMode mode; } cases[] = {
        {0, 0, ClientMode::Standard}, {1, 0, ClientMode::Online}, {1, 1, ClientMode::WsApi}, {0, 1, ClientMode::WsApi},
    };
    for (auto c : cases) {
        formtest::setDword("HKLM", keys::kClientConfig, u"online", c.online);
        formtest::setDword("HKLM", keys::kClientConfig, u"bxwsapi", c.wsapi);
        StartupResult r = start(u"");
        ASSERT_TRUE(r.run);
        EXPECT_EQ(r.clientMode, c.mode);
    }
    EXPECT_EQ(CFormStartup::frameResource(0, ClientMode::Standard, false), 128);
    EXPECT_EQ(CFormStartup::frameResource(0, ClientMode::WsApi, true), 128);
    // Online has frames of its own, 160 against 128 here and 156 against 129 when the first
    // argument is 1, while WsApi shares the 128 of Standard.
    EXPECT_EQ(CFormStartup::frameResource(0, ClientMode::Online, false), 160);
    EXPECT_EQ(CFormStartup::frameResource(1, ClientMode::Online, true), 156);
    EXPECT_EQ(CFormStartup::frameResource(1, ClientMode::Standard, false), 129);
}

TEST_F(StartupTest, CommandLinesWithoutARunningForm) {
    std::string file = box.path("doc.tif");
    ulvtest::writeFile(file, "x");
    std::string converted = printJobFolder() + "/fax0000ABCD.fax";
    ulvtest::writeFile(converted, "x");
    // The SMS switch ignores case and may follow other text, but needs the dash: "/sms" is not it.
    // The resubmit switch takes a dash or a slash and must stand alone, so "-reset" does nothing,
    // and beside -sms it gives no job. A missing file is no error; the form just opens without a
    // job.
    struct Case { std::u16string line; int sms; StartJob job; int temporary; } cases[] = {
        {u"", 0, StartJob::None, 0},
        {u"-sms", 1, StartJob::None, 0},
        {u"-SMS", 1, StartJob::None, 0},
        {u"x -Sms", 1, StartJob::None, 0},
        {u"/sms", 0, StartJob::None, 0},
        {w(file), 0, StartJob::AttachFile, 0},
        {w(converted), 0, StartJob::AttachFile, 1},
        {w(box.path("missing.tif")), 0, StartJob::None, 0},
        {u"-r", 0, StartJob::Resubmit, 0},
        {u"/R", 0, StartJob::Resubmit, 0},
        {u"-reset", 0, StartJob::None, 0},
        {u"-sms -r", 1, StartJob::None, 0},
    };
    for (auto& c : cases) {
        StartupResult r = start(c.line);
        SCOPED_TRACE(w32::text::utf16ToUtf8(c.line));
        ASSERT_TRUE(r.run);
        EXPECT_EQ(r.sms, c.sms);
        EXPECT_EQ(r.job, c.job);
        EXPECT_EQ(r.fileTemporary, c.temporary);
        EXPECT_EQ(r.handedOver, 0);
        if (c.job == StartJob::AttachFile) {
            // The whole command line is the path; nothing is cut from it.
            EXPECT_EQ(r.file, c.line);
        }
    }
}

TEST_F(StartupTest, ASecondStartHandsOverToTheRunningForm) {
    std::string file = box.path("doc.tif");
    ulvtest::writeFile(file, "x");
    // Registering the same string gives the same number throughout the session, so the test can
    // compare it with what the start sent.
    w32::UINT faxMessage = w32::RegisterWindowMessageW(names::kFaxMessage);
    {
        // Each block has its own form, whose destructor frees the mutex before the next block
        // takes it.
        RunningForm running(0);
        StartupResult r = start(u"");
        EXPECT_FALSE(r.run);
        EXPECT_EQ(r.handedOver, kHandoverFront);
        auto got = running.received();
        ASSERT_EQ(got.size(), 1u);
        // The message number tells which kind of form is addressed, the lParam what it is asked to
        // do.
        EXPECT_EQ(got[0].first, faxMessage);
        EXPECT_EQ(got[0].second, kHandoverFront);
    }
    {
        RunningForm running(0);
        StartupResult r = start(w(file));
        EXPECT_FALSE(r.run);
        EXPECT_EQ(r.handedOver, kHandoverAttach);
        // The path is still there because RunningForm only records messages; a real receiver would
        // have removed it.
        EXPECT_EQ(formtest::getString("HKCU", keys::kOptions, names::kTempAttach), w(file));
        auto got = running.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].second, kHandoverAttach);
    }
    {
        // A path that does not exist opens a second fax form.
        RunningForm running(0);
        StartupResult r = start(w(box.path("missing.tif")));
        EXPECT_TRUE(r.run);
        EXPECT_EQ(r.handedOver, 0);
    }
    {
        // The SMS form is told to come forward; the fax form is not involved.
        RunningForm sms(1);
        StartupResult r = start(u"-sms");
        EXPECT_FALSE(r.run);
        EXPECT_EQ(r.handedOver, kHandoverFront);
        auto got = sms.received();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].first, w32::RegisterWindowMessageW(names::kSmsMessage));
        // A fax start beside a running SMS form is the first fax form.
        EXPECT_TRUE(start(u"").run);
    }
}

TEST_F(StartupTest, AResubmitStartTakesThePlaceOfTheRunningForm) {
    RunningForm running(0);
    // Kept in the test's scope so that the mutex it takes over is still held when the other thread
    // looks.
    CFormStartup startup(*shared);
    startup.setProgramFolder(ULV_PROGRAM_DIR);
    StartupResult r = start(u"-r", &startup);
    EXPECT_TRUE(r.run);
    EXPECT_EQ(r.job, StartJob::Resubmit);
    EXPECT_TRUE(running.closed());
    // This process now owns the fax mutex: a third start hands over to it.
    std::atomic<int> heldElsewhere{-1};
    // Asked from another thread because a Win32 mutex belongs to a thread, and its owner could
    // simply take it again.
    std::thread other([&] {
        ulvhlps::mutexobj m(names::kFaxMutex);
        ulvhlps::mutexlock guard(m, 0);
        heldElsewhere = guard.islockedelsewhere();
    });
    other.join();
    EXPECT_EQ(heldElsewhere, 1);
}

// The count, not the index, sets the width: below ten files the number is padded to two digits,
// from ten on it is not. Index 0 is "Attach00" among 3 files but "Attach0" among 10.
TEST(Resubmit, KeyNames) {
    EXPECT_EQ(CFormStartup::resubmitKeyName(0, 3), u"Attach00");
    EXPECT_EQ(CFormStartup::resubmitKeyName(8, 9), u"Attach08");
    EXPECT_EQ(CFormStartup::resubmitKeyName(0, 10), u"Attach0");
    EXPECT_EQ(CFormStartup::resubmitKeyName(11, 12), u"Attach11");
}

TEST_F(StartupTest, ResubmitSection) {
    std::string ini = "[ResubmitParams]\nHighRes=1\nSubject=Again\nAttachCount=10\n";
    for (int i = 0; i < 10; ++i) {
        std::string f = box.path("r" + std::to_string(i) + ".tif");
        if (i != 4) ulvtest::writeFile(f, "x");  // the fifth is missing and skipped
        if (i != 7) ini += "Attach" + std::to_string(i) + "=" + f + "\n";  // the eighth key is missing
    }
    ini += "Attach07=" + box.path("r7.tif") + "\n";  // the two-digit name does not count with ten
    formtest::writeIni("bxclient.ini", ini);
    CFaxData data;
    // Starts at 0 so that the 1 expected below must come from HighRes.
    data.resolution = 0;
    ComposedMessage message;
    // Ten are announced; one file is missing and one key is missing, which leaves 8. Had
    // "Attach07" been accepted, there would be 9.
    EXPECT_EQ(CFormStartup::ResubmitFromIni(data, message), 8);
    EXPECT_EQ(data.resolution, 1);
    EXPECT_EQ(message.subject, u"Again");
    // Skipped entries leave no empty slot: r4 is missing, so r5 moves into slot 4.
    EXPECT_EQ(data.attachment(4), w(box.path("r5.tif")));
    // Resubmitted files carry no temporary mark, so closing the form leaves them on disk.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(data.tempMarks[i], 0);

    formtest::writeIni("bxclient.ini", "[ResubmitParams]\nHighRes=2\nAttachCount=2\nAttach00=" +
                                           box.path("r0.tif") + "\nAttach1=" + box.path("r1.tif") + "\n");
    CFaxData other;
    other.resolution = 0;
    // With a count of 2 the names are "Attach00" and "Attach01", so "Attach1" is not found and one
    // file is attached.
    EXPECT_EQ(CFormStartup::ResubmitFromIni(other, message), 1);
    EXPECT_EQ(other.resolution, 0);  // only 1 sets fine resolution
    // The message still held "Again" from the first read; a section without a subject empties it.
    EXPECT_EQ(message.subject, u"");
}

TEST_F(StartupTest, HandOverReceivers) {
    CFaxData data;
    CHandoverReceiver receiver(data, *shared);
    std::string converted = printJobFolder() + "/fax00000001.fax";
    ulvtest::writeFile(converted, "x");
    // Stands in for the starting process, which leaves the path here before it sends the message.
    formtest::setString("HKCU", keys::kOptions, names::kTempAttach, w(converted));
    EXPECT_EQ(receiver.OnBxformMessage(0, kHandoverAttach), WindowAction::Activate);
    EXPECT_EQ(data.attachment(0), w(converted));
    EXPECT_EQ(data.tempMarks[0], 1);
    bool found = true;
    formtest::getString("HKCU", keys::kOptions, names::kTempAttach, &found);
    // The path is removed once read, so a repeated message cannot attach the same file twice.
    EXPECT_FALSE(found);
    // Nothing left to attach.
    EXPECT_EQ(receiver.OnBxformMessage(0, kHandoverAttach), WindowAction::BringToFront);
    EXPECT_EQ(data.attachmentCount(), 1);
    // A user's own file is attached without the temporary mark.
    formtest::setString("HKCU", keys::kOptions, names::kTempAttach, w(box.path("mine.fax")));
    EXPECT_EQ(receiver.OnBxformMessage(0, kHandoverAttach), WindowAction::Activate);
    // The .fax ending alone does not earn the temporary mark, which would allow the file to be
    // deleted on closing.
    EXPECT_EQ(data.tempMarks[1], 0);

    // One that does not fit a slot is refused with a message.
    formtest::setString("HKCU", keys::kOptions, names::kTempAttach, u"/" + std::u16string(600, u'x'));
    EXPECT_EQ(receiver.OnBxformMessage(0, kHandoverAttach), WindowAction::Activate);
    // The path of 601 characters takes no slot, yet the window is still activated and the user
    // sees text 2003.
    EXPECT_EQ(data.attachmentCount(), 2);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, text(2003));

    EXPECT_EQ(receiver.OnBxformMessage(0, kHandoverClose), WindowAction::Close);
    EXPECT_EQ(receiver.OnBxformMessage(0, kHandoverFront), WindowAction::Activate);
    // A close request is obeyed only when the first argument is 0; with 1 it merely brings the
    // window forward.
    EXPECT_EQ(receiver.OnBxformMessage(1, kHandoverClose), WindowAction::BringToFront);
    EXPECT_EQ(receiver.OnSendSMSMessage(), WindowAction::Activate);
}

// Deletion needs both the temporary mark and a .fax ending in either case. A marked "x.tif" stays,
// an unmarked "z.fax" stays, and a file named just "fax" has no ending to match.
TEST_F(StartupTest, ClosingDeletesOnlyTemporaryFaxFiles) {
    CFaxData data;
    struct Case { const char* name; int temporary; bool deleted; } cases[] = {
        {"x.FAX", 1, true}, {"y.fax", 1, true}, {"x.tif", 1, false}, {"z.fax", 0, false}, {"fax", 1, false},
    };
    for (auto c : cases) {
        ulvtest::writeFile(box.path(c.name), "x");
        data.addAttachment(w(box.path(c.name)), c.temporary);
    }
    // Returns the number of files deleted, here x.FAX and y.fax.
    EXPECT_EQ(deleteTemporaryAttachments(data, *shared), 2);
    for (auto c : cases) EXPECT_EQ(!std::filesystem::exists(box.path(c.name)), c.deleted) << c.name;
}

}  // namespace
