// The view's display through the kit view offscreen: the kit view's life,
// keys, the wheel, the kit's notifications, thumbnails and the disabled
// commands, the zoom through a selection box, the page bar, the panes, the
// page information and the tool defaults on activation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <dlfcn.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "imgview.h"
#include "objects.h"
#include "pagebar.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewer/annotrules.h"
#include "viewer/settings.h"
#include "viewer/zoom.h"
#include "viewer/wire.h"
#include "viewerwindows.h"

// The widths of the pages the kit renders while a test records them: this
// program's qq_LoadBitmap comes before the kit's for every caller, notes
// the page and hands it on.
namespace {
// Null outside a recording, and then the hook below only hands calls through. The vector belongs
// to the test that sets the pointer.
std::vector<int>* g_renders = nullptr;
}  // namespace

extern "C" std::uint32_t qq_LoadBitmap(std::int16_t image, const qq_palette_s* palette) {
    using Load = std::uint32_t (*)(std::int16_t, const qq_palette_s*);
    // RTLD_NEXT finds the definition that comes after this program's own. Calling the function by
    // its plain name would land here again and recurse without end. The static keeps the address,
    // so the lookup runs once.
    static const Load kit = reinterpret_cast<Load>(dlsym(RTLD_NEXT, "qq_LoadBitmap"));
    const std::uint32_t bitmap = kit(image, palette);
    // A zero bitmap goes back to the caller unrecorded, and so does one for which no image is
    // found.
    if (g_renders && bitmap)
        if (const QImage* page = ulvimaging::bitmapimage(bitmap)) g_renders->push_back(page->width());
    return bitmap;
}

namespace {

// One engine message with its two parameters, unchanged.
struct Tapped {
    std::uint32_t message, wparam, lparam;
};
// The list outlives the single test, so a test clears it before it installs the tap.
std::vector<Tapped>& tapped() {
    static std::vector<Tapped> t;
    return t;
}
// Installed through setenginetap. It keeps only the two messages the key test checks, 0x0100 for
// the Left key and 0x0102 for the typed letter, so other engine traffic can't upset the expected
// count.
void tap(std::uint32_t, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    if (message == 0x0100 || message == 0x0102) tapped().push_back({message, wparam, lparam});
}

// A one-page bilevel TIFF without resolution tags.
bool writeTiffWithoutResolution(const std::string& path, int w, int h) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // One strip holds the whole page.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    // Eight pixels to a byte, rounded up: 400 pixels take 50 bytes, 401 would take 51. With the
    // photometric set above, zero bits are white, so the page is blank.
    std::vector<unsigned char> row((w + 7) / 8, 0);
    bool ok = true;
    // Once a line fails, ok stays false and the && stops further writes. The file is still closed
    // below and the failure is returned.
    for (int y = 0; y < h; ++y) ok = ok && TIFFWriteScanline(t, row.data(), y, 0) >= 0;
    TIFFClose(t);
    return ok;
}

// The first open() starts the program and shows its frame. Later calls add a document to the same
// frame, so a test can hold two views at once.
struct DisplayTest : ViewerTest {
    viewerui::CImgviewView* open(const std::string& path) {
        if (!frame) {
            start();
            frame->show();  // activation and resizing need a shown window
        }
        // An ASSERT can't stand in a function that returns a value, so a failed open is only noted
        // here and the caller gets whatever view is active.
        EXPECT_GT(frame->openDocument(path), 0);
        return frame->activeView();
    }
};

