// The automation object without the bus: its limits, body files, reset,
// printed-job conversion, sending through the test gateway (capability
// order, job record, plain message, error codes), the gateway's sources,
// the "ClientName" switch, the hand-over's file checks and the activation file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <regex>

#include "bxfaxapi/automationobject.h"
#include "bxfaxapi/gatewaysend.h"
#include "bxfaxapi/printhandover.h"
#include "bxfaxapi/registration.h"
#include "bxkfixture.h"
#include "sandbox.h"
#include "targetrig.h"
#include "testgateway_client.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/scrambler.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "w32/time.h"

using namespace bxfaxapi;
namespace fs = std::filesystem;

namespace {

// Both the tests and the gateway configuration use this per-user key: "clientgateway", "name" and
// "password" are stored here, and a value written between two sends takes effect on the next one.
constexpr const char16_t* kClientKey = u"Software\\Ulv FAX & VOICE\\Brevonix client";
constexpr const char16_t* kGeneralKey = u"Software\\ULV FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\General";

// UTF-8 and UTF-16 meet here: the API takes UTF-16 strings, while file paths, JSON records and
// expected texts in these tests are UTF-8.
std::u16string u(const std::string& s) { return w32::text::utf8ToUtf16(s); }
std::string n(const std::u16string& s) { return w32::text::utf16ToUtf8(s); }

// The ASSERT macros return only from the function they stand in, which must be void. After a
// failure here the calling test is marked failed but still runs on.
void setValue(w32::DWORD root, const char16_t* key, const char16_t* name, const std::u16string& value) {
    ulvhlps::registry_c reg(root);
    ASSERT_TRUE(reg.open(key, ulvhlps::registry_c::readwriteaccess));
    ASSERT_TRUE(reg.setstring(name, value.c_str(), 0));
}
// An empty optional means that the key could not be opened or the value could not be read. A value
// that exists but is empty comes back as an empty string, and the switch tests rely on that
// difference.
std::optional<std::u16string> getValue(w32::DWORD root, const char16_t* key, const char16_t* name) {
    ulvhlps::registry_c reg(root);
    if (!reg.open(key, ulvhlps::registry_c::readaccess)) return std::nullopt;
    w32::WCHAR buffer[1024] = {};
    if (!reg.getstring(name, buffer, 1024)) return std::nullopt;
    return std::u16string(buffer);
}
constexpr w32::DWORD HKCU = ulvhlps::registry_c::currentuser;
constexpr w32::DWORD HKLM = ulvhlps::registry_c::localmachine;

// Stands in for the user interface: it notes warnings and the showing and hiding of the sending
// dialog in call order, and answers the file dialog with whatever the test put into choice.
struct RecordingUi : IApiUi {
    std::vector<std::u16string> warnings;
    std::vector<bool> dialog;
    std::optional<std::vector<std::u16string>> choice;
    void warning(const std::u16string& text) override { warnings.push_back(text); }
    void sendingDialog(bool shown) override { dialog.push_back(shown); }
    std::optional<std::vector<std::u16string>> chooseAttachments(const std::u16string&) override { return choice; }
    void versionBox(const std::u16string&, const std::u16string&, const std::u16string&) override {}
    void gatewayWarning(const std::u16string&, const std::u16string&) override {}
};

// Member order matters. box comes first because gw and programFolder are initialised from it, and
// obj comes last so that it is destroyed first, while the sandbox, texts and ui it was built with
// still exist.
class Core : public ::testing::Test {
public:
    ulvtest::Sandbox box;
    testgw::Control gw{box};
    ApiTexts texts;
    RecordingUi ui;
    std::string programFolder = box.path("prog");
    std::unique_ptr<CAutomationObject> obj;

