// The main window's controls under the offscreen platform: the three
// frames with their tool bars, the context menus, the recipient and
// signature dialogs, the attachment list's keys and icons, scrolling
// recipient boxes, the typing box and the Tab order.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <functional>

#include "bxform/framelayout.h"
#include "mainframe.h"
#include "recipientdialog.h"
#include "uikit/resdialog.h"
#include "signaturedialog.h"
#include "ulvhlps/resource.h"
#include "w32/text.h"
#include "windowfixture.h"

namespace {

using namespace bxform;
using bxformui::CMainFrame;
using windowtest::WindowTest;

QString q(const std::u16string& s) { return QString::fromStdU16String(s); }

// Runs `action` on the modal dialog that `start` opens (bounded: the test
// fails instead of hanging when no dialog comes).
template <class Dialog>
void onModal(std::function<void(Dialog*)> action, std::function<void()> start) {
    // Set only once the dialog was found and is about to be handed to the action. The assertion
    // inside the timer's function leaves just that function, so this flag is what lets the end of
    // the helper report that the action did not run.
    bool ran = false;
    // Queued before start() is called, because start() blocks in the dialog's own event loop. The
    // zero timer fires inside that loop, when the dialog is already the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ran = true;
        action(d);
    });
    // Bounds the wait at five seconds. A dialog still open by then, for instance because its OK
    // was refused, is rejected so that start() returns and the checks after it can fail. The timer
    // dies with this call and cannot close a later dialog.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->reject();
    });
    guard.start(5000);
    start();
    EXPECT_TRUE(ran);
}