TEST_F(DisplayTest, TheKitViewCoversTheViewAndClosesWithIt) {
    auto* view = open(fax3);
    ASSERT_NE(view, nullptr);
    const std::int16_t handle = view->viewHandle();
    ASSERT_GE(handle, 0);
    EXPECT_EQ(qq_ViewGetIdx(handle), view->image());
    QWidget* kit = vad32qq::windowwidget(qq_ViewGetWindow(handle));
    ASSERT_NE(kit, nullptr);
    EXPECT_EQ(kit->parentWidget(), view);
    view->resize(500, 420);
    QApplication::processEvents();
    EXPECT_EQ(kit->size(), view->size());
    // The fit zoom follows the size.
    EXPECT_EQ(view->zoom(), -3);
    // The height stays at 420 while the width goes from 500 to 900, so the larger scale below can
    // only come from the width.
    const int narrow = qq_GetScale(view->image());
    view->resize(900, 420);
    QApplication::processEvents();
    EXPECT_GT(qq_GetScale(view->image()), narrow);
    frame->closeDocument(0);
    // The handle is a plain number copied earlier, so the kit can still be asked about it after
    // the close. It answers 0 because no window belongs to it any more.
    EXPECT_EQ(qq_ViewGetWindow(handle), 0u);
}

TEST_F(DisplayTest, KeysGoToTheKitViewWithOnlyTheExtendedBit) {
    auto* view = open(fax3);
    tapped().clear();
    vad32qq::setenginetap(tap);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(view, &left);
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(view, &a);
    QApplication::processEvents();
    // The tap comes off before the first ASSERT, which leaves the function on failure and would
    // otherwise leave the tap installed for later tests.
    vad32qq::setenginetap(nullptr);
    // Exactly two: the arrow key must not add a character message, and the letter must not add a
    // 0x0100 message.
    ASSERT_EQ(tapped().size(), 2u);
    EXPECT_EQ(tapped()[0].message, 0x0100u);
    // Only the low word is compared, so the upper half of wparam is free to differ.
    EXPECT_EQ(tapped()[0].wparam & 0xFFFF, 0x25u);
    // The whole value is compared, so any other bit set beside bit 24 would fail. The letter below
    // carries no bit at all.
    EXPECT_EQ(tapped()[0].lparam, 1u << 24);
    EXPECT_EQ(tapped()[1].message, 0x0102u);
    EXPECT_EQ(tapped()[1].wparam, std::uint32_t('a'));
    EXPECT_EQ(tapped()[1].lparam, 0u);
}

TEST_F(DisplayTest, AWheelNotchScrollsBy120) {
    auto* view = open(fax3);
    frame->OnCommand(32776);  // 1:1, so the page scrolls
    // Sends one wheel event to the view, not to the kit's window, and returns the kit's vertical
    // scroll position afterwards. Qt counts 120 to a notch.
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
        std::int32_t x = 0, y = 0;
        qq_ViewGetScrollPos(view->viewHandle(), &x, &y);
        return y;
    };
    // The signs are opposite: a delta of -120 adds 120 to the position. The three calls go 0 to
    // 120, 120 to 240, and back to 120.
    EXPECT_EQ(wheel(-120), 120);  // towards the user: down
    EXPECT_EQ(wheel(-120), 240);
    EXPECT_EQ(wheel(120), 120);
}

