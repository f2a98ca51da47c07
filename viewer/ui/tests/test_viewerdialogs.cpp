// The viewer's dialogs offscreen, driven through their controls: the
// template field and stamp libraries on library files in the sandbox's
// data folder, the stamp properties with the kit preview, the small
// dialogs' range checks, and a chosen library item placed by a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <functional>

#include "dialogs/filedialog.h"
#include "dialogs/numberdialogs.h"
#include "dialogs/pageinfo.h"
#include "dialogs/rezefield.h"
#include "dialogs/rezelibrary.h"
#include "dialogs/savefaxdialog.h"
#include "dialogs/stampadd.h"
#include "dialogs/stamplibrary.h"
#include "librarytools.h"
#include "qqlibs/binding.h"
#include "sandbox.h"
#include "ulvhlps/resource.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "w32/folders.h"

namespace fs = std::filesystem;
using namespace viewerui;

namespace {

// Creates the one QApplication at the first call and hands out the same object afterwards.
// QApplication keeps references to argc and argv for its whole life, so both are static here. The
// object is never deleted, so it outlives the widgets of all tests.
QApplication& app() {
    static int argc = 1;
    static char name[] = "viewer_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Runs `act` on the next modal window once it shows (a library dialog or a
// box opened inside the code under test).
void whenModal(std::function<void(QWidget*)> act) {
    // The timer lives on the heap because it must outlast this call: it fires inside the event
    // loop that the dialog's exec() runs later. Call this before the code that blocks, and once
    // for each modal window. A timer that finds no window keeps polling and would act on a later
    // one.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before `act` runs, since `act` may open a further modal window or run
            // events, and a live timer would then call it a second time. deleteLater() is used
            // because the timer is still delivering its signal here.
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Builds a library record with the remaining members zero, so the text and bitmap parts start
// empty. Width and height count hundredths of an inch: 850 shows as "8.50 inches" in the browser.
// The name is copied without a length check, so keep it short.
_reze_record_struct field(std::uint16_t kind, const char* name, int width, int height, int number, char letter) {
    _reze_record_struct r{};
    r.kind = kind;
    std::strcpy(r.name, name);
    r.width = std::int16_t(width);
    r.height = std::int16_t(height);
    r.number = std::int16_t(number);
    r.letter = std::uint16_t(letter);
    return r;
}

}  // namespace

// Outside the file's anonymous namespace: the test classes derive from it.
struct DialogsTest : ::testing::Test {
    // The fixture is built anew for each test, so each one starts with its own sandbox and without
    // library files.
    ulvtest::Sandbox box;
    w32::HMODULE module = nullptr;
    LibraryContext context;
    std::string fields, stamps, image;

    void SetUp() override {
        app();
        // The resource module must be loaded before text() or a dialog is used. Expected strings
        // are read from it by number, so most checks do not depend on the wording.
        module = ulvhlps::res::loadmodule(ULV_PROGRAM_DIR "/viewerres.res");
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(qq_RezeRegisterDll(ULV_PROGRAM_DIR "/reze32.so"), 0);
        ASSERT_EQ(qq_StampRegisterDll(ULV_PROGRAM_DIR "/rizi32.so"), 0);
        fs::create_directories(box.path("program"));
        context.module = module;
        context.programFolder = box.path("program");
        // Only the paths are set here. The files appear when addField() or addStamp() first needs
        // them, or when a dialog opens a library that is not there yet.
        fields = box.path("CPTMLIB.DAT");
        stamps = box.path("STPLIB.DAT");
        image = box.path("stamp.bmp");
        // 200 x 100 pixels at 100 dots per inch: a natural size of 2 x 1 inches.
        QImage picture(200, 100, QImage::Format_Mono);
        picture.fill(1);
        // 3937 dots per metre times 0.0254 metres per inch is 99.9998, which gives the 100 dots
        // per inch.
        picture.setDotsPerMeterX(3937);
        picture.setDotsPerMeterY(3937);
        ASSERT_TRUE(picture.save(QString::fromStdString(image), "BMP"));
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when an assertion in SetUp failed, so the module can
        // still be null here.
        if (module) ulvhlps::res::freemodule(module);
    }
    QString text(int id) const { return viewerText(module, id); }

    std::int16_t addField(const _reze_record_struct& r) {
        // A negative handle means the library could not be opened, as on the first call in a test,
        // and it is then created. The library is closed again before returning, so the dialog
        // under test opens the file for itself. The returned index is what a dialog later reports
        // as its choice.
        std::int16_t library = qq_RezeOpenLibrary(fields.c_str());
        if (library < 0) library = qq_RezeCreateLibrary(fields.c_str());
        const std::int16_t index = qq_RezeAdd(library, &r);
        qq_RezeCloseLibrary(library);
        return index;
    }
    std::int16_t addStamp(const std::string& path, const char* description, int width = 300, int height = 120) {
        // Works like addField(), on the stamp library. The path is stored as given, whether or not
        // an image is there, which lets a test add stamps whose file is gone. The default size of
        // 300 by 120 reads as 3.00 by 1.20 inches.
        _stamp_record_struct r{};
        std::strcpy(r.path, path.c_str());
        std::strcpy(r.description, description);
        r.width = std::int16_t(width);
        r.height = std::int16_t(height);
        std::int16_t library = qq_StampOpenLibrary(stamps.c_str());
        if (library < 0) library = qq_StampCreateLibrary(stamps.c_str());
        const std::int16_t index = qq_StampAdd(library, &r);
        qq_StampCloseLibrary(library);
        return index;
    }
    _stamp_record_struct readStamp(std::int16_t index) {
        _stamp_record_struct r{};
        // Opens the library anew, so the checks see the record a dialog has stored and not the
        // values still in its controls.
        const std::int16_t library = qq_StampOpenLibrary(stamps.c_str());
        qq_StampGetIndex(library, index, &r);
        qq_StampCloseLibrary(library);
        return r;
    }
    int stampCount() {
        const std::int16_t library = qq_StampOpenLibrary(stamps.c_str());
        // -1 keeps "no library could be opened" apart from 0, an existing library without stamps.
        if (library < 0) return -1;
        int n = 0;
        _stamp_record_struct r{};
        // The walk ends at the first negative index; an index of 0 would still count as a record.
        for (std::int16_t i = qq_StampGetFirst(library, &r); i >= 0; i = qq_StampGetNext(library, &r)) ++n;
        qq_StampCloseLibrary(library);
        return n;
    }
};

namespace {

QString labelText(const uikit::CResourceDialog& d, int id) { return d.get<QLabel>(id)->text(); }

}  // namespace

TEST_F(DialogsTest, FieldBrowserListsDetailsAndTheFirstRecordCanBeChosen) {
    const std::int16_t first = addField(field(0, "Recipient", 850, 5, 3, 'L'));
    const std::int16_t second = addField(field(5, "Logo", 1100, 0, 4, 'N'));
    ASSERT_GT(first, 0);
    context.resolvedPath = fields;

    CRezeDlg d(context, nullptr);
    auto* list = d.get<QListWidget>(2025);
    ASSERT_EQ(list->count(), 2);
    // The browser opens with its first record selected and its details already shown, without a
    // click. Other tests rely on this when they accept a browser at once.
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(labelText(d, 2028), "8.50 inches");
    EXPECT_EQ(labelText(d, 2027), "0.05 inches");
    EXPECT_EQ(labelText(d, 2042), text(60));
    EXPECT_EQ(labelText(d, 2044), "3");
    list->setCurrentRow(1);  // kind 5 is a bitmap field
    EXPECT_EQ(labelText(d, 2042), text(59));
    EXPECT_EQ(labelText(d, 2028), "11.00 inches");
    EXPECT_EQ(labelText(d, 2027), "0.00 inches");
    for (int id : {2031, 2039, 2040}) EXPECT_TRUE(d.control(id)->isHidden()) << id;
    EXPECT_EQ(d.get<QPushButton>(2032)->text(), text(63));

    list->setCurrentRow(0);
    d.get<QPushButton>(1)->click();
    // The dialog's result is the record's index in the library, not the row. Indexes have to be
    // above 0 for this, because 0 is the result of a cancelled dialog.
    EXPECT_EQ(d.result(), first);
    ASSERT_TRUE(d.choice().has_value());
    EXPECT_EQ(*d.choice(), first);

    CRezeDlg cancelled(context, nullptr);
    // A row is selected before cancelling, to show that a selection alone does not become a
    // choice.
    cancelled.get<QListWidget>(2025)->setCurrentRow(1);
    cancelled.get<QPushButton>(2)->click();
    EXPECT_EQ(cancelled.result(), 0);
    EXPECT_FALSE(cancelled.choice().has_value());
    (void)second;
}

TEST_F(DialogsTest, FieldBrowserWithoutALibraryOrRecordsOnlyCancels) {
    // The first path lies under /proc, where nothing can be created. The second lies in a folder
    // that does not exist yet, and there the dialog makes the folder and an empty library. Both
    // must end in the same empty browser.
    for (const std::string& path : {std::string("/proc/no/such/CPTMLIB.DAT"), box.path("new/CPTMLIB.DAT")}) {
        context.resolvedPath = path;
        CRezeDlg d(context, nullptr);
        EXPECT_EQ(d.get<QListWidget>(2025)->count(), 0) << path;
        EXPECT_FALSE(d.control(1)->isEnabled()) << path;
        EXPECT_FALSE(d.control(2032)->isEnabled()) << path;
        // Called directly because the disabled button cannot be clicked: accept() itself must also
        // refuse when no record is selected.
        d.accept();
        EXPECT_FALSE(d.choice().has_value());
    }
    EXPECT_TRUE(fs::exists(box.path("new/CPTMLIB.DAT")));  // the empty library was created
}

TEST_F(DialogsTest, TextFieldEditKeepsDigitsAndNeedsAFieldNumber) {
    // The percent sign in the name must pass through the dialog unchanged, and the face name is
    // one that the font list does not hold. Letter 'F' selects radio button 2059.
    _reze_record_struct placed = field(0, "50% off", 200, 40, 0, 'F');
    std::strcpy(placed.textField.text, "Hello");
    std::strcpy(placed.textField.faceName, "No Such Face");
    placed.textField.pointSize = 10;
    {
        CRezeAddTextDlg d(context, &placed, nullptr);
        EXPECT_EQ(d.windowTitle(), text(70));
        EXPECT_TRUE(d.get<QRadioButton>(2059)->isChecked());
        EXPECT_FALSE(d.control(1)->isEnabled());  // field number 0
        for (int id : {2044, 2028, 2027}) EXPECT_FALSE(d.control(id)->isEnabled()) << id;
        // accept() is refused while the field number is 0, so the result stays 0.
        d.accept();
        EXPECT_EQ(d.result(), 0);
    }
    // The number is set before the second dialog is built, because the dialog fills its controls
    // from the record in its constructor.
    placed.number = 2;
    CRezeAddTextDlg d(context, &placed, nullptr);
    EXPECT_TRUE(d.control(1)->isEnabled());
    EXPECT_EQ(d.get<QComboBox>(2054)->currentText(), "No Such Face");  // added to the list
    auto* size = d.get<QLineEdit>(2055);
    size->clear();
    EXPECT_FALSE(d.control(1)->isEnabled());  // no font size
    // Sent as key presses and not with setText(), so that the box's own filter takes part: the
    // letter is dropped and "1a2" becomes "12".
    QTest::keyClicks(size, "1a2");
    EXPECT_EQ(size->text(), "12");
    d.get<QRadioButton>(2058)->setChecked(true);
    d.get<QPushButton>(1)->click();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(placed.kind, 0);
    // The dialog writes back into the caller's record on acceptance. The size goes from 10 to 12
    // and the letter from 'F' to 'C', while the values that were not edited stay as they were.
    EXPECT_EQ(placed.textField.pointSize, 12);
    EXPECT_EQ(placed.letter, 'C');
    EXPECT_STREQ(placed.name, "50% off");
    EXPECT_STREQ(placed.textField.text, "Hello");
    EXPECT_STREQ(placed.textField.faceName, "No Such Face");
    EXPECT_EQ(placed.number, 2);
    EXPECT_EQ(placed.width, 200);
}

TEST_F(DialogsTest, BitmapFieldFromTheLibraryIsReadOnly) {
    // Kind 1 is handled as a bitmap field here, and 'Q' is a letter that none of the radio buttons
    // stands for, so the dialog falls back to 2056.
    _reze_record_struct logo = field(1, "Logo", 300, 100, 9, 'Q');
    std::strcpy(logo.bitmapField.path, "/images/logo.bmp");
    const std::int16_t index = addField(logo);
    context.resolvedPath = fields;
    CRezeAddStampDlg d(context, index, nullptr);
    EXPECT_EQ(d.windowTitle(), text(64));
    EXPECT_EQ(d.get<QLineEdit>(2047)->text(), "Logo");
    EXPECT_EQ(d.get<QLineEdit>(2008)->text(), "/images/logo.bmp");
    EXPECT_TRUE(d.get<QRadioButton>(2056)->isChecked());  // an unknown letter
    for (int id : {2047, 2008, 2028, 2027, 2044, 2049}) EXPECT_FALSE(d.control(id)->isEnabled()) << id;
    EXPECT_TRUE(d.control(2034)->isHidden());
    d.accept();
    EXPECT_EQ(d.result(), 0);

    // With a library that cannot be opened the dialog still comes up, but under another title and
    // with an empty name.
    context.resolvedPath = "/proc/no/such/CPTMLIB.DAT";
    CRezeAddStampDlg missing(context, index, nullptr);
    EXPECT_EQ(missing.windowTitle(), text(69));
    EXPECT_TRUE(missing.get<QLineEdit>(2047)->text().isEmpty());
}

TEST_F(DialogsTest, StampBrowserPreviewsAndChoosesOnlyStampsWithAnImage) {
    ASSERT_GE(qq_OpenFile(image.c_str()), 0) << "the kit opens the test's bitmap";
    const std::int16_t first = addStamp(image, "Approved");
    // Gone from its folder, but its name is in the program folder.
    fs::copy_file(image, box.path("program/moved.bmp"));
    // The stored folder does not exist. The preview must find the image by its file name
    // "moved.bmp" in context.programFolder.
    const std::int16_t moved = addStamp("/gone/moved.bmp", "Moved");
    const std::int16_t lost = addStamp("/gone/lost.bmp", "Lost");
    context.resolvedPath = stamps;

    CStampDlg d(context, 1700, 2200, nullptr);
    auto* list = d.get<QListWidget>(2025);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(labelText(d, 2028), "3.00 inches");
    EXPECT_EQ(labelText(d, 2027), "1.20 inches");
    EXPECT_GE(d.preview().image(), 0);
    EXPECT_GE(d.preview().view(), 0);

    list->setCurrentRow(2);
    // A negative image handle means nothing could be loaded for the preview. Such a stamp can be
    // selected and deleted, but not chosen.
    EXPECT_LT(d.preview().image(), 0);
    d.accept();  // beeps and stays
    EXPECT_FALSE(d.choice().has_value());

    list->setCurrentRow(1);
    EXPECT_GE(d.preview().image(), 0);
    list->setCurrentRow(0);
    d.accept();
    ASSERT_TRUE(d.choice().has_value());
    EXPECT_EQ(*d.choice(), first);
    EXPECT_EQ(d.result(), first);
    (void)moved, (void)lost;
}

TEST_F(DialogsTest, AFailedStampDeleteKeepsTheItemAndTheLastDeleteDisablesTheButtons) {
    addStamp(image, "One");
    addStamp(image, "Two");
    context.resolvedPath = stamps;
    CStampDlg d(context, 1700, 2200, nullptr);
    auto* list = d.get<QListWidget>(2025);
    ASSERT_EQ(list->count(), 2);

    // The library became unreadable: nothing was deleted, the item stays.
    const std::string saved = box.path("saved.dat");
    fs::copy_file(stamps, saved);
    // The file is damaged behind the open dialog. remove() must notice the failure in the library
    // before it takes the row out of the list, or the list and the file would differ.
    ASSERT_TRUE(ulvtest::writeFile(stamps, "damaged"));
    d.remove();
    EXPECT_EQ(list->count(), 2);
    // The same content comes back, so the indexes held by the list items are valid again and the
    // next deletes succeed.
    fs::copy_file(saved, stamps, fs::copy_options::overwrite_existing);

    d.remove();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(stampCount(), 1);
    // After the first row is deleted the selection moves to the one that is left, so the next
    // remove() has an item to work on.
    EXPECT_EQ(list->currentItem()->text(), "Two");
    d.remove();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(stampCount(), 0);
    for (int id : {2032, 2031, 1}) EXPECT_FALSE(d.control(id)->isEnabled()) << id;
    EXPECT_TRUE(d.control(2030)->isEnabled());
}

TEST_F(DialogsTest, AddingAStampTakesTheChosenFileAndCancellingLeavesTheLibrary) {
    context.resolvedPath = stamps;
    {
        // Index -1 is passed because a stamp being added has no record yet.
        CStampAddDlg cancelled(context, CStampAddDlg::Add, -1, 1700, 2200, nullptr);
        // An empty file name stands for a cancelled file choice. exec() must then return 0 by
        // itself: no whenModal() is waiting here to close a properties window.
        cancelled.chooseFile = [](QWidget*) { return QString(); };
        EXPECT_EQ(cancelled.exec(), 0);
    }
    EXPECT_EQ(stampCount(), 0);  // the library exists and is empty

    CStampDlg browser(context, 1700, 2200, nullptr);
    const std::string file = image;
    // The browser calls this hook on the properties dialog before it shows it. That is the moment
    // to replace the file choice and to arm whenModal(), because add() blocks until the properties
    // dialog is closed.
    browser.prepareProperties = [&](CStampAddDlg& d) {
        d.chooseFile = [file](QWidget*) { return QString::fromStdString(file); };
        whenModal([](QWidget* w) {
            auto* properties = qobject_cast<CStampAddDlg*>(w);
            ASSERT_NE(properties, nullptr);
            EXPECT_TRUE(properties->control(1)->isEnabled());
            // After the file is chosen, the description starts out equal to its path.
            EXPECT_EQ(properties->get<QLineEdit>(2035)->text().toStdString(), properties->get<QLineEdit>(2008)->text().toStdString());
            // Longer than a record keeps: of the 100 characters 78 are stored, as the length check
            // below shows.
            properties->get<QLineEdit>(2035)->setText(QString(100, u'x'));
            properties->accept();
        });
    };
    browser.add();
    auto* list = browser.get<QListWidget>(2025);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(browser.control(1)->isEnabled());
    // Each list item carries its record's index as user data. The row number must not be used in
    // its place.
    const std::int16_t index = std::int16_t(list->currentItem()->data(Qt::UserRole).toInt());
    const _stamp_record_struct r = readStamp(index);
    EXPECT_STREQ(r.path, image.c_str());
    EXPECT_EQ(std::strlen(r.description), 78u);
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
}

TEST_F(DialogsTest, ChangingAStampKeepsTheAspectAndAnEmptyDescriptionTakesTheDefault) {
    // The stored size of 300 by 120 deliberately differs from the image's 2 to 1 shape. A height
    // taken from the record's ratio would be 204 * 120 / 300, about 82, and not the 102 that
    // follows from the image.
    const std::int16_t index = addStamp(image, "Old", 300, 120);
    context.resolvedPath = stamps;
    CStampAddDlg d(context, CStampAddDlg::Change, index, 1700, 2200, nullptr);
    EXPECT_EQ(d.windowTitle(), text(7));
    EXPECT_FALSE(d.control(2034)->isEnabled());
    ASSERT_TRUE(d.control(1)->isEnabled());
    auto* width = d.get<QLineEdit>(2028);
    auto* height = d.get<QLineEdit>(2027);
    EXPECT_EQ(width->text(), "300");
    width->clear();
    QTest::keyClicks(width, "2x04");
    EXPECT_EQ(width->text(), "204");
    // The image is twice as wide as high: the height follows the width.
    const int expected = 102;
    EXPECT_EQ(height->text().toInt(), expected);
    d.get<QLineEdit>(2035)->clear();
    d.accept();
    EXPECT_EQ(d.result(), index);
    const _stamp_record_struct r = readStamp(index);
    EXPECT_EQ(r.width, 204);
    EXPECT_EQ(r.height, expected);
    EXPECT_EQ(QString::fromUtf8(r.description), text(9));

    // Typing 0 and leaving the box gives the natural width back.
    CStampAddDlg again(context, CStampAddDlg::Change, index, 1700, 2200, nullptr);
    auto* w2 = again.get<QLineEdit>(2028);
    w2->clear();
    QTest::keyClicks(w2, "0");
    // Key presses alone do not take the focus away, so the signal for leaving the box is emitted
    // by hand.
    emit w2->editingFinished();
    EXPECT_EQ(w2->text().toInt(), again.widthValue());
    EXPECT_GT(again.widthValue(), 0);
}

TEST_F(DialogsTest, APlacedStampChangesRotationFitAndDescriptionOnly) {
    PlacedStampBlock block{};
    // A placed stamp names its image as the path followed by ";0". The dialog must show the path
    // without that ending.
    std::strcpy(block.reference, (image + ";0").c_str());
    block.width = 250;
    block.height = 90;
    block.rotation = 180;
    block.fitMode = 8;
    std::strcpy(block.description, "Placed");
    CStampAddDlg d(context, &block, nullptr);
    EXPECT_EQ(d.get<QLineEdit>(2008)->text().toStdString(), image);
    EXPECT_TRUE(d.get<QRadioButton>(2045)->isChecked());
    EXPECT_TRUE(d.get<QRadioButton>(2049)->isChecked());
    EXPECT_FALSE(d.get<QRadioButton>(2043)->isChecked());  // the groups are apart
    EXPECT_FALSE(d.control(2028)->isEnabled());
    EXPECT_GE(d.preview().image(), 0);
    // Switches the rotation from 180 (button 2045) to 90 (button 2046). The fit mode of 8 has to
    // survive this, since its buttons form a group of their own.
    d.get<QRadioButton>(2046)->setChecked(true);
    d.get<QLineEdit>(2035)->clear();
    d.accept();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(block.rotation, 90);
    EXPECT_EQ(block.fitMode, 8);
    EXPECT_EQ(QString::fromUtf8(block.description), text(9));
    EXPECT_EQ(block.width, 250);
    EXPECT_EQ(block.height, 90);
}

TEST_F(DialogsTest, NumberEntriesAreRangeChecked) {
    // Covers both sides of the limits 1 and 3, text that is no number, and twenty nines, which
    // overflow even 64 bits and must be refused instead of wrapping into the range.
    const struct {
        const char* typed;
        bool taken;
    } pages[] = {{"0", false}, {"4", false}, {"abc", false}, {"99999999999999999999", false}, {"1", true}, {"3", true}};
    for (const auto& c : pages) {
        CGotoPage d(module, 1, 3, nullptr);
        QString told;
        // The hook receives the message for a refused entry. An accepted entry must leave it
        // empty.
        d.tell = [&](const QString& t) { told = t; };
        EXPECT_EQ(d.get<QLabel>(2001)->text(), "3");
        // setText() bypasses any filter on key presses, so the check in accept() has to deal with
        // the text itself.
        d.get<QLineEdit>(2000)->setText(c.typed);
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.taken) << c.typed;
        EXPECT_EQ(told.isEmpty(), c.taken) << c.typed;
        if (!c.taken) EXPECT_EQ(told, "Please enter a page number from 1 to 3.") << c.typed;
        else EXPECT_EQ(d.page(), QString(c.typed).toUInt());
    }
    // The limits 10 and 500 are themselves allowed, their outer neighbours 9 and 501 are not, and
    // an empty box is refused too.
    const struct {
        const char* typed;
        bool taken;
    } steps[] = {{"9", false}, {"501", false}, {"", false}, {"10", true}, {"500", true}};
    for (const auto& c : steps) {
        CInitSnapValDlg d(module, nullptr);
        bool told = false;
        d.tell = [&](const QString&) { told = true; };
        d.get<QLineEdit>(157)->setText(c.typed);
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.taken) << c.typed;
        EXPECT_EQ(told, !c.taken) << c.typed;
        if (c.taken) {
            EXPECT_EQ(d.step, QString(c.typed).toInt());
        }
    }
}