// Right-clicks a box at a point of its item area and returns the menu that opened.
QMenu* rightClick(QWidget* boxOrBody, QPoint at) {
    // The boxes show their items in a child named "viewport", and item geometry is measured in it,
    // so the click has to go there with the point in its coordinates. A widget without such a
    // child takes the click itself.
    QWidget* target = boxOrBody->findChild<QWidget*>("viewport");
    if (!target) target = boxOrBody;
    QTest::mousePress(target, Qt::RightButton, {}, at);
    QTest::mouseRelease(target, Qt::RightButton, {}, at);
    // Lets a menu that opens from a queued event appear before it is looked up. The result is null
    // when no popup is open or the popup is not a menu. The caller gets the menu still open and
    // closes it before going on.
    QApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Menu actions carry the object name "cmd" plus their command number. A null menu and a number the
// menu does not have both give null, so a caller that uses the result directly relies on the
// command being there.
QAction* command(QMenu* m, int id) { return m ? m->findChild<QAction*>(QStringLiteral("cmd%1").arg(id)) : nullptr; }

// Typed text goes to the typing box, which opens when the box gets the focus; the events are run
// in between so that it is ready for the keys. Return commits the text, and semicolons split it:
// "1;2;3" becomes three recipients.
void typeInto(CMainFrame& frame, bxformui::CMyListCtrl* box, const QString& text) {
    box->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(box->typingBox(), text);
    QTest::keyClick(box->typingBox(), Qt::Key_Return);
    (void)frame;
}

// Runs the same checks over three setups, a fax form, an SMS form and a fax form with another
// gateway description. Every round configures the gateway first and then makes, loads and binds a
// new core, so nothing is carried over from the round before.
TEST_F(WindowTest, EachFrameHasItsToolBarAndControls) {
    struct Frame {
        int sms;
        const char* description;
        // The expected command numbers in tool bar order, without separators.
        std::vector<int> tools;
    } frames[] = {
        {0, "Acme SMTP relay", {32772, 32785, 32773}},
        {1, "Acme SMTP relay", {32841, 32785, 32840}},
        {0, "Online Fax Service", {32772, 32785, 32773}},
    };
    windowtest::app();
    configure();
    for (const auto& f : frames) {
        gw.configure({std::string("description=") + f.description, "caps=0,4,6,7"});
        // Replaces the core of the previous round. That round's window is local to the loop body
        // and already destroyed, so no window is left holding a reference to the old core.
        core = std::make_unique<CFormCore>(ui, nullptr, f.sms);
        ASSERT_TRUE(core->loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
        ASSERT_EQ(core->bind(), 1);
        CMainFrame frame(*core);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        std::vector<int> tools;
        for (auto* a : frame.toolBar()->actions()) {
            if (a->isSeparator()) continue;
            tools.push_back(a->data().toInt());
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        }
        EXPECT_EQ(tools, f.tools) << f.description;
        // The first and last tools have different numbers in fax and SMS forms but share their
        // texts: 32772 and 32841 both show text 200, 32773 and 32840 both show text 202.
        EXPECT_EQ(frame.findChild<QAction*>(QStringLiteral("tool%1").arg(f.tools[0]))->text(), q(core->resources.text(200)));
        EXPECT_EQ(frame.findChild<QAction*>("tool32785")->text(), q(core->resources.text(201)));
        EXPECT_EQ(frame.findChild<QAction*>(QStringLiteral("tool%1").arg(f.tools[2]))->text(), q(core->resources.text(202)));
        EXPECT_TRUE(frame.toButton()->isVisible());
        EXPECT_TRUE(frame.ccButton()->isVisible());
        EXPECT_EQ(frame.subjectField()->isVisible(), f.sms == 0);
        // Nothing is attached yet, and the attach button stays hidden until something is.
        EXPECT_FALSE(frame.attachButton()->isVisible());
        EXPECT_NE(frame.windowHandleId(), nullptr);
        // A window sized below the minimum stops at 520 by 350.
        frame.resize(300, 200);
        EXPECT_EQ(frame.size(), QSize(520, 350));
        frame.close();
    }
}

// Goes through one form step by step, each menu depending on what the steps before left in the
// lists. A box gives one menu for a click on empty space and another for a click on an item, and
// the commands in it are enabled by the state of the list.
TEST_F(WindowTest, ContextMenusFollowTheBoxAndItsSelection) {
    open(0);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    // The list is still empty, so any point in the item area counts as empty space.
    QMenu* m = rightClick(frame.toBox(), {60, 5});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "menu142");
    EXPECT_FALSE(command(m, cmd::kToClear)->isEnabled());
    EXPECT_TRUE(command(m, cmd::kToAddRecipient)->isEnabled());
    EXPECT_FALSE(command(m, cmd::kToGatewayAddressBook)->isEnabled());  // the test gateway has no address book
    m->close();

    typeInto(frame, frame.toBox(), "1;2;3");
    ASSERT_EQ(frame.message().recipients.to.size(), 3u);
    const QRect second = frame.toBox()->item(1)->geometry();
    m = rightClick(frame.toBox(), second.center());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "menu143");
    // The right click itself selects the item under the pointer, and the delete command below acts
    // on that selection.
    EXPECT_EQ(frame.toBox()->selected(), 1);
    command(m, cmd::kToDelete)->trigger();
    m->close();
    // Runs what the command and the closing menu left in the queue before the lists are compared.
    // Of 1, 2, 3 the middle one is gone, so index 1 now holds 3 and is still the selected one.
    QApplication::processEvents();
    ASSERT_EQ(frame.message().recipients.to.size(), 2u);
    EXPECT_EQ(frame.message().recipients.to[1].faxNumber, u"3");
    EXPECT_EQ(frame.toBox()->selected(), 1);  // the item that took its place
    EXPECT_EQ(frame.toBox()->items(), (QStringList{"1;", "3;"}));

    m = rightClick(frame.ccBox(), {60, 5});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "menu144");
    m->close();

    // The attachment list: 135 without, 136 with a selection; a full list
    // disables adding.
    const std::string file = box.path("page.txt");
    ulvtest::writeFile(file, "x");
    ASSERT_TRUE(frame.AddAttEntry(QString::fromStdString(file), 0));
    QApplication::processEvents();
    // A point close to the right edge lies beyond the single short entry, so the click hits no
    // item and the menu for an empty selection comes.
    m = rightClick(frame.attachmentList(), {frame.attachmentList()->width() - 20, 5});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "menu135");
    EXPECT_TRUE(command(m, cmd::kListAddAttachment)->isEnabled());
    m->close();
    m = rightClick(frame.attachmentList(), frame.attachmentList()->item(0)->geometry().center());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "menu136");
    EXPECT_TRUE(command(m, cmd::kOpenAttachment)->isEnabled());
    m->close();
    // Starts at 1 because one slot is already taken by the file added above. The entries go
    // straight into the core's data, behind the window's back, so the window has to be laid out
    // again before its list shows them.
    for (int i = 1; i < kAttachmentSlots; ++i) core->data.addAttachment(w32::text::utf8ToUtf16(file), 0);
    frame.RelayoutControls();
    // Drops the selection the earlier click on the item made, so that the menu with the add
    // command opens.
    frame.attachmentList()->setSelected(-1);
    m = rightClick(frame.attachmentList(), {frame.attachmentList()->width() - 30, 2});
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(command(m, cmd::kListAddAttachment)->isEnabled());
    m->close();

    // The body's popup is the second submenu of menu 128.
    QContextMenuEvent menuKey(QContextMenuEvent::Mouse, {20, 20}, frame.body()->viewport()->mapToGlobal(QPoint(20, 20)));
    // The event is delivered directly and handled before the call returns, so the popup can be
    // fetched at once.
    QApplication::sendEvent(frame.body()->viewport(), &menuKey);
    m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "menu128");
    EXPECT_NE(command(m, cmd::kEditPaste), nullptr);
    EXPECT_NE(command(m, cmd::kInsertSignature), nullptr);
    m->close();
}

