// The main window under the offscreen platform with the test gateway: the
// fax and SMS frames, typed recipients, the SMS counter, attachments and a
// send that reaches the gateway and closes the form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "bxform/formcore.h"
#include "bxform/startup.h"
#include "formapp.h"
#include "formfixture.h"
#include "windowfixture.h"
#include "mainframe.h"
#include "testgateway_client.h"
#include "w32/text.h"

namespace {

using namespace bxform;

using windowtest::WindowTest;

// The stages build on one another in a single frame: the three recipients typed here are still
// there for the send at the end, and the two files come and go in between.
TEST_F(WindowTest, FaxFrameTypedRecipientsAndSend) {
    open(0);
    bxformui::CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.minimumSize(), QSize(520, 350));
    EXPECT_TRUE(frame.subjectField()->isVisible());
    EXPECT_FALSE(frame.attachmentList()->isVisible());
    EXPECT_TRUE(frame.windowTitle().endsWith(" <ann@example.com>"));
    // The fax frame's menus come from the resource module; commands reach the message.
    auto* sendAction = frame.findChild<QAction*>("cmd32772");
    ASSERT_NE(sendAction, nullptr);
    EXPECT_EQ(sendAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(frame.findChild<QAction*>("cmd32841"), nullptr);
    frame.OnCommand(cmd::kPriorityHigh);
    EXPECT_EQ(core->data.priorityHigh, 1);
    frame.OnCommand(cmd::kResolutionNormal);
    // Starts at 9 so that a read which left it alone could not pass for the stored 0.
    w32::DWORD stored = 9;
    EXPECT_TRUE(formtest::getDword("HKCU", keys::kOptions, u"Resolution", &stored));
    EXPECT_EQ(stored, 0u);
    EXPECT_FALSE(commandState(cmd::kToClear, frame.frameState(), core->data).enabled);

    // Letters are filtered out; "1;2;3" and leaving the box gives three recipients.
    auto* edit = frame.toBox()->typingBox();
    // Focus alone has to open the typing box, and that happens in the event loop, so the events
    // are processed before editOpen() is asked.
    frame.toBox()->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(frame.toBox()->editOpen());
    QTest::keyClicks(edit, "a1;2;3x");
    EXPECT_EQ(edit->text(), "1;2;3");
    // Leaving the box commits the typed text: "1;2;3" is split at the semicolons into three
    // recipients, shown as "1;", "2;" and "3;". The focus change is handled in the next
    // processEvents().
    frame.subjectField()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(frame.message().recipients.to.size(), 3u);
    EXPECT_EQ(frame.message().recipients.to[2].faxNumber, u"3");
    EXPECT_EQ(frame.toBox()->items(), (QStringList{"1;", "2;", "3;"}));
    // A duplicate is refused with a box.
    edit->setText("2");
    // Commits directly, without a focus change. "2" is already in the list, so the count stays at
    // 3 and exactly one box is recorded.
    frame.toBox()->CommitEdit();
    EXPECT_EQ(frame.message().recipients.to.size(), 3u);
    ASSERT_EQ(ui.boxes.size(), 1u);

    // Attachments: the row appears; a temporary .fax is deleted when removed singly.
    std::string tmp = box.path("fax1A2B.fax"), keep = box.path("keep.fax");
    ulvtest::writeFile(tmp, "x");
    ulvtest::writeFile(keep, "x");
    EXPECT_TRUE(frame.AddAttEntry(QString::fromStdString(tmp), 1));
    EXPECT_TRUE(frame.AddAttEntry(QString::fromStdString(keep), 1));
    QApplication::processEvents();
    EXPECT_TRUE(frame.attachmentList()->isVisible());
    // DelAttEntry() works on the selection; index 0 is the temporary file because it was added
    // first.
    frame.attachmentList()->setSelected(0);
    frame.DelAttEntry();
    EXPECT_FALSE(std::filesystem::exists(tmp));
    // Emptying the whole list leaves keep.fax on disk, and with no attachment left the row is
    // hidden again.
    frame.RemoveAllAttachments();
    EXPECT_TRUE(std::filesystem::exists(keep));
    EXPECT_FALSE(frame.attachmentList()->isVisible());

    frame.subjectField()->setText("Figures");
    frame.body()->setPlainText("Hello");
    EXPECT_TRUE(frame.grab().save(QString::fromStdString(box.path("bxform_fax.png"))));
    EXPECT_TRUE(frame.OnFaxSend());
    EXPECT_FALSE(frame.isVisible());
    // Three recipients still make one gateway call, since the whole message goes out in a single
    // job.
    auto jobs = gw.calls("cgwSendMessageEx");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]["subject"], "Figures");
}

TEST_F(WindowTest, SmsFrameCounterAndFailedSendKeepsTheForm) {
    open(1);
    bxformui::CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_FALSE(frame.subjectField()->isVisible());
    ASSERT_NE(frame.smsPane(), nullptr);
    EXPECT_NE(frame.findChild<QAction*>("cmd32841"), nullptr);
    // The pane shows characters/messages: 160 characters fit in one message ("160/1"), one more
    // needs a second ("161/2").
    frame.body()->setPlainText(QString(160, 'a'));
    EXPECT_EQ(frame.smsPane()->text(), "160/1");
    frame.body()->setPlainText(QString(161, 'a'));
    EXPECT_EQ(frame.smsPane()->text(), "161/2");
    frame.toBox()->typingBox()->setText("0123");
    // Set after the window is up and before the send: "sendex=4" makes the gateway refuse the
    // message, which brings the box with text 4019.
    gw.configure({"description=Acme SMTP relay", "caps=0,4,6,7", "sendex=4"});
    EXPECT_TRUE(frame.grab().save(QString::fromStdString(box.path("bxform_sms.png"))));
    // Drops earlier boxes, so the single one counted below must come from the send.
    ui.boxes.clear();
    EXPECT_FALSE(frame.OnFaxSend());
    EXPECT_TRUE(frame.isVisible());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(core->resources.text(4019)), std::u16string::npos);
}