TEST_F(DisplayTest, TheKitsZoomAndThumbnailPickReachTheView) {
    auto* view = open(fax3);
    const std::uint32_t self = vad32qq::windowid(view);
    // Plays the kit's part: the view gets the notification just as if the user had zoomed inside
    // the kit view.
    vad32qq::sendmessage(self, QQN_ZOOM, std::uintptr_t(view->viewHandle()), 150);
    // The kit's scale and the view's zoom are different measures, converted with the page's width
    // factor. The next check goes the other way, from the view's zoom back to the scale the kit
    // must now have.
    EXPECT_EQ(view->zoom(), viewer::zoomFromKitScale(150, view->widthFactor()));
    EXPECT_EQ(qq_GetScale(view->image()), viewer::kitZoom(view->zoom(), view->widthFactor()).scale);

    frame->OnCommand(32771);
    EXPECT_TRUE(view->thumbnails());
    EXPECT_TRUE(frame->thumbnailFlag());
    EXPECT_EQ(qq_ViewGetThumbnailMode(view->viewHandle()), 1);
    // The view commands are disabled while the thumbnails show.
    const int disabled[] = {32779, 34001, 32782, 35219, 32788, 32803};
    // The number is printed on failure, since the loop would otherwise not tell which command was
    // enabled.
    for (int command : disabled) EXPECT_FALSE(frame->isCommandEnabled(command)) << command;
    EXPECT_TRUE(frame->isCommandEnabled(32771));
    EXPECT_TRUE(frame->isCommandChecked(32771));
    // Elsewhere this command turns to page 2. Here it is sent although disabled, so OnCommand
    // itself has to refuse it and the page stays 1.
    frame->OnCommand(32779);
    EXPECT_EQ(view->currentPage(), 1);

    // Posted, not sent, so nothing happens until the events are processed. The kit counts pages
    // from 0 and the view from 1: the 2 here is page 3 below.
    vad32qq::postmessage(self, QQN_THUMBPAGE, 2, 0);
    QApplication::processEvents();
    EXPECT_FALSE(view->thumbnails());
    EXPECT_FALSE(frame->thumbnailFlag());
    EXPECT_EQ(qq_ViewGetThumbnailMode(view->viewHandle()), 0);
    EXPECT_EQ(view->currentPage(), 3);
    // Page 3 is the last one, but there is a page before it, so the command that pages back is
    // enabled again.
    EXPECT_TRUE(frame->isCommandEnabled(32780));
}

TEST_F(DisplayTest, ZoomInWithASelectionBoxZoomsToTheBox) {
    auto* view = open(fax3);
    frame->OnCommand(32788);  // 100 %
    const int before = qq_GetScale(view->image());
    const std::int32_t box[4] = {100, 100, 300, 250};
    qq_ViewSetSelection(view->viewHandle(), box);
    // -1 means nothing is selected. Without a selection the command below would not take the road
    // this test is about.
    ASSERT_NE(qq_ViewAnythingSelected(view->viewHandle(), nullptr), -1);
    frame->OnCommand(34001);
    QApplication::processEvents();
    // Not the next step: the kit zoomed into the box and told the view.
    EXPECT_NE(view->zoom(), 110);
    EXPECT_GT(qq_GetScale(view->image()), before);
    // The view's own zoom must agree with the scale the kit chose, or later zoom steps would start
    // from a stale value.
    EXPECT_EQ(view->zoom(), viewer::zoomFromKitScale(qq_GetScale(view->image()), view->widthFactor()));
}

TEST_F(DisplayTest, PageBarShowsThePagesAndChecksTheCurrentOne) {
    auto* view = open(fax3);
    // A view that becomes active fills and shows the bar.
    EXPECT_TRUE(frame->pageBar()->isVisible());
    EXPECT_TRUE(frame->isCommandChecked(32772));
    // One command for each page in page order, so 32803 is page 1 and 32805 is page 3.
    EXPECT_EQ(frame->pageBar()->commands(), (QList<int>{32803, 32804, 32805}));
    frame->OnCommand(32805);
    EXPECT_EQ(view->currentPage(), 3);
    EXPECT_TRUE(frame->isCommandChecked(32805));
    EXPECT_FALSE(frame->isCommandChecked(32803));
    // Three pages: no shifting.
    EXPECT_FALSE(frame->isCommandEnabled(32801));
    EXPECT_FALSE(frame->isCommandEnabled(32802));
    frame->OnCommand(32772);
    EXPECT_FALSE(frame->pageBar()->isVisible());
    EXPECT_FALSE(frame->isCommandChecked(32772));
    // Paging keeps a hidden bar hidden; showing it again fills it.
    frame->OnCommand(32780);
    EXPECT_FALSE(frame->pageBar()->isVisible());
    frame->OnCommand(32772);
    EXPECT_TRUE(frame->pageBar()->isVisible());
    // The page was turned from 3 to 2 while the bar was hidden, so the check mark must be on the
    // second command and not on the one checked when the bar went away.
    EXPECT_TRUE(frame->isCommandChecked(32804));
    // No document: the bar goes.
    frame->closeDocument(0);
    EXPECT_FALSE(frame->pageBar()->isVisible());
    EXPECT_TRUE(frame->pageBar()->commands().isEmpty());
}