// Takes one recipient through adding, a refused address, editing and closing without a change,
// then looks at the dialog of an SMS form. The dialog is modal, so its fields are filled in from
// inside its own event loop by onModal.
TEST_F(WindowTest, RecipientDialogAddsEditsAndRefuses) {
    open(0);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    onModal<bxformui::CRecipInfo>(
        [&](bxformui::CRecipInfo* d) {
            EXPECT_EQ(d->windowTitle(), q(core->resources.text(2701)));
            auto* ok = d->get<QPushButton>(1033);
            ASSERT_NE(ok, nullptr);
            // OK stays disabled while the dialog is empty and becomes available once fields are
            // filled. Whether the address is valid is checked only on the click.
            EXPECT_FALSE(ok->isEnabled());
            d->get<QLineEdit>(1025)->setText("John");
            d->get<QLineEdit>(1026)->setText("Smith");
            d->get<QLineEdit>(1028)->setText("john@");  // not valid: 2711, the dialog stays
            // The blanks around the number are dropped on the way into the list, which later holds
            // "555".
            d->get<QLineEdit>(1029)->setText(" 555 ");
            EXPECT_TRUE(ok->isEnabled());
            ok->click();
            EXPECT_TRUE(d->isVisible());
            d->get<QLineEdit>(1028)->setText("john@example.com");
            // The address is valid now, so this click closes the dialog and lets the command
            // return. Only the first click left a message, hence exactly one recorded box below.
            ok->click();
        },
        [&] { frame.OnCommand(cmd::kCcAddRecipient); });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, core->resources.text(2711));
    ASSERT_EQ(frame.message().recipients.cc.size(), 1u);
    EXPECT_EQ(frame.message().recipients.cc[0].faxNumber, u"555");
    EXPECT_EQ(frame.ccBox()->items(), QStringList{"'Smith, John' 555;"});

    // A double click edits: the dialog starts with the recipient's fields.
    onModal<bxformui::CRecipInfo>(
        [&](bxformui::CRecipInfo* d) {
            EXPECT_EQ(d->windowTitle(), q(core->resources.text(2700)));
            EXPECT_EQ(d->get<QLineEdit>(1028)->text(), "john@example.com");
            d->get<QLineEdit>(1031)->setText("Acme");
            d->get<QPushButton>(1033)->click();
        },
        [&] {
            auto* vp = frame.ccBox()->findChild<QWidget*>("viewport");
            QTest::mouseDClick(vp, Qt::LeftButton, {}, frame.ccBox()->item(0)->geometry().center());
        });
    // The edit is written back to the same entry.
    EXPECT_EQ(frame.message().recipients.cc[0].company, u"Acme");

    // The main add command uses the list the last command chose (Cc here);
    // Close leaves the lists alone.
    onModal<bxformui::CRecipInfo>([](bxformui::CRecipInfo* d) { d->get<QPushButton>(1032)->click(); },
                                  [&] { frame.OnCommand(cmd::kAddRecipient); });
    EXPECT_EQ(frame.message().recipients.cc.size(), 1u);

    // In an SMS form the number label says so.
    frame.close();
    open(1, true);
    CMainFrame sms(*core);
    sms.show();
    onModal<bxformui::CRecipInfo>(
        [&](bxformui::CRecipInfo* d) {
            EXPECT_EQ(d->get<QLabel>(1056)->text(), q(core->resources.text(300)));
            d->reject();
        },
        [&] { sms.OnCommand(cmd::kToAddRecipient); });
}