    void SetUp() override {
        fs::create_directories(programFolder);
        ASSERT_TRUE(texts.load(ULV_PROGRAM_DIR));
        // The test gateway is registered for every Core test; a test that needs another source or
        // none has to overwrite or delete this value itself.
        setValue(HKCU, kClientKey, u"clientgateway", u(testgw::path()));
        obj = std::make_unique<CAutomationObject>(ApiEnvironment{programFolder, w32::folders::userTemp()}, texts, ui);
    }
    // Creates a file in the sandbox and returns its full path. The one-byte default is enough
    // where only the file's existence counts.
    std::string file(const std::string& name, const std::string& bytes = "x") {
        std::string p = box.path(name);
        ulvtest::writeFile(p, bytes);
        return p;
    }
    // Gives the record of the latest call by that name, or a null JSON value when there was none,
    // so a missing send shows up as a failed comparison and not as a read past an empty list.
    nlohmann::json lastSend(const char* call = "cgwSendMessageEx") {
        auto calls = gw.calls(call);
        return calls.empty() ? nlohmann::json() : calls.back();
    }
    // Lists the capability numbers in the order the gateway was asked for them, repeats included.
    std::vector<int> capsAsked() {
        std::vector<int> order;
        for (auto& c : gw.calls("cgwGetCaps")) order.push_back(c["index"]);
        return order;
    }
};

TEST_F(Core, RecipientFieldsAreCutAtWholeCharactersAndNeedAFaxNumber) {
    // With the fax number empty the recipient is refused although a first name is given, and
    // nothing is left in the list.
    EXPECT_FALSE(obj->addrecipient(u"Ann", u"", u"", u"", u"", u"", u""));
    EXPECT_TRUE(obj->recipients().empty());

    // The limit is 63 units, so 70 letters become 63. The 32 pairs make 64 units; cutting at 63
    // would leave half a pair, so 62 units remain. The e-mail is limited in UTF-8 bytes: 62
    // letters plus a two-byte character make 64, and a cut at 63 would fall inside that character,
    // so it is dropped whole.
    std::u16string longName(70, u'a');
    std::u16string surrogates;  // 32 pairs: the 63-unit cut must not split the last one
    for (int i = 0; i < 32; ++i) surrogates += u"\U0001F600";
    std::string email = std::string(62, 'e') + "\xC3\xA9";  // 64 bytes, the last character two bytes
    ASSERT_TRUE(obj->addrecipient(longName, surrogates, u"", u"", u"0123", u"", u(email)));
    const Recipient& r = obj->recipients().at(0);
    EXPECT_EQ(r.firstName, std::u16string(63, u'a'));
    EXPECT_EQ(r.lastName.size(), 62u);
    EXPECT_EQ(r.email, std::string(62, 'e'));
    EXPECT_EQ(r.faxNumber, "0123");
}

TEST_F(Core, AttachmentListPathsAndIndexes) {
    std::string a = file("a.pdf"), b = file("b.pdf");
    EXPECT_FALSE(obj->addattachment(u""));
    EXPECT_FALSE(obj->addattachment(u(box.path("missing.pdf"))));
    // A command in other letter case is a path, and there is no such file.
    EXPECT_FALSE(obj->addattachment(u"Wait.Print.Setup"));
    EXPECT_FALSE(obj->addattachment(u"OPEN.DLG."));
    // A path over 511 characters is refused, never cut to another one.
    std::string deep = box.dir();
    while (deep.size() < 520) deep += "/" + std::string(60, 'd');
    // The folder and the file really are created, so the refusal below comes from the length and
    // not from a missing file. Each folder name has 60 characters, well within the usual limit of
    // 255 for a single name.
    fs::create_directories(deep);
    ulvtest::writeFile(deep + "/f.pdf", "x");
    EXPECT_FALSE(obj->addattachment(u(deep + "/f.pdf")));

    ASSERT_TRUE(obj->addattachment(u(a)));
    ASSERT_TRUE(obj->addattachment(u(b)));
    EXPECT_EQ(obj->getattachmentcount(), 2);
    // With two entries the valid indexes are 0 and 1, so -1 and 2 lie just outside on either side.
    // Reading gives an empty path and removing gives false.
    for (int bad : {-1, 2}) {
        EXPECT_EQ(obj->getattachmentpath(bad), u"");
        EXPECT_FALSE(obj->removeattachment(bad));
    }
    // Removing entry 0 moves the later ones down, so b.pdf is now at index 0. Indexes held by a
    // caller are out of date after a removal.
    EXPECT_TRUE(obj->removeattachment(0));
    EXPECT_EQ(obj->getattachmentpath(0), u(b));
    EXPECT_TRUE(fs::exists(a));  // the file stays

    // The insert-first flag puts the next path in front, once.
    obj->insertFirst = true;
    // The list holds only b here. The first call uses up the flag and gives a, b; the second
    // appends and gives a, b, a. The same path may therefore be in the list twice.
    ASSERT_TRUE(obj->addattachment(u(a)));
    ASSERT_TRUE(obj->addattachment(u(a)));
    EXPECT_EQ(obj->attachments(), (std::vector<std::u16string>{u(a), u(b), u(a)}));
}

TEST_F(Core, FileDialogAddsEachChosenPathThatExists) {
    std::string a = file("a.pdf");
    ui.choice = std::nullopt;  // cancelled, or no display
    EXPECT_FALSE(obj->addattachment(u"open.dlg."));
    // One of the two chosen paths does not exist. It is left out without failing the call, which
    // returns true because the other one was added.
    ui.choice = std::vector<std::u16string>{u(a), u(box.path("gone.pdf"))};
    EXPECT_TRUE(obj->addattachment(u"open.dlg."));
    EXPECT_EQ(obj->attachments(), std::vector<std::u16string>{u(a)});
}

TEST_F(Core, BodyTextGoesToAnExclusiveFileInThePrivateFolder) {
    EXPECT_FALSE(obj->setbodytext(u""));
    ASSERT_TRUE(obj->setbodytext(u"Dear Bo,\r\ngrüße"));
    std::string body = n(obj->bodyFile());
    EXPECT_EQ(fs::path(body).parent_path().string(), w32::folders::userTemp());
    EXPECT_TRUE(std::regex_match(fs::path(body).filename().string(), std::regex("[0-9A-F]{8}\\.bdy")));
    // The file starts with the UTF-8 byte order mark and ends with a line break that the text did
    // not have. The literals are split because a hex escape takes in every hex digit that follows:
    // the D of "Dear" and the last e would otherwise become part of the escape.
    EXPECT_EQ(ulvtest::readFile(body), "\xEF\xBB\xBF" "Dear Bo,\r\ngr\xC3\xBC\xC3\x9F" "e\r\n");
    // A body is set already: neither a file nor another text replaces it.
    EXPECT_FALSE(obj->setbodyfile(u(file("other.txt"))));
    EXPECT_FALSE(obj->setbodytext(u"again"));
    // The body file was made by the object, so a reset deletes it from disk as well as forgetting
    // its path.
    obj->reset(false);
    EXPECT_FALSE(fs::exists(body));
    EXPECT_TRUE(obj->bodyFile().empty());
}

TEST_F(Core, ResetKeepsOrDropsAttachmentsAndKeepsSilentMode) {
    std::string job = box.path("print.bxk");
    ASSERT_TRUE(bxfaxapitest::writePrintedJob(job));
    ASSERT_TRUE(obj->addattachment(u(job)));
    // This is the path of the converted fax in the temporary folder, not of the printed job that
    // was passed in. The object owns the first and not the second, which decides what the two
    // resets below may delete.
    std::string fax = n(obj->getattachmentpath(0));
    ASSERT_TRUE(obj->addrecipient(u"", u"", u"", u"", u"1", u"", u""));
    obj->props.subject = u"s";
    obj->props.coverpage = u"c";
    obj->props.highres = obj->props.schedule = obj->props.silentmode = true;
    // An old year shows that the reset puts the current one back; leaving the field untouched
    // would give 1999.
    obj->props.year = 1999;
    obj->setLastError(4, false);

    // With true the attachments stay, so the converted file behind one of them has to stay on disk
    // too. Recipients, subject, cover page, flags and last error are cleared all the same.
    obj->reset(true);
    EXPECT_EQ(obj->getattachmentcount(), 1);
    EXPECT_TRUE(fs::exists(fax));
    EXPECT_TRUE(obj->recipients().empty());
    EXPECT_TRUE(obj->props.subject.empty() && obj->props.coverpage.empty());
    EXPECT_FALSE(obj->props.highres || obj->props.schedule);
    EXPECT_TRUE(obj->props.silentmode);
    EXPECT_EQ(obj->getlasterror(), 0);
    EXPECT_EQ(obj->getlasterrorstring(), u"No error\n\nError: C-0000");
    w32::SYSTEMTIME now{};
    w32::GetSystemTime(&now);
    EXPECT_EQ(obj->props.year, now.wYear);

    // With false the list is emptied and the converted fax is deleted with it.
    obj->reset(false);
    EXPECT_EQ(obj->getattachmentcount(), 0);
    EXPECT_FALSE(fs::exists(fax));
    EXPECT_TRUE(fs::exists(job));  // the printed-job file was never the object's
    EXPECT_TRUE(obj->props.silentmode);
}

TEST_F(Core, PrintedJobIsConvertedOnTheWayInOrAttachedItself) {
    std::string job = box.path("print.bxk"), bad = file("broken.BXK", "<sf><sp><sl216>short");
    ASSERT_TRUE(bxfaxapitest::writePrintedJob(job));
    ASSERT_TRUE(obj->addattachment(u(job)));
    std::string fax = n(obj->getattachmentpath(0));
    EXPECT_EQ(fs::path(fax).parent_path().string(), w32::folders::userTemp());
    EXPECT_TRUE(std::regex_match(fs::path(fax).filename().string(), std::regex("[0-9A-F]{8}\\.fax")));
    EXPECT_EQ(ulvtest::readFile(fax).substr(0, 2), "II");
    // Only files the object made itself are listed here; this list must never hold a path supplied
    // by the caller.
    EXPECT_EQ(obj->temporaryFiles(), std::vector<std::u16string>{u(fax)});

    // The conversion of this job fails, yet the call succeeds: the job goes into the list under
    // its own path, and the list of temporary files does not grow.
    ASSERT_TRUE(obj->addattachment(u(bad)));
    EXPECT_EQ(obj->getattachmentpath(1), u(bad));
    EXPECT_EQ(obj->temporaryFiles().size(), 1u);
    // The object's end deletes what it made.
    obj.reset();
    // The call above is the smart pointer's reset, which destroys the object. It is not the
    // object's own reset with its keep-attachments argument.
    EXPECT_FALSE(fs::exists(fax));
    EXPECT_TRUE(fs::exists(job) && fs::exists(bad));
}

// A converted fax is the user's alone (0600), and only a whole one appears
// in the temporary folder: a job whose conversion fails midway leaves
// nothing there and is attached itself.
TEST_F(Core, ConvertedFaxIsPrivateAndOnlyAWholeOneAppears) {
    // The second case cuts 5000 bytes off the end, so this job must be longer than that; with a
    // shorter one the unsigned subtraction would wrap and substr would return the whole job.
    const std::string whole = bxfaxapitest::longPrintedJob(2);
    const struct {
        const char* what;
        std::string bytes;
        bool converts;
    } cases[] = {
        {"a whole job", whole, true},
        {"a job cut off in its second page", whole.substr(0, whole.size() - 5000), false},
        {"a job cut off in its first line", "<sf><sp><sl216>short", false},
    };
    const std::string temp = w32::folders::userTemp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string job = file("job.bxk", c.bytes);
        ASSERT_TRUE(obj->addattachment(u(job)));
        const std::string attached = n(obj->getattachmentpath(0));
        // Everything in the temporary folder is listed, not just the attached file, so a partly
        // written leftover under any name would be seen. This needs the folder empty at the start
        // of each round, which the reset at the end of the loop provides.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(temp)) left.push_back(e.path().filename().string());
        if (c.converts) {
            ASSERT_EQ(left, std::vector<std::string>{fs::path(attached).filename().string()});
            EXPECT_TRUE(std::regex_match(left[0], std::regex("[0-9A-F]{8}\\.fax")));
            // The length 4 is given because the header holds a zero byte, at which a plain literal
            // would end. These four bytes are the start of a little-endian TIFF file.
            EXPECT_EQ(ulvtest::readFile(attached).substr(0, 4), std::string("II*\0", 4));
            struct stat st {};
            ASSERT_EQ(stat(attached.c_str(), &st), 0);
            // The mask 07777 also covers the set-user, set-group and sticky bits, so none of these
            // may be set either.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        } else {
            EXPECT_EQ(attached, job);
            EXPECT_TRUE(left.empty()) << left.front();
        }
        obj->reset(false);
    }
}