TEST_F(DisplayTest, PanesShowPageZoomAndClock) {
    auto* view = open(fax3);
    frame->OnCommand(32779);
    EXPECT_EQ(frame->statusPageText(), QStringLiteral("Page 2 of 3"));
    frame->OnCommand(32787);
    EXPECT_EQ(frame->statusZoomText(), QStringLiteral("75%"));
    // The time depends on when the test runs, so only the form is checked. The anchors make the
    // whole text count: "01/02/03 04:05pm" passes, a one-digit hour does not.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d(am|pm)$"))
                    .match(frame->statusClockText())
                    .hasMatch())
        << frame->statusClockText().toStdString();
    EXPECT_EQ(view->currentPage(), 2);
}

TEST_F(DisplayTest, BackgroundTogglesAndTheClipboardSaveNeedsAPicture) {
    auto* view = open(fax3);
    EXPECT_FALSE(view->background());
    frame->OnCommand(32777);
    EXPECT_TRUE(view->background());
    frame->OnCommand(32777);
    EXPECT_FALSE(view->background());
    // The clipboard is shared by the whole program, so an earlier test may have left a picture on
    // it.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(frame->isCommandEnabled(32254));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QGuiApplication::clipboard()->setImage(picture);
    EXPECT_TRUE(frame->isCommandEnabled(32254));
    QGuiApplication::clipboard()->clear();
}

// The frame is started before recording begins, so open() finds it there and only the renders from
// opening the document on are noted.
TEST_F(DisplayTest, AFitShowsAFinePageWithoutRenderingItWholeAndATurnRendersOnce) {
    start();
    frame->show();
    std::vector<int> widths;
    g_renders = &widths;
    auto* view = open(fax3);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->zoom(), -3);  // the start-up fit
    // With no widths at all the loop below would pass without having checked anything.
    ASSERT_FALSE(widths.empty());
    // 1728 is the full width of this fax in pixels, so a fit must ask the kit for something
    // narrower.
    for (int w : widths) EXPECT_LT(w, 1728) << "the page rendered at full size while a fit was asked";
    widths.clear();
    frame->OnCommand(32779);
    EXPECT_EQ(view->currentPage(), 2);
    EXPECT_EQ(widths.size(), 1u);
    g_renders = nullptr;
}

// Clipboard data that counts the questions asked of it: on X each one is a
// round trip to the server and to the clipboard's owner.
class CountingMimeData : public QMimeData {
public:
    // Mutable because the overridden functions are const. The test compares the count only with
    // zero, so it doesn't matter if one question is counted twice.
    mutable int questions = 0;
    bool hasFormat(const QString& type) const override {
        ++questions;
        return QMimeData::hasFormat(type);
    }
    QStringList formats() const override {
        ++questions;
        return QMimeData::formats();
    }
};

TEST_F(DisplayTest, TheCommandStatesReadTheClipboardOnceAfterEachChange) {
    auto* view = open(fax3);
    auto* text = new CountingMimeData;
    text->setText(QStringLiteral("note"));
    // The clipboard takes ownership of the data. The pointer is used only until other data
    // replaces it further down.
    QGuiApplication::clipboard()->setMimeData(text);
    EXPECT_FALSE(frame->isCommandEnabled(32254));  // no picture
    EXPECT_TRUE(frame->isCommandEnabled(viewer::annotcmd::kPaste));
    // Pages turned and states updated ask nothing more of the same data.
    text->questions = 0;
    // One page forward and one back, each of which brings the command states up to date. They must
    // do so from what was learned when the data arrived.
    frame->OnCommand(32779);
    frame->OnCommand(32780);
    EXPECT_EQ(view->currentPage(), 1);
    EXPECT_FALSE(frame->isCommandEnabled(32254));
    EXPECT_EQ(text->questions, 0);
    // New data is read again.
    auto* picture = new CountingMimeData;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    picture->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(picture);
    EXPECT_TRUE(frame->isCommandEnabled(32254));
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(frame->isCommandEnabled(32254));
    EXPECT_FALSE(frame->isCommandEnabled(viewer::annotcmd::kPaste));
}