// True when the text holds a lone '&' (a mnemonic mark; "&&" is a shown '&').
bool hasMnemonicMark(const QString& text) {
    // Steps over both characters of a "&&" pair, so only an unpaired mark counts. In "a && &b" the
    // pair at 2 and 3 is skipped and the mark at 5 gives true; in "&&&x" the third one does. A
    // single mark at the very end counts too.
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') ++i;
            else return true;
        }
    return false;
}

// Builds a dialog from each template in the resource module and looks at its labels. QLabel treats
// '&' as a mnemonic only when it has a buddy and otherwise draws it as it stands, so a label with
// a mark needs a buddy.
TEST_F(WindowTest, DialogLabelsShowNoLiteralAmpersand) {
    open(0);
    auto module = ulvhlps::res::find(core->resources.handle());
    ASSERT_NE(module, nullptr);
    // With no templates the loop below would pass without having looked at anything.
    ASSERT_FALSE(module->dialogs.empty());
    for (const auto& [id, tpl] : module->dialogs) {
        uikit::CResourceDialog dialog(&tpl, nullptr);
        for (auto* label : dialog.findChildren<QLabel*>()) {
            // A mark is shown as a mnemonic only with a buddy to lead to.
            if (hasMnemonicMark(label->text())) {
                EXPECT_NE(label->buddy(), nullptr) << id << " " << label->text().toStdString();
            }
        }
    }

    // The recipient dialog: Alt and the marked letter go to the field after the label.
    uikit::CResourceDialog recipient(&module->dialogs.at(108), nullptr);
    recipient.show();
    recipient.activateWindow();
    // Shortcuts and the application's focus widget depend on the active window, so the key press
    // has to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&recipient));
    QTest::keyClick(&recipient, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), recipient.control(1026));

    // Without a control to lead to, the mark goes and "&&" stays one '&'.
    ulvhlps::res::dialog tpl;
    tpl.cx = 100;
    tpl.cy = 50;
    // Two labels with no field to lead to, for different reasons: the first is followed by a group
    // box, the last by nothing at all.
    ulvhlps::res::control alone, box, last;
    alone.kind = ulvhlps::res::controlkind::label;
    alone.id = 1;
    alone.text = u"&Notes && more:";
    box.kind = ulvhlps::res::controlkind::groupbox;
    box.id = 2;
    // Copies the label kind; the number and the text are then its own.
    last = alone;
    last.id = 3;
    last.text = u"Fish && &chips";
    tpl.controls = {alone, box, last};
    uikit::CResourceDialog plain(&tpl, nullptr);
    EXPECT_EQ(plain.get<QLabel>(1)->text(), "Notes & more:");
    EXPECT_EQ(plain.get<QLabel>(3)->text(), "Fish & chips");
}

// Opens the signature dialog three times over the same string: saving a change, saving without
// one, and closing after typing. Each block makes a new dialog, so changed() speaks for that
// opening alone.
TEST_F(WindowTest, SignatureDialogSavesOnlyAChange) {
    open(0);
    CMainFrame frame(*core);
    std::u16string page = u"Ann";
    {
        bxformui::CSignature d(page, core->resources.handle(), &frame);
        onModal<bxformui::CSignature>(
            [](bxformui::CSignature* s) {
                auto* edit = s->get<QPlainTextEdit>(1052);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->toPlainText(), "Ann");
                edit->setPlainText("  Ann Lee\nAcme  ");
                s->get<QPushButton>(1054)->click();
            },
            [&] { d.exec(); });
        EXPECT_TRUE(d.changed());
        // Saving trims the outer blanks and stores line ends as CR LF, while the editor works with
        // a bare LF.
        EXPECT_EQ(page, u"Ann Lee\r\nAcme");
    }
    {
        bxformui::CSignature d(page, core->resources.handle(), &frame);
        onModal<bxformui::CSignature>([](bxformui::CSignature* s) { s->get<QPushButton>(1054)->click(); },
                                      [&] { d.exec(); });
        // The stored text has CR LF and the editor hands back LF, so this also shows that the
        // difference in line ends alone does not count as a change.
        EXPECT_FALSE(d.changed());
    }
    {
        bxformui::CSignature d(page, core->resources.handle(), &frame);
        onModal<bxformui::CSignature>(
            [](bxformui::CSignature* s) {
                s->get<QPlainTextEdit>(1052)->setPlainText("x");
                // Leaves by the other button: the typed "x" is dropped and the string keeps what
                // the first opening saved.
                s->get<QPushButton>(1048)->click();
            },
            [&] { d.exec(); });
        EXPECT_FALSE(d.changed());
        EXPECT_EQ(page, u"Ann Lee\r\nAcme");
    }
}