TEST_F(DialogsTest, SaveChoiceButtonsAndPageInformation) {
    const struct {
        int button, result;
    } choices[] = {{2011, 1}, {2012, 2}, {2013, 3}, {2, 0}};
    for (const auto& c : choices) {
        CSaveFaxDialog d(module, nullptr);
        d.get<QPushButton>(c.button)->click();
        EXPECT_EQ(d.result(), c.result) << c.button;
    }

    viewer::PageFacts facts;
    // A name of 40 characters is shown as its first three, three dots and its last 34.
    facts.fileName = std::string(40, 'n');
    facts.page = 2;
    facts.pageCount = 3;
    // One byte short of a kilobyte: the size is shown in whole kilobytes, rounded down, so the
    // label reads 0.
    facts.fileSize = 1023;
    facts.widthPixels = 1728;
    facts.widthInches = 1728 / 204.f;
    facts.heightPixels = 2200;
    facts.heightInches = 2200 / 196.f;
    facts.xResolution = 204;
    facts.yResolution = 196;
    CPageInfo info(module, facts, nullptr);
    EXPECT_EQ(labelText(info, 2008), QString("nnn...") + QString(34, 'n'));
    EXPECT_EQ(labelText(info, 2019), "0");
    EXPECT_EQ(labelText(info, 2004), "Page 2 of 3");
    // The resolution is shown in whole dots per centimetre: 204 / 2.54 is 80.3 and 196 / 2.54 is
    // 77.2.
    EXPECT_EQ(labelText(info, 2021), "80");
    EXPECT_EQ(labelText(info, 2022), "77");
    EXPECT_EQ(labelText(info, 2023), text(37));
}