TEST_F(DisplayTest, PageFactsOfAFineFaxAndOfAPageWithoutResolution) {
    auto* view = open(fax3);
    viewer::PageFacts f = view->pageFacts();
    EXPECT_EQ(f.fileName, fax3);
    EXPECT_EQ(f.pageCount, 3u);
    EXPECT_EQ(f.page, 1u);
    EXPECT_EQ(f.fileSize, std::filesystem::file_size(fax3));
    EXPECT_NEAR(double(f.fileTime), double(std::time(nullptr)), 120.0);
    EXPECT_EQ(f.widthPixels, 1728u);
    EXPECT_EQ(f.heightPixels, 2200u);
    EXPECT_EQ(f.xResolution, 204u);
    EXPECT_EQ(f.yResolution, 196u);
    EXPECT_NEAR(f.widthInches, 1728.0 / 204, 1e-4);
    EXPECT_EQ(f.bitsPerPixel, 1u);

    const std::string bare = box.path("bare.tif");
    ASSERT_TRUE(writeTiffWithoutResolution(bare, 400, 100));
    auto* other = open(bare);
    ASSERT_NE(other, view);
    f = other->pageFacts();
    // Without resolution tags the page counts as 200 dots per inch both ways: 400 pixels make 2.0
    // inches and 100 make 0.5.
    EXPECT_EQ(f.xResolution, 200u);
    EXPECT_EQ(f.yResolution, 200u);
    EXPECT_NEAR(f.widthInches, 2.0, 1e-4);
    EXPECT_NEAR(f.heightInches, 0.5, 1e-4);
}

TEST_F(DisplayTest, ToolDefaultsTravelFromTheViewLeftToTheViewActivated) {
    auto* first = open(fax3);
    const std::string second = box.path("second.tif");
    ASSERT_TRUE(writeFax(second, 1));
    _ann_base_record_struct base{};
    _ann_arow_record_struct arrow{};
    // The present defaults are read first, so that setting them again changes the width and
    // nothing else.
    ASSERT_GE(qq_ViewGetArowDefaultProperties(first->viewHandle(), &base, &arrow), 0);
    arrow.width = 17;
    ASSERT_GE(qq_ViewSetArowDefaultProperties(first->viewHandle(), &base, &arrow), 0);
    // Opening the second fax makes its view the active one. The first view's defaults go into the
    // shared settings and from there into the new view, and the checks below look at both
    // stations.
    auto* next = open(second);
    ASSERT_NE(next, first);
    EXPECT_EQ(core->settings.tools.arrow.width, 17);
    _ann_arow_record_struct got{};
    ASSERT_GE(qq_ViewGetArowDefaultProperties(next->viewHandle(), &base, &got), 0);
    EXPECT_EQ(got.width, 17);
}