// Matching the language ignores case but takes the whole name: "Arabic" mirrors the window,
// "arabic2" does not although it begins the same way.
TEST_F(WindowTest, LanguageDecidesTheLayoutDirection) {
    struct Case { const char16_t* language; bool toButtonRight; } cases[] = {
        {u"english", false}, {u"Arabic", true}, {u"arabic2", false},
    };
    for (const auto& c : cases) {
        configure();
        formtest::setString("HKLM", keys::kClientConfig, u"language", c.language);
        open(0, true);
        StartupResult start;
        {
            CFormStartup startup(*core->shared);
            startup.setProgramFolder(ULV_PROGRAM_DIR);
            start = startup.InitInstance(u"", core->resources);
        }
        ASSERT_TRUE(start.run);
        // The direction belongs to the whole application and is set before the frame is built, so
        // the frame's first layout already follows it.
        bxformui::applyStartupLayout(start);
        {
            // The frame works on *core, so this block ends its life before core.reset() below.
            bxformui::CMainFrame frame(*core);
            frame.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
            const QRect button = frame.toButton()->geometry(), list = frame.toBox()->geometry();
            // Two checks on purpose: the first compares only the left edges, the second also rules
            // out that the button overlaps the list.
            EXPECT_EQ(button.left() > list.left(), c.toButtonRight) << frame.width();
            EXPECT_EQ(button.left() >= list.right(), c.toButtonRight);
            EXPECT_TRUE(frame.rect().contains(frame.toButton()->mapTo(&frame, QPoint(0, 0))));
            frame.close();
        }
        core.reset();
    }
    // The direction would otherwise stay with the application and mirror the windows of later
    // tests.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(MessageBoxUi, OnlyAnIconFlagShowsAnIcon) {
    windowtest::app();
    struct Case { w32::UINT style; QMessageBox::Icon icon; } cases[] = {
        {MB_OK, QMessageBox::NoIcon},
        {MB_YESNO, QMessageBox::NoIcon},
        {MB_ICONWARNING, QMessageBox::Warning},
        {MB_ICONERROR, QMessageBox::Critical},
        {MB_ICONINFORMATION, QMessageBox::Information},
    };
    bxformui::QtMessageBoxUi ui;
    for (const auto& c : cases) {
        // No real icon has the value -1, so a timer that never ran cannot pass for NoIcon.
        QMessageBox::Icon seen = QMessageBox::Icon(-1);
        // Queued before the call because showMessageBox() blocks; the timer fires inside the box's
        // own event loop. Capturing by reference works since the call returns only after done().
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = box->icon();
            box->done(0);
        });
        ui.showMessageBox(nullptr, u"Text", u"Caption", c.style);
        EXPECT_EQ(seen, c.icon) << c.style;
    }
}

TEST_F(WindowTest, SendRunsOffTheWindowAndCancelKeepsTheForm) {
    open(0);
    // The gateway holds its answer for as long as this file exists; removing it lets the answer
    // through.
    const std::string stall = box.path("stall");
    ulvtest::writeFile(stall, "");
    gw.configure({"description=Acme SMTP relay", "caps=0,4,6,7", "stall=" + stall});
    bxformui::CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The number is only put into the typing box and not committed here; after the cancelled send
    // it is the list entry "0123;".
    frame.toBox()->typingBox()->setText("0123");
    frame.subjectField()->setText("Figures");
    frame.body()->setPlainText("Hello");

    // While the gateway stalls the window answers; Cancel gives the form back as it was.
    bool sent = true;
    // The second function runs while the send is still waiting. `sent` starts true, so the false
    // below must have come from OnFaxSend().
    EXPECT_TRUE(windowtest::cancelWhileRunning(&frame, [&] { sent = frame.OnFaxSend(); }, [&] {
        // The job has already reached the gateway when Cancel comes, so there really is a late
        // answer to ignore.
        EXPECT_EQ(gw.calls("cgwSendMessageEx").size(), 1u);
        EXPECT_TRUE(frame.isVisible());
    }));
    EXPECT_FALSE(sent);
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(frame.toBox()->items(), QStringList{"0123;"});
    EXPECT_EQ(frame.subjectField()->text(), "Figures");
    EXPECT_EQ(frame.body()->toPlainText(), "Hello");
    // The gateway's late answer changes nothing.
    std::filesystem::remove(stall);
    // A cancelled call returns before its worker does. The worker has to end first, then
    // processEvents() delivers anything it posted, and only then do the checks mean something.
    ASSERT_TRUE(windowtest::workersEnded());
    QApplication::processEvents();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(ui.boxes.empty());

    // Not cancelled, the answer comes as before: the form closes.
    EXPECT_TRUE(frame.OnFaxSend());
    EXPECT_FALSE(frame.isVisible());
    // The gateway counts the cancelled job too: one from the first send, one from this.
    EXPECT_EQ(gw.calls("cgwSendMessageEx").size(), 2u);
}

}  // namespace