TEST_F(DialogsTest, TheSaveFileDialogKeepsItsCheckBoxAndFilterIndex) {
    // The input holds pairs of description and pattern divided by bars. The pattern in the
    // description's brackets gives way to the real pattern list, with semicolons turned into
    // spaces, and "*.*" becomes "*".
    EXPECT_EQ(qtFilters("Fax TIFF (*.fax)|*.fax|TIFF (*.tif)|*.tif;*.tiff|All files (*.*)|*.*||"),
              QStringList({"Fax TIFF (*.fax)", "TIFF (*.tif *.tiff)", "All files (*)"}));

    const struct {
        bool checked;
        int filter;
    } cases[] = {{false, 2}, {true, 6}};
    for (const auto& c : cases) {
        CMyFileDialog d(false, "fax", text(49), text(47), nullptr);
        d.setTemplate(uikit::findDialogTemplate(module, 102).get());
        EXPECT_FALSE(d.checkBox()->text().isEmpty());
        // Starts as the opposite of the wanted end state, so both directions are tested: the flag
        // sets the box on opening, and the box sets the flag on acceptance.
        d.flag = !c.checked;
        d.setFilterIndex(c.filter);
        whenModal([&](QWidget*) {
            EXPECT_EQ(d.checkBox()->isChecked(), !c.checked);  // the flag shows when it opens
            d.checkBox()->setChecked(c.checked);
            d.selectFile(QString::fromStdString(box.path("out.fax")));
            d.accept();
        });
        ASSERT_EQ(d.exec(), QDialog::Accepted);
        EXPECT_EQ(d.flag, c.checked);
        EXPECT_EQ(d.filterIndex(), c.filter);
    }
}