// A fax with its annotation file beside it, a frame on page 2: paging
// shows each page with its own annotations, and a frame drawn on page 2
// is saved on page 2.
TEST_F(DisplayTest, EachPageShowsItsAnnotationsAndDrawingLandsOnThePageShown) {
    const std::string fax = box.path("2page.tif"), ano = box.path("2page.ANO");
    ASSERT_TRUE(writeFax(fax, 2));
    // QRect takes left, top, width and height, and its right() and bottom() are the last pixels
    // inside. The first frame therefore runs from 20 to 299 across and from 20 to 139 down.
    const QRect onsecond(20, 20, 280, 120), drawn(40, 200, 200, 60);  // on the page
    {
        // The buffer starts zeroed and one byte less than its size is copied, so the name always
        // ends in a zero.
        char name[QQ_NAME_BUFFER] = {};
        std::strncpy(name, fax.c_str(), sizeof name - 1);
        const std::int16_t h = qq_AnnOpenFile(0, name, 0, 1);
        ASSERT_GE(h, 0);
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, onsecond.left(), onsecond.top(),
                                    onsecond.right(), onsecond.bottom(), 1, 4));
        ASSERT_EQ(qq_AnnSaveImage(h, ano.c_str(), 0), 0);
        qq_AnnCloseFile(h, 0);
    }
    auto* view = open(fax);
    ASSERT_NE(view, nullptr);
    view->resize(600, 400);
    frame->OnCommand(32788);  // 100 %: window pixels are page pixels
    QWidget* kit = vad32qq::windowwidget(qq_ViewGetWindow(view->viewHandle()));
    ASSERT_NE(kit, nullptr);
    // Page pixels to the window's at the kit's scale.
    const double scale = qq_GetScale(view->image()) / 100.0;
    // Repaints first, so the picture shows the present page and annotations, then tests one pixel
    // for pure black.
    auto black = [&](QPoint onpage) {
        kit->repaint();
        return kit->grab().toImage().pixelColor(int(onpage.x() * scale), int(onpage.y() * scale)).lightness() == 0;
    };
    // Both points lie midway along a frame's top edge, (159, 21) and (139, 200) in page pixels,
    // where the line itself is drawn.
    const QPoint secondsedge(onsecond.center().x(), onsecond.top() + 1), drawnsedge(drawn.center().x(), drawn.top());
    EXPECT_FALSE(black(secondsedge)) << "page 1 has no frame";

    frame->OnCommand(32779);
    ASSERT_EQ(view->currentPage(), 2);
    EXPECT_TRUE(black(secondsedge)) << "page 2 shows its frame";

    // A frame drawn with the rectangle tool on page 2.
    qq_ViewSetMode(view->viewHandle(), QQ_MODE_RECT);
    // Goes straight to the kit's window with page positions turned into window ones. The button is
    // the one that caused the event and held is the state after it: a move has no button but the
    // left one held, a release the reverse.
    auto mouse = [&](QEvent::Type type, QPoint onpage, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF at(onpage.x() * scale, onpage.y() * scale);
        QMouseEvent e(type, at, kit->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(kit, &e);
    };
    mouse(QEvent::MouseButtonPress, drawn.topLeft(), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, drawn.center(), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, drawn.bottomRight(), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(black(drawnsedge));
    frame->OnCommand(32780);
    ASSERT_EQ(view->currentPage(), 1);
    EXPECT_FALSE(black(drawnsedge)) << "the drawn frame is not on page 1";

    // The annotations are written before the document closes, and the view opened next has to read
    // both frames back from that file.
    ASSERT_TRUE(view->document().writeForRequest(viewer::kSaveAnnotations34, ano));
    frame->closeDocument(0);

    view = open(fax);
    ASSERT_NE(view, nullptr);
    std::vector<std::pair<int, int>> saved;  // (page, left)
    const std::int16_t session = qq_AnnGetHandle(view->image());
    _ann_base_record_struct b{};
    // The walk covers the annotations of the whole document, not just the page shown, and ends
    // when the kit returns 0.
    for (std::uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b))
        saved.emplace_back(b.page, b.left);
    // Ordered by page and then by left edge, so the checks don't depend on the order in the file:
    // the frame at 20 comes before the drawn one at about 40.
    std::sort(saved.begin(), saved.end());
    ASSERT_EQ(saved.size(), 2u);
    // The record counts pages from 0, so 1 is page 2.
    EXPECT_EQ(saved[0], std::make_pair(1, onsecond.left()));
    EXPECT_EQ(saved[1].first, 1) << "the drawn frame is on page 2";
    // The drawn edge went from page to window pixels and back, so anything from 37 to 43 is
    // accepted.
    EXPECT_NEAR(saved[1].second, drawn.left(), 3);
}

}  // namespace