// Both files exist when they are attached; one is deleted afterwards, so the list holds an entry
// whose file is gone. The keys are sent to the list itself and act on its selected entry.
TEST_F(WindowTest, AttachmentListIconsAndKeys) {
    open(0);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const std::string a = box.path("notes.txt"), b = box.path("gone.pdf");
    ulvtest::writeFile(a, "x");
    ulvtest::writeFile(b, "x");
    ASSERT_TRUE(frame.AddAttEntry(QString::fromStdString(a), 0));
    ASSERT_TRUE(frame.AddAttEntry(QString::fromStdString(b), 0));
    auto* list = frame.attachmentList();
    EXPECT_EQ(list->items(), (QStringList{"notes.txt;", "gone.pdf;"}));
    EXPECT_FALSE(list->item(0)->icon().isNull());
    EXPECT_FALSE(list->item(1)->icon().isNull());

    // Enter opens the selected attachment: a file that went away is told.
    std::filesystem::remove(b);
    list->setFocus();
    list->setSelected(1);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The message is made of two resource texts joined together. Opening failed, but the entry
    // stays listed and selected, which is why Delete can remove it next.
    EXPECT_EQ(ui.boxes[0].text, core->resources.text(3016) + core->resources.text(3001));
    // Delete removes it; the first stays and the row is still shown.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->items(), QStringList{"notes.txt;"});
    EXPECT_EQ(core->data.attachmentCount(), 1);
    EXPECT_TRUE(list->isVisible());
}

// Reads the subject, resolution and attachments of an earlier fax from the ini file. Three
// attachments are announced and the middle one does not exist: it is left out, and the other two
// keep their order without a gap.
TEST_F(WindowTest, ResubmitStartFillsSubjectAndAttachments) {
    open(0);
    const std::string a = box.path("a.pdf"), b = box.path("b.txt");
    ulvtest::writeFile(a, "x");
    ulvtest::writeFile(b, "x");
    formtest::writeIni("bxclient.ini", "[Options]\nClientGateway=" + testgw::path() +
                                           "\n[ResubmitParams]\nSubject=Figures\nHighRes=1\nAttachCount=3\nAttach00=" + a +
                                           "\nAttach01=" + box.path("missing.doc") + "\nAttach02=" + b + "\n");
    CMainFrame frame(*core);
    frame.show();
    frame.LoadResubmit();
    EXPECT_EQ(frame.subjectField()->text(), "Figures");
    EXPECT_TRUE(frame.windowTitle().startsWith("Figures"));
    EXPECT_EQ(frame.attachmentList()->items(), (QStringList{"a.pdf;", "b.txt;"}));
    EXPECT_TRUE(frame.attachmentList()->isVisible());
    EXPECT_EQ(core->data.resolution, 1);
}

TEST_F(WindowTest, RecipientBoxScrollsBeyondFourLines) {
    open(0);
    CMainFrame frame(*core);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    auto* to = frame.toBox();
    std::vector<int> heights;
    QString entries;
    // Gives 01000 to 01059, all different, so no entry repeats another.
    for (int i = 0; i < 60; ++i) entries += QStringLiteral("0%1;").arg(1000 + i);
    typeInto(frame, to, entries);
    ASSERT_EQ(frame.message().recipients.to.size(), 60u);
    EXPECT_TRUE(to->scrollBar()->isVisible());
    EXPECT_GT(to->scrollBar()->maximum(), 0);
    // Four lines of items fit the box; the newest item was scrolled into view.
    const int visible = to->findChild<QWidget*>("viewport")->height();
    EXPECT_LT(to->height(), 6 * bxform::kRowHeight);
    // Item geometry is relative to the viewport and moves with scrolling. A top of at least 0 and
    // a bottom within the viewport's height mean the last item is fully in view, while a negative
    // top puts the first item above it.
    const QRect last = to->item(59)->geometry();
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), visible);
    EXPECT_LT(to->item(0)->geometry().top(), 0);
    // Scrolling up brings the first line back.
    to->scrollBar()->setValue(0);
    EXPECT_EQ(to->item(0)->geometry().top(), 0);
    // Removing most of them shrinks the box and the scroll bar goes.
    for (int i = 0; i < 55; ++i) {
        // The delete command works on the selected item, so the first one is selected anew each
        // time. After 55 rounds five items remain, few enough to need no scroll bar.
        to->setSelected(0);
        frame.OnCommand(cmd::kToDelete);
    }
    EXPECT_FALSE(to->scrollBar()->isVisible());
}