TEST_F(DialogsTest, AChosenStampIsPlacedByTheViewsNextClick) {
    const std::int16_t index = addStamp(image, "Approved", 50, 50);
    ASSERT_GT(index, 0);
    context.resolvedPath = stamps;
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    char name[256] = "&1728x2200x204x196x1x1x";
    const std::int16_t page = qq_AnnOpenFile(0, name, 0, 1);
    ASSERT_GE(page, 0);
    const std::int16_t view = qq_ViewOpen(vad32qq::windowid(&owner), 0, 0, 0, 600, 400, 0);
    ASSERT_GE(view, 0);
    qq_ViewSetIdx(view, page, 0);
    qq_ViewSetMode(view, QQ_MODE_STAMP);

    // Accepts the browser as it opens, with the first record selected, which is the only stamp in
    // the library.
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    EXPECT_EQ(chooseAndPlace(&owner, context, view, LibraryKind::Stamp, 850, 1100), index);

    // The mouse events must go to the kit's own view widget and not to `owner`, which only
    // contains it.
    QWidget* widget = vad32qq::windowwidget(qq_ViewGetWindow(view));
    ASSERT_NE(widget, nullptr);
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(40, 40));
    int bitmaps = 0;
    _ann_base_record_struct base{};
    // Walks the page's annotations until the handle is 0 and counts the bitmaps. Exactly one
    // proves that the click placed the stamp, and placed it once.
    const std::int16_t session = qq_AnnGetHandle(page);
    for (std::uint32_t o = an_GetFirstBase(session, &base); o; o = an_GetNextBase(session, &base))
        bitmaps += base.type == ANN_TYPE_BITMAP;
    EXPECT_EQ(bitmaps, 1);

    // A template field goes to the view the same way (its component loaded again first).
    ASSERT_EQ(qq_RezeRegisterDll(ULV_PROGRAM_DIR "/reze32.so"), 0);
    const std::int16_t fieldIndex = addField(field(0, "To", 300, 40, 1, 'C'));
    context.resolvedPath = fields;
    // Fields are placed in another view mode than stamps, so the mode changes before the field is
    // chosen.
    qq_ViewSetMode(view, QQ_MODE_COVERPG);
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    EXPECT_EQ(chooseAndPlace(&owner, context, view, LibraryKind::Field, 0, 0), fieldIndex);
    context.resolvedPath = stamps;

    // Cancelled: nothing to place.
    ASSERT_EQ(qq_StampRegisterDll(ULV_PROGRAM_DIR "/rizi32.so"), 0);
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(chooseAndPlace(&owner, context, view, LibraryKind::Stamp, 850, 1100), 0);

    // A library that cannot be opened any more is reported with its path.
    ASSERT_EQ(qq_StampRegisterDll(ULV_PROGRAM_DIR "/rizi32.so"), 0);
    QString told;
    whenModal([&](QWidget* w) {
        // The browser: damage the library, then choose; the box comes next.
        ASSERT_TRUE(ulvtest::writeFile(stamps, "damaged"));
        // Armed before the browser is accepted, because the message box opens inside
        // chooseAndPlace() and blocks it. No events run between this and the accept() below, so
        // the new timer does not catch the browser itself.
        whenModal([&](QWidget* box) {
            if (auto* m = qobject_cast<QMessageBox*>(box)) told = m->text();
            static_cast<QDialog*>(box)->accept();
        });
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(chooseAndPlace(&owner, context, view, LibraryKind::Stamp, 850, 1100), 0);
    EXPECT_EQ(told, text(2).replace("%s", QString::fromStdString(stamps)));

    // The view is closed before the page it shows.
    qq_ViewClose(view);
    qq_AnnCloseFile(page, 0);
}