// Every way sendfax fails, with the code and text it leaves and whether a
// send reached the gateway.
TEST_F(Core, FailuresSetTheirCodeAndText) {
    // config sets up the test gateway, prepare spoils the object or the registry afterwards, and
    // sent tells whether cgwSendMessageEx was reached. Codes 17 and 1000 share one text, but the
    // code itself is kept: getlasterror still returns 17 for the first.
    struct Case {
        const char* what;
        std::vector<std::string> config;
        std::function<void(Core&)> prepare;
        int code;
        const char* text;
        bool sent;
    } cases[] = {
        {"send refused", {"sendex=4"}, {}, 4, "Send failed\n\nError: C-0007", true},
        {"address book", {"sendex=5"}, {}, 5, "Addressbook failed\n\nError: C-0004", true},
        {"callback", {"sendex=6"}, {}, 6, "Callback is Null\n\nError: C-0005", true},
        {"aborted", {"sendex=7"}, {}, 7, "User Aborted\n\nError: C-0006", true},
        {"memory", {"sendex=8"}, {}, 8, "Insuffient memory\n\nError: C-0008", true},
        {"body", {"sendex=11"}, {}, 11, "Failed to crate body\n\nError: C-0011", true},
        {"recipients", {"sendex=16"}, {}, 16, "Unknown recipient\n\nError: C-0016", true},
        {"outside the table", {"sendex=17"}, {}, 17, "Unknown error - Fatal error\n\nError: C-9999", true},
        {"code 1000", {"sendex=1000"}, {}, 1000, "Unknown error - Fatal error\n\nError: C-9999", true},
        {"gateway threw", {"throw=1"}, {}, 1000, "Unknown error - Fatal error\n\nError: C-9999", true},
        {"no gateway", {}, [](Core& c) {
             ulvhlps::registry_c reg(HKCU);
             reg.open(kClientKey, ulvhlps::registry_c::readwriteaccess);
             reg.deletevalue(u"clientgateway");
         }, 1, "Generic error\n\nError: C-0001", false},
        {"not a gateway", {}, [](Core& c) {
             // The file exists but cannot be loaded as a module; the result is the same code 1 as
             // with no gateway set.
             setValue(HKCU, kClientKey, u"clientgateway", u(c.file("fake.cgw", "not a module")));
         }, 1, "Generic error\n\nError: C-0001", false},
        {"logon refused", {"caps=1,2,4", "logonex=3"}, {}, 2, "Logon failed\n\nError: C-0002", false},
        {"plain logon refused", {"logon=9"}, {}, 2, "Logon failed\n\nError: C-0002", false},
        {"no send capability", {"caps=0,2"}, {}, 1, "Generic error\n\nError: C-0001", false},
        {"33 attachments", {}, [](Core& c) {
             // The same file added 33 times is enough, as the list accepts duplicates. Adding the
             // 33rd is not what sets the code checked here; sendfax reports 14.
             std::string a = c.file("a.pdf");
             for (int i = 0; i < 33; ++i) c.obj->addattachment(u(a));
         }, 14, "Too many files\n\nError: C-0014", false},
        {"unreadable body", {}, [](Core& c) {
             // The body file must exist when it is set and is removed afterwards, so that the
             // failure arises in sendfax and gives code 12.
             std::string body = c.file("body.txt", "text");
             c.obj->setbodyfile(u(body));
             fs::remove(body);
         }, 12, "Failed to open body\n\nError: C-0012", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two of the cases change or delete this value, so it is written anew in each round. The
        // reset then drops attachments and body left by the round before; silentmode survives a
        // reset and has to be set by hand.
        setValue(HKCU, kClientKey, u"clientgateway", u(testgw::path()));
        obj->reset(false);
        obj->props.silentmode = false;
        ui.warnings.clear();
        gw.configure(c.config);
        gw.clearCalls();
        // An empty std::function tests as false, so cases without a preparation skip this. It runs
        // after the configuration and the clearing, so its changes are the last before the send.
        if (c.prepare) c.prepare(*this);
        EXPECT_FALSE(obj->sendfax());
        EXPECT_EQ(obj->getlasterror(), c.code);
        EXPECT_EQ(n(obj->getlasterrorstring()), c.text);
        // Exactly one warning is shown, with the same text that getlasterrorstring returns.
        EXPECT_EQ(ui.warnings, std::vector<std::u16string>{u(c.text)});
        EXPECT_EQ(!gw.calls("cgwSendMessageEx").empty(), c.sent);
        // The count is checked before the gateway is asked anything: not even a capability query
        // is recorded.
        if (std::string(c.what) == "33 attachments") EXPECT_TRUE(gw.calls().empty());
    }
    // Silent: no box, the code all the same.
    setValue(HKCU, kClientKey, u"clientgateway", u(testgw::path()));
    obj->reset(false);
    obj->props.silentmode = true;
    ui.warnings.clear();
    ui.dialog.clear();
    gw.configure({"sendex=4"});
    EXPECT_FALSE(obj->sendfax());
    EXPECT_EQ(obj->getlasterror(), 4);
    EXPECT_TRUE(ui.warnings.empty());
    // Silent mode holds back the sending dialog as well as the warning box.
    EXPECT_TRUE(ui.dialog.empty());
}

// Capability 1 is asked first and selects cgwLogonEx; only without it is 0 asked, for cgwLogon,
// and with neither there is no logon. Then 4 selects cgwSendMessageEx, and 7 is asked to choose
// how the body travels; without 4, capability 3 selects cgwSendMessage. Last comes 2, for the
// logoff.
TEST_F(Core, CapabilitiesAreAskedInOrder) {
    // For "1,4" the answer to 1 is yes, so 0 is skipped; 4 is yes, 7 is no, so the body goes as
    // text with flag 0x04; 2 is no, so no logoff follows. In the first case 7 is yes and the body
    // goes as a file with 0x80.
    struct Case {
        const char* caps;
        std::vector<int> asked;
        const char* logon;  // the logon call, or "" for none
        const char* send;
        std::uint32_t bodyFlag;
    } cases[] = {
        {"0,2,4,6,7,9", {1, 0, 4, 7, 2}, "cgwLogon", "cgwSendMessageEx", 0x80},
        {"1,4", {1, 4, 7, 2}, "cgwLogonEx", "cgwSendMessageEx", 0x04},
        {"3", {1, 0, 4, 3, 2}, "", "cgwSendMessage", 0},
        {"0,3,2", {1, 0, 4, 3, 2}, "cgwLogon", "cgwSendMessage", 0},
    };
    // Recipient and body are set once for all rounds. The second round still expects the body
    // text, so a successful send must not drop it.
    ASSERT_TRUE(obj->addrecipient(u"", u"", u"", u"", u"1", u"", u""));
    ASSERT_TRUE(obj->setbodytext(u"Body"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caps);
        gw.configure({std::string("caps=") + c.caps});
        gw.clearCalls();
        ui.dialog.clear();
        EXPECT_TRUE(obj->sendfax());
        EXPECT_EQ(capsAsked(), c.asked);
        // Leaving out the capability queries gives the bare sequence of logon, send and logoff,
        // each of which may occur only once.
        std::vector<std::string> order;
        for (auto& call : gw.calls())
            if (call["call"] != "cgwGetCaps") order.push_back(call["call"]);
        std::vector<std::string> expect;
        if (*c.logon) expect.push_back(c.logon);
        expect.push_back(c.send);
        // Searching for the character 2 works only while each capability in the strings has a
        // single digit; a 12 would be taken for a 2.
        if (std::string(c.caps).find('2') != std::string::npos) expect.push_back("cgwLogoff");
        EXPECT_EQ(order, expect);
        // The mask 0x84 keeps just the two body bits, so the comparison also fails if both are set
        // at once.
        if (c.bodyFlag) EXPECT_EQ(lastSend()["flags"].get<std::uint32_t>() & 0x84u, c.bodyFlag);
        if (c.bodyFlag == 0x04) EXPECT_EQ(lastSend()["body"], "Body\r\n");  // the text itself
        // The dialog is shown once and hidden once, in that order, in every round.
        EXPECT_EQ(ui.dialog, (std::vector<bool>{true, false}));
    }
}

TEST_F(Core, JobRecordCarriesEveryField) {
    std::string a = file("docs/Quote 7.pdf"), b = file("b.tif");
    // The sixth argument is the voice number and the seventh the e-mail address, while the fax
    // number comes fifth; the expected record below shows where each one lands.
    ASSERT_TRUE(obj->addrecipient(u"Ann", u"Lee", u"Lee AB", u"Sales", u"0123", u"0456", u"ann@lee.example"));
    ASSERT_TRUE(obj->addrecipient(u"", u"", u"", u"", u"0789", u"", u""));
    ASSERT_TRUE(obj->addattachment(u(a)));
    ASSERT_TRUE(obj->addattachment(u(b)));
    ASSERT_TRUE(obj->setbodytext(u"Hello"));
    obj->props.subject = u"Quote";
    obj->props.coverpage = u"Standard";
    obj->props.highres = true;
    obj->props.schedule = true;
    // 2027 + 65536 is 67563; keeping the low 16 bits gives 2027 again, as the schedule below
    // expects.
    obj->props.year = 2027 + 65536;  // cut to 16 bits
    obj->props.month = 3;
    obj->props.day = 4;
    obj->props.hour = 5;
    obj->props.minutes = 6;
    ASSERT_TRUE(obj->sendfax());
    auto job = lastSend();
    // The bits add up to 0x9B. 0x04 is missing because the body travels as a file here, marked by
    // 0x80; the two body bits exclude each other.
    EXPECT_EQ(job["flags"], 0x01 | 0x02 | 0x08 | 0x10 | 0x80);
    EXPECT_EQ(job["subject"], "Quote");
    EXPECT_EQ(job["coverPage"], "Standard");
    // The eight numbers follow the layout of SYSTEMTIME: year, month, day of week, day, hour,
    // minute, second, millisecond. The day of week is left at 0, so the 4 is in fourth place.
    EXPECT_EQ(job["schedule"], nlohmann::json({2027, 3, 0, 4, 5, 6, 0, 0}));
    EXPECT_EQ(job["bodyFileBytes"], "\xEF\xBB\xBFHello\r\n");
    EXPECT_EQ(job["recipientCount"], 2);
    EXPECT_EQ(job["recipients"][0], nlohmann::json({{"firstName", "Ann"}, {"lastName", "Lee"}, {"company", "Lee AB"},
                                                     {"department", "Sales"}, {"faxNumber", "0123"},
                                                     {"email", "ann@lee.example"}, {"voiceNumber", "0456"},
                                                     {"reserved", 0}}));
    EXPECT_EQ(job["recipients"][1]["faxNumber"], "0789");
    // The display name is the last part of the path, with its blank kept and the folder left out.
    EXPECT_EQ(job["attachments"], nlohmann::json::array({{{"path", a}, {"name", "Quote 7.pdf"}},
                                                         {{"path", b}, {"name", "b.tif"}}}));
    EXPECT_TRUE(job["extra"].is_null() && job["senderName"].is_null() && job["senderEmail"].is_null());
}

TEST_F(Core, PlainMessageForTwoRecipients) {
    gw.configure({"caps=3"});
    ASSERT_TRUE(obj->addrecipient(u"Ann", u"Lee", u"Lee AB", u"", u"0123", u"0999", u"ann@lee.example"));
    ASSERT_TRUE(obj->addrecipient(u"", u"Berg", u"", u"Sales", u"0789", u"", u""));
    ASSERT_TRUE(obj->setbodytext(u"Line one\r\nLine two"));
    obj->props.coverpage = u"Std";
    obj->props.schedule = true;
    obj->props.hour = 7;
    obj->props.minutes = 5;
    ASSERT_TRUE(obj->sendfax());
    auto m = lastSend("cgwSendMessage");
    // The settings come first, with the time padded to two digits, then one line for each
    // recipient, an empty line and the body. Empty fields are skipped together with their comma,
    // so the second line is just last name, department and number. The first recipient's voice
    // number 0999 does not appear.
    EXPECT_EQ(m["body"],
              ":: n, C=Std, 07:05\r\n\r\n"
              ":: Ann, Lee AB, Lee, ann@lee.example, 0123\r\n"
              ":: Berg, Sales, 0789\r\n"
              "\r\n"
              "Line one\r\nLine two\r\n");
    EXPECT_EQ(m["subject"], "");
    // Without attachments the gateway receives a null pointer and not an empty string.
    EXPECT_TRUE(m["attachmentsNull"].get<bool>());
}

TEST_F(Core, CredentialsAndTheNoCredentialsFlag) {
    gw.configure({"caps=1,4"});
    // No name or password is stored yet, so the logon carries an empty user and the flag 1. With
    // both stored the flag turns to 0.
    ASSERT_TRUE(obj->sendfax());
    auto logon = gw.calls("cgwLogonEx").back();
    EXPECT_EQ(logon["user"], "");
    EXPECT_EQ(logon["noCredentials"], 1);

    w32::WCHAR scrambled[256] = {};
    // The registry holds the password in scrambled form; the gateway must receive the plain text,
    // so it is unscrambled on the way to the logon.
    ulvhlps::hlp_scrambler::scramblestringw(u"s3cret", scrambled, 256);
    setValue(HKCU, kClientKey, u"name", u"ann");
    setValue(HKCU, kClientKey, u"password", scrambled);
    ASSERT_TRUE(obj->sendfax());
    logon = gw.calls("cgwLogonEx").back();
    EXPECT_EQ(logon["user"], "ann");
    EXPECT_EQ(logon["password"], "s3cret");
    EXPECT_EQ(logon["noCredentials"], 0);
}

TEST_F(Core, GatewayPathComesFromTheFirstSourceThatHasOne) {
    const std::string ini = w32::folders::windowsFolder() + "/bxclient.ini";
    fs::create_directories(w32::folders::windowsFolder());
    ulvhlps::registry_c reg(HKCU);
    ASSERT_TRUE(reg.open(kClientKey, ulvhlps::registry_c::readwriteaccess));
    // SetUp stored the test gateway here. That source wins over all the others, so it has to go
    // before the lower ones can be seen.
    reg.deletevalue(u"clientgateway");
    EXPECT_EQ(readGatewayConfig(programFolder).path, u"");

    // Sources are added from the weakest to the strongest, and each must win over those before it:
    // a .cgw file in the program folder, the ini file, "client gateway", then "clientgateway". Of
    // the two files a.cgw wins although b.cgw was written first. Both are empty, so only their
    // names count at this point.
    ulvtest::writeFile(programFolder + "/b.cgw", "");
    ulvtest::writeFile(programFolder + "/a.cgw", "");
    EXPECT_EQ(n(readGatewayConfig(programFolder).path), programFolder + "/a.cgw");
    // The blanks around both ini values are cut off. The name is looked up apart from the path,
    // and the registry wins there too.
    ulvtest::writeFile(ini, "[Options]\r\nClientGateway=  /ini/gw.cgw  \r\nName= bo \r\n");
    EXPECT_EQ(readGatewayConfig(programFolder).path, u"/ini/gw.cgw");
    EXPECT_EQ(readGatewayConfig(programFolder).name, u"bo");
    reg.setstring(u"client gateway", u"/blank/gw.cgw", 0);
    EXPECT_EQ(readGatewayConfig(programFolder).path, u"/blank/gw.cgw");
    reg.setstring(u"clientgateway", u"/form/gw.cgw", 0);
    reg.setstring(u"name", u"ann", 0);
    EXPECT_EQ(readGatewayConfig(programFolder).path, u"/form/gw.cgw");
    EXPECT_EQ(readGatewayConfig(programFolder).name, u"ann");
}

// Both programs are created as files, because a client whose file is missing is refused by the
// set-up. box stands first since the two paths are built from it.
class Switch : public ::testing::Test {
protected:
    ulvtest::Sandbox box;
    std::u16string self = u(box.path("bin/bxfaxapi"));
    std::u16string form = u(box.path("bin/bxform"));
    void SetUp() override {
        ulvtest::writeFile(n(self), "");
        ulvtest::writeFile(n(form), "");
    }
    // Reads the user's value only, never the machine's, so a test can tell a deleted user value
    // from one that merely equals the machine's.
    std::optional<std::u16string> user(const char16_t* name) { return getValue(HKCU, kGeneralKey, name); }
};

TEST_F(Switch, SetUpWithoutAClientProgramWritesNothing) {
    EXPECT_FALSE(switchClientToSelf(self));
    // The three refusals are: no client name at all, one made of blanks, and one whose file does
    // not exist. None of them may leave a value behind, so restoring finds nothing to do.
    setValue(HKLM, kGeneralKey, u"ClientName", u"  ");
    EXPECT_FALSE(switchClientToSelf(self));
    setValue(HKLM, kGeneralKey, u"ClientName", u(box.path("bin/missing")));
    EXPECT_FALSE(switchClientToSelf(self));
    EXPECT_FALSE(user(u"ClientName") || user(u"ClientNameBackup"));
    EXPECT_FALSE(restoreClient());
}

TEST_F(Switch, MachineClientComesBackByDeletingTheUserValue) {
    setValue(HKLM, kGeneralKey, u"ClientName", form);
    ASSERT_TRUE(switchClientToSelf(self));
    EXPECT_EQ(user(u"ClientName"), self);
    EXPECT_EQ(effectiveClientName(), self);
    // The user had no value of their own, so the earlier client is found in the machine's setting.
    EXPECT_EQ(savedClient(self), form);
    // A second set-up never backs up this program itself.
    ASSERT_TRUE(switchClientToSelf(self));
    // The backup exists but is empty. It records that the user had no value before, so restoring
    // deletes the user's value instead of writing one, and the machine's client takes effect
    // again.
    EXPECT_EQ(user(u"ClientNameBackup"), u"");
    ASSERT_TRUE(restoreClient());
    EXPECT_FALSE(user(u"ClientName") || user(u"ClientNameBackup"));
    EXPECT_EQ(effectiveClientName(), form);
    // The first restore removed the backup, so a second one has nothing to go by and returns
    // false.
    EXPECT_FALSE(restoreClient());
}

TEST_F(Switch, UserClientComesBack) {
    setValue(HKLM, kGeneralKey, u"ClientName", u"/machine/client");
    // The user's value takes precedence over the machine's, so this one is backed up and later
    // written back.
    setValue(HKCU, kGeneralKey, u"ClientName", form);
    ASSERT_TRUE(switchClientToSelf(self));
    EXPECT_EQ(user(u"ClientNameBackup"), form);
    EXPECT_EQ(savedClient(self), form);
    ASSERT_TRUE(restoreClient());
    EXPECT_EQ(user(u"ClientName"), form);
    EXPECT_FALSE(user(u"ClientNameBackup"));
    // After the restore the backup is gone, but the current client is not this program and is
    // returned directly.
    EXPECT_EQ(savedClient(self), form);
    EXPECT_EQ(savedClient(form), u"");  // never itself
}

TEST(HandedFiles, OnlyRegularFilesOfTheUserInTheirFolders) {
    ulvtest::Sandbox box;
    const std::string temp = w32::folders::userTemp(), spool = box.path("spool/ann");
    fs::create_directories(spool);
    fs::create_directories(temp + "/sub");
    ulvtest::writeFile(temp + "/fax0000ABCD.fax", "II");
    ulvtest::writeFile(temp + "/sub/f.fax", "II");
    ulvtest::writeFile(spool + "/{1}.BXK", "<sf>");
    ulvtest::writeFile(spool + "/{1}.tif", "II");
    ulvtest::writeFile(box.path("elsewhere.fax"), "II");
    // The link lies in the right folder but leads out of it, so checking the name alone would let
    // the outside file through.
    fs::create_symlink(box.path("elsewhere.fax"), temp + "/link.fax");
    ulvtest::writeFile(temp + "/nobody.fax", "II");
    bool root = getuid() == 0;
    // Only root can give a file to another owner, so the foreign-owner check runs only then. For
    // other users the file stays their own and is left out of the cases.
    if (root) ASSERT_EQ(chown((temp + "/nobody.fax").c_str(), 65534, 65534), 0);
    // A fax counts only directly in the temporary folder and a printed job only in the spool
    // folder. The path through "sub/.." is refused although it leads to an accepted file, and so
    // are a .tif in the spool folder, a folder, a relative name and an empty one.
    struct Case {
        std::string path;
        HandedFile kind;
    } cases[] = {
        {temp + "/fax0000ABCD.fax", HandedFile::Printed},
        {spool + "/{1}.BXK", HandedFile::PrintedJob},
        {spool + "/{1}.tif", HandedFile::Refused},
        {temp + "/sub/f.fax", HandedFile::Refused},
        {temp + "/sub/../fax0000ABCD.fax", HandedFile::Refused},
        {temp + "/link.fax", HandedFile::Refused},
        {temp + "/sub", HandedFile::Refused},
        {temp + "/missing.fax", HandedFile::Refused},
        {box.path("elsewhere.fax"), HandedFile::Refused},
        {"fax0000ABCD.fax", HandedFile::Refused},
        {"", HandedFile::Refused},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyHandedFile(c.path, getuid(), temp, spool), c.kind) << c.path;
    if (root) EXPECT_EQ(classifyHandedFile(temp + "/nobody.fax", getuid(), temp, spool), HandedFile::Refused);
}

// The activation file onto every kind of name, under umask 077: a link (a
// user's services kept elsewhere) is followed and kept, a file with other
// names keeps them, what is no file is refused or written into, never
// replaced; the reason is named.
TEST(Activation, EveryKindOfNameIsWrittenAsItIs) {
    for (ulvtest::TargetKind kind : ulvtest::allTargetKinds()) {
        ulvtest::Sandbox box;
        const std::string path = activationFilePath();
        const std::string folder = path.substr(0, path.rfind('/'));
        fs::create_directories(folder);
        ulvtest::TargetRig rig(folder, kind, path.substr(path.rfind('/') + 1));
        // The name is fixed: no link in the middle of it.
        if (!rig.available() || rig.name() != path) continue;
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        // The umask belongs to the whole process, so it is put back right after the call;
        // otherwise the rig's later files and the next rounds would be made under 077.
        const mode_t old = umask(077);
        std::string error;
        const bool ok = writeActivationFile("/usr/lib/ulv/bxfaxapi", &error);
        umask(old);
        // A pipe keeps nothing on disk, so its text is taken from what the rig received; for the
        // other kinds the content is compared only where the target holds some.
        if (kind == ulvtest::TargetKind::fifo || rig.holdsContent()) {
            EXPECT_EQ(rig.received(), activationFileText("/usr/lib/ulv/bxfaxapi"));
        }
        EXPECT_TRUE(rig.check(ok)) << error;
        // A failure must name both the path and the rig's reason for this kind of target, so that
        // the user can tell what is in the way.
        if (!ok) {
            EXPECT_NE(error.find("cannot write " + path + ": "), std::string::npos) << error;
            EXPECT_NE(error.find(rig.reason()), std::string::npos) << error;
        }
        struct stat st {};
        // Only a newly made file has its mode checked here; other kinds bring a mode of their own.
        if (kind == ulvtest::TargetKind::absent && stat(path.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
}

TEST(Activation, FileIsWrittenWholeAndRemoved) {
    ulvtest::Sandbox box;
    const std::string path = activationFilePath();
    EXPECT_EQ(path, box.dir() + "/home/.local/share/dbus-1/services/org.ulv.Bxfaxapi.service");
    // A program path with a blank is put in single quotes on the Exec line, since it would
    // otherwise be split into two arguments; a path without one is written bare.
    ASSERT_TRUE(writeActivationFile("/opt/ulv fax/bxfaxapi"));
    EXPECT_EQ(ulvtest::readFile(path),
              "[D-BUS Service]\nName=org.ulv.Bxfaxapi\nExec='/opt/ulv fax/bxfaxapi' -automation\n");
    ASSERT_TRUE(writeActivationFile("/usr/lib/ulv/bxfaxapi"));
    EXPECT_EQ(ulvtest::readFile(path), "[D-BUS Service]\nName=org.ulv.Bxfaxapi\nExec=/usr/lib/ulv/bxfaxapi -automation\n");
    // The second write replaced the first, and the folder holds nothing but the one file, so no
    // auxiliary file may be left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(removeActivationFile());
    EXPECT_FALSE(fs::exists(path));
    // Removing a file that is already gone counts as success, so the call can be repeated.
    EXPECT_TRUE(removeActivationFile());
}

}  // namespace