// Follows the focus through the form, first within the To box and its typing box, then around the
// Tab order, once without and once with an attachment. The window must be active first, since
// focus checks mean nothing in an inactive one.
TEST_F(WindowTest, TypingBoxOpensOnFocusAndTabFollowsTheForm) {
    open(0);
    CMainFrame frame(*core);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    auto* to = frame.toBox();
    // The To box has the focus at start: its typing box is open, with the
    // I-beam over it.
    QApplication::processEvents();
    EXPECT_TRUE(to->editOpen());
    auto* vp = to->findChild<QWidget*>("viewport");
    EXPECT_EQ(to->typingBox()->cursor().shape(), Qt::IBeamCursor);
    // Escape discards and closes; the box keeps the focus.
    QTest::keyClicks(to->typingBox(), "12");
    QTest::keyClick(to->typingBox(), Qt::Key_Escape);
    EXPECT_FALSE(to->editOpen());
    EXPECT_TRUE(to->hasFocus());
    EXPECT_TRUE(frame.message().recipients.to.empty());
    // Over the closed typing box's place the I-beam shows too.
    QMouseEvent move(QEvent::MouseMove, QPointF(to->typingRect().center() - vp->pos()), QPointF(), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // typingRect() is in the box's coordinates and the event goes to the viewport, so the
    // viewport's position was taken off the point.
    QApplication::sendEvent(vp, &move);
    EXPECT_EQ(vp->cursor().shape(), Qt::IBeamCursor);
    // A click into empty space opens it again.
    QTest::mouseClick(vp, Qt::LeftButton, {}, to->typingRect().center() - vp->pos());
    EXPECT_TRUE(to->editOpen());
    // Tab commits, closes and moves on to the Cc button.
    QTest::keyClicks(to->typingBox(), "0123");
    QTest::keyClick(to->typingBox(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_FALSE(to->editOpen());
    EXPECT_EQ(frame.message().recipients.to.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), frame.ccButton());

    // Focuses a widget, sends it Tab or Shift+Tab and returns whatever holds the focus once the
    // events have run. Qt reports Shift+Tab as the key Backtab with Shift held, so both are given.
    auto tab = [&](QWidget* from, bool back) {
        from->setFocus();
        QApplication::processEvents();
        QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };
    // Shift+Tab in the typing box goes back to the To button.
    to->setFocus();
    QApplication::processEvents();
    // The key below is sent to the typing box rather than to the To box, so it must be open first.
    ASSERT_TRUE(to->editOpen());
    QTest::keyClick(to->typingBox(), Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), frame.toButton());
    EXPECT_EQ(tab(frame.toButton(), false), to->typingBox());  // the box opens its typing box
    // The order is a ring: going back from its first stop, the To button, leads to the body.
    EXPECT_EQ(tab(frame.toButton(), true), frame.body());
    // Without attachments the attach button and the list are hidden, and the Tab order passes them
    // by.
    EXPECT_EQ(tab(frame.subjectField(), false), frame.body());
    EXPECT_EQ(tab(frame.subjectField(), true), frame.ccBox()->typingBox());
    EXPECT_EQ(tab(frame.body(), true), frame.subjectField());
    // Emptied so that the text after the key press is exactly what Tab typed. In the body Tab
    // inserts a tab character and the focus stays; Shift+Tab is the key that leaves it.
    frame.body()->setPlainText("");
    EXPECT_EQ(tab(frame.body(), false), frame.body());
    EXPECT_EQ(frame.body()->toPlainText(), "\t");
    const std::string file = box.path("a.txt");
    ulvtest::writeFile(file, "x");
    // With an entry in the list, the attach button and the attachment list take their places
    // between the subject and the body, in both directions.
    ASSERT_TRUE(frame.AddAttEntry(QString::fromStdString(file), 0));
    EXPECT_EQ(tab(frame.subjectField(), false), frame.attachButton());
    EXPECT_EQ(tab(frame.body(), true), frame.attachmentList());
    EXPECT_EQ(tab(frame.attachmentList(), false), frame.body());
    EXPECT_EQ(tab(frame.attachmentList(), true), frame.attachButton());
}

}  // namespace
