// The view widget, the window ids of widgets and the view's device contexts.
#include "viewwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <map>

#include "engine.h"
#include "vad32an.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewproc.h"
#include "viewthumbs.h"
#include "ulvimaging/wholeimage.h"

namespace vad32qq {

// ---- window ids -------------------------------------------------------------------

namespace {

// The table is built on first use, so it is ready even for code that runs while other statics are
// still being set up. QPointer turns null by itself when its widget dies.
std::map<std::uint32_t, QPointer<QWidget>>& windowtable() {
    static std::map<std::uint32_t, QPointer<QWidget>> table;
    return table;
}
// Numbering starts above 0, because 0 stands for no window.
std::uint32_t g_nextid = 0x100;
const char* const idproperty = "vad32qq_windowid";

}  // namespace

std::uint32_t newwindowid() { return g_nextid++; }

// The id is kept as a property of the widget, so asking again gives the same number. The first
// request assigns and registers it, which means that even a query about a foreign widget adds it
// to the table.
std::uint32_t windowid(QWidget* widget) {
    if (!widget) return 0;
    const QVariant known = widget->property(idproperty);
    if (known.isValid()) return known.toUInt();
    const std::uint32_t id = newwindowid();
    widget->setProperty(idproperty, id);
    windowtable()[id] = widget;
    // The handler captures the id and not the widget, which is already being torn down when the
    // signal comes.
    QObject::connect(widget, &QObject::destroyed, [id] { windowtable().erase(id); });
    return id;
}

// Gives null for an unknown id, for 0 and for a widget that is gone, so callers must test the
// result.
QWidget* windowwidget(std::uint32_t id) {
    const auto it = windowtable().find(id);
    return it == windowtable().end() ? nullptr : it->second.data();
}

ViewMessage::ViewMessage(std::uint32_t m, std::uintptr_t w, std::intptr_t l)
    : QEvent(eventType()), message(m), wparam(w), lparam(l) {}

QEvent::Type ViewMessage::eventType() {
    // Each registration hands out a new number, so it is done once and kept; otherwise the
    // comparison in event() would not match the messages sent.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool postToWindow(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    QWidget* w = windowwidget(window);
    if (!w) return false;
    // Qt's queue takes ownership of the event, hence the heap allocation. True means queued, not
    // yet handled.
    QCoreApplication::postEvent(w, new ViewMessage(message, wparam, lparam));
    return true;
}

bool sendToWindow(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    QWidget* w = windowwidget(window);
    if (!w) return false;
    // The event can live on the stack because sendEvent returns only after the widget has handled
    // it. True means delivered, whether or not the widget knows the message.
    ViewMessage m(message, wparam, lparam);
    QCoreApplication::sendEvent(w, &m);
    return true;
}

bool postmessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    return postToWindow(window, message, wparam, lparam);
}

bool sendmessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    return sendToWindow(window, message, wparam, lparam);
}

// A program with no application object, or with only a core or GUI one, fails the cast; widgets
// need a QApplication.
bool widgetsavailable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The context draws into the widget's back buffer and not on the screen. It is 0 for a view
// without a widget, and each one obtained is to be given back through releaseViewDC.
std::uint32_t viewDC(const view& v) { return v.widget ? engine::surfacedc(&v.widget->backbuffer()) : 0; }

void releaseViewDC(const view& v, std::uint32_t dc) {
    // The context goes first, then the widget presents the buffer that was drawn into. A 0 from
    // viewDC is skipped.
    if (dc) engine::deletesurfacedc(dc);
    if (v.widget) v.widget->present();
}

// ---- the widget ---------------------------------------------------------------------

namespace {

// Packs a position as y in the high word and x in the low word, fractions cut off. Going through
// the signed type keeps negative positions: (-3, 20) becomes 0x0014FFFD, and the receiver reads -3
// again.
std::uint32_t point(const QPointF& p) {
    const auto x = static_cast<std::uint16_t>(static_cast<std::int16_t>(p.x()));
    const auto y = static_cast<std::uint16_t>(static_cast<std::int16_t>(p.y()));
    return static_cast<std::uint32_t>(y) << 16 | x;
}

// Qt reports the buttons as they are after the event, so a press includes its own button and a
// release no longer does.
std::uint32_t keystate(const QMouseEvent* e) {
    std::uint32_t k = 0;
    if (e->buttons() & Qt::LeftButton) k |= ANN_MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) k |= ANN_MK_RBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) k |= ANN_MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) k |= ANN_MK_CONTROL;
    return k;
}

// The virtual key of a Qt key, 0 when it has none here.
std::uint32_t virtualkey(int key) {
    // Qt's letter and digit keys have the codes of the capital letters and digits, which are also
    // the virtual key codes, so they pass unchanged.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<std::uint32_t>(key);
    // The function keys run on from 0x70, so F5 becomes 0x74.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 0x70 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return 0x08;
        // Qt reports Shift+Tab as a key of its own. Both give the same code here, and the shift
        // state travels separately.
        case Qt::Key_Tab: case Qt::Key_Backtab: return 0x09;
        case Qt::Key_Return: case Qt::Key_Enter: return 0x0D;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        case Qt::Key_Alt: return 0x12;
        case Qt::Key_Escape: return 0x1B;
        case Qt::Key_Space: return 0x20;
        case Qt::Key_PageUp: return 0x21;
        case Qt::Key_PageDown: return 0x22;
        case Qt::Key_End: return VK_END_;
        case Qt::Key_Home: return VK_HOME_;
        case Qt::Key_Left: return VK_LEFT_;
        case Qt::Key_Up: return VK_UP_;
        case Qt::Key_Right: return VK_RIGHT_;
        case Qt::Key_Down: return VK_DOWN_;
        case Qt::Key_Insert: return VK_INSERT_;
        case Qt::Key_Delete: return VK_DELETE_;
        default: return 0;
    }
}

// The range 0x21 to 0x28 holds the paging keys, End, Home and the arrows; Insert and Delete lie
// outside it and are tested by name.
bool navigation(std::uint32_t vk) {
    return (vk >= 0x21 && vk <= 0x28) || vk == VK_INSERT_ || vk == VK_DELETE_;
}

}  // namespace

ViewWidget::ViewWidget(std::int16_t index, QWidget* parent) : QWidget(parent), index_(index) {
    setObjectName(QStringLiteral("QQ_IMGVIEW"));
    // Qt no longer clears the background before a paint, so paintEvent has to cover the client
    // area itself from the back buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and a tool could not
    // change the cursor on hovering.
    setMouseTracking(true);
    setMinimumSize(40, 40);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_->hide();
    hbar_->hide();
    // This signal comes before the bar takes on its new value, which lets bar() put the model's
    // position in its place.
    connect(vbar_, &QScrollBar::actionTriggered, this, [this](int a) { bar(true, a); });
    connect(hbar_, &QScrollBar::actionTriggered, this, [this](int a) { bar(false, a); });
}

ViewWidget::~ViewWidget() {
    // The view record can outlive its widget, so its window id and pointer are cleared here;
    // otherwise later drawing would go through a dead pointer.
    if (view* v = model()) {
        v->window = 0;
        v->widget = nullptr;
    }
}

// A view that has no widget or belongs to another one does not count as this widget's model. The
// event handlers take null as nothing to do.
view* ViewWidget::model() {
    view* v = viewAt(index_);
    return v && v->widget == this ? v : nullptr;
}

void ViewWidget::ensureback() {
    if (back_.size() == backsize_) return;
    // A window being laid out passes through several sizes: one store, as
    // big as the screen from the start, holds each buffer, so that a new size
    // costs a fill and not fresh memory (megabytes of page faults each).
    const qsizetype need = static_cast<qsizetype>(backsize_.width()) * backsize_.height();
    // Pixel counts are compared, not sides: a buffer of 300 x 1000 fits a store of 1000 x 300,
    // because its rows are laid out anew with their own length.
    if (need > static_cast<qsizetype>(store_.width()) * store_.height()) {
        // The buffer points into the store's memory, so it is dropped before that memory is
        // replaced.
        back_ = QImage();
        QSize size = backsize_;
        if (const QScreen* s = screen())
            if (static_cast<qsizetype>(s->size().width()) * s->size().height() > need) size = s->size();
        store_ = ulvimaging::wholeimage(size.width(), size.height());
        // When memory runs out the buffer stays null, compose() does nothing, and the next call
        // tries again.
        if (store_.isNull()) return;
    }
    // This image neither copies nor owns the pixels, so store_ must live as long as back_. A row
    // is exactly width x 4 bytes.
    back_ = QImage(store_.bits(), backsize_.width(), backsize_.height(), static_cast<qsizetype>(backsize_.width()) * 4,
                   QImage::Format_RGB32);
    // The old picture is lost at each new size, so a size change must be followed by an
    // invalidation of the whole area, as syncbars() does.
    back_.fill(Qt::white);
}

void ViewWidget::compose(const QRect& area) {
    view* v = model();
    if (!v) return;
    ensureback();
    if (back_.isNull()) return;
    const QRect r = area.intersected(back_.rect());
    if (r.isEmpty()) return;
    // Thumbnails fill the area by themselves; no page or annotation is drawn over them.
    if (v->thumbnails) {
        composethumbs(*v, r);
        return;
    }
    {
        // The inner block ends this painter before the annotation engine draws into the same
        // image.
        QPainter p(&back_);
        // White where no opaque page covers the area.
        const QRect page = v->page.isNull() ? QRect() : QRect(QPoint(-v->hscroll, -v->vscroll), v->page.size());
        const QRegion bare =
            v->page.hasAlphaChannel() ? QRegion(r) : QRegion(r).subtracted(QRegion(page.intersected(r)));
        // Only the parts that the page leaves open are filled, so no pixel is painted twice. A
        // page with an alpha channel needs white beneath it everywhere.
        for (const QRect& b : bare) p.fillRect(b, Qt::white);
        if (!page.isNull()) {
            // Without the clip the page would also cover annotations outside the area, which are
            // not drawn again below.
            p.setClipRect(r);
            p.drawImage(page.topLeft(), v->page);
        }
    }
    const std::int16_t s = sessionOf(*v);
    if (s >= 0) {
        const std::uint32_t dc = engine::surfacedc(&back_);
        // QRect's right and bottom are the last pixels inside, while the engine gets the edges one
        // past them: an area of 100 x 50 at the origin has right 99 and bottom 49 and is passed as
        // 0, 0, 100, 50.
        const std::int32_t rc[4] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        an_AnnotationInvalidate(s, dc, rc, 0);
        engine::deletesurfacedc(dc);
    }
}

void ViewWidget::composethumbs(view& v, const QRect& r) {
    QPainter p(&back_);
    // The clip is in buffer coordinates and must be set before the painter is shifted to window
    // coordinates further down.
    p.setClipRect(r);
    p.fillRect(r, QColor(0xC0, 0xC0, 0xC0));
    const thumbgrid g = thumbgridof(v);
    const QRect shown = r.translated(v.hscroll, v.vscroll);  // window coordinates
    p.translate(-v.hscroll, -v.vscroll);
    for (int page = 0; page < g.pages; ++page) {
        const rect32 c = thumbcell(g, page);
        // A QRect made from two corners includes both, hence the minus one. The cell reaches below
        // its box by the label strip, so a cell of which only the number is in sight is still
        // drawn.
        const QRect cell(QPoint(c.left, c.top), QPoint(c.right - 1, c.bottom - 1 + thumb_label));
        // Tested before the picture is asked for, so only cells in sight need one.
        if (!cell.intersects(shown)) continue;
        const QImage& picture = thumbpicture(v, page);
        // The picture centred in its box, framed; its number below.
        const QPoint at(c.left + (thumb_width - picture.width()) / 2, c.top + (thumb_height - picture.height()) / 2);
        if (!picture.isNull()) p.drawImage(at, picture);
        p.setPen(Qt::black);
        // The frame lies one pixel outside the picture. For a width of 100 it starts at -1 and its
        // right line falls on 100, just past the last column, 99.
        p.drawRect(QRect(at - QPoint(1, 1), picture.size() + QSize(1, 1)));
        p.drawText(QRect(c.left, c.bottom, thumb_width, thumb_label), Qt::AlignCenter, QString::number(page + 1));
    }
}

// The region notes what must be composed anew, and update() only asks for a paint. A paint that
// comes for another reason finds the region empty and just copies the buffer.
void ViewWidget::invalidate(const QRect& area) {
    dirty_ += area;
    update(area);
}

void ViewWidget::paintEvent(QPaintEvent*) {
    view* v = model();
    if (v && !dirty_.isEmpty()) {
        // Paint around the band: it is drawn over the buffer, never into it.
        outlineguard guard(*v);
        for (const QRect& r : dirty_) compose(r);
        // Cleared only after composing, and only with a model; without one the region stays
        // pending.
        dirty_ = QRegion();
    }
    // Nothing may have been composed yet, so the buffer is brought to its size here too.
    ensureback();
    QPainter p(this);
    p.drawImage(0, 0, back_);
    // The caret inverts pixels on the widget and not in the buffer, so a repaint without it
    // restores the picture.
    if (caretshown_ && !caret_.isEmpty()) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caret_, Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!v) return;
    if (v->bandshown || v->outline) {
        QPen pen(Qt::black, 1, v->outline ? Qt::DotLine : Qt::DashLine);
        p.setPen(pen);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const rect32& b = v->box;
        // The corners are sorted first, so a box with left 80 and right 20 is drawn from 20 to 80.
        p.drawRect(QRect(QPoint(std::min(b.left, b.right), std::min(b.top, b.bottom)),
                         QPoint(std::max(b.left, b.right), std::max(b.top, b.bottom))));
    }
}

void ViewWidget::resizeEvent(QResizeEvent*) {
    view* v = model();
    if (!v) return;
    // The model reckons with the whole window; the bars take their strip.
    v->vshown = v->hshown = false;
    onsize(*v, width(), height());
    // Must come after onsize(), since it reads the client size and the bar flags from the model.
    syncbars();
}

void ViewWidget::syncbars() {
    view* v = model();
    // While syncing_ is set, changes made to the bars from here do not come back through bar() as
    // scroll requests.
    if (!v || syncing_) return;
    syncing_ = true;
    const int cw = clientw(*v), ch = clienth(*v);
    vbar_->setVisible(v->vshown);
    hbar_->setVisible(v->hshown);
    // The bars sit just outside the client area, the vertical one to its right and the horizontal
    // one below, and leave the corner between them free.
    vbar_->setGeometry(cw, 0, scrollbar_extent, ch);
    hbar_->setGeometry(0, ch, cw, scrollbar_extent);
    // The ranges are set before the values, because a bar limits its value to the range it has at
    // that moment.
    vbar_->setRange(0, scrollmax(*v, true));
    hbar_->setRange(0, scrollmax(*v, false));
    vbar_->setPageStep(std::max(1, ch));
    hbar_->setPageStep(std::max(1, cw));
    vbar_->setValue(v->vscroll);
    hbar_->setValue(v->hscroll);
    // At least one pixel each way, so a window squeezed to nothing still gets a valid buffer. The
    // buffer itself changes at the next paint.
    backsize_ = QSize(std::max(cw, 1), std::max(ch, 1));
    syncing_ = false;
    invalidate(QRect(QPoint(0, 0), backsize_));
}

void ViewWidget::scrolled() {
    view* v = model();
    if (!v) return;
    syncing_ = true;
    vbar_->setValue(v->vscroll);
    hbar_->setValue(v->hscroll);
    syncing_ = false;
    // The buffer is not shifted by the scroll distance; the whole client area is composed again at
    // the new position.
    invalidate(QRect(QPoint(0, 0), backsize_));
}

void ViewWidget::bar(bool vertical, int action) {
    view* v = model();
    if (!v || syncing_) return;
    QScrollBar* b = vertical ? vbar_ : hbar_;
    int request = SB_ENDSCROLL_;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: request = SB_LINEUP_; break;
        case QAbstractSlider::SliderSingleStepAdd: request = SB_LINEDOWN_; break;
        case QAbstractSlider::SliderPageStepSub: request = SB_PAGEUP_; break;
        case QAbstractSlider::SliderPageStepAdd: request = SB_PAGEDOWN_; break;
        case QAbstractSlider::SliderMove: request = SB_THUMBTRACK_; break;
        case QAbstractSlider::SliderToMinimum: request = SB_TOP_; break;
        case QAbstractSlider::SliderToMaximum: request = SB_BOTTOM_; break;
        default: break;
    }
    // At this point the slider position already holds the place asked for while the bar's value is
    // still the old one, so a thumb drag passes on the new place.
    onscroll(*v, vertical, request, b->sliderPosition());
    // The bar keeps the model's position, not its own step.
    syncing_ = true;
    b->setSliderPosition(vertical ? v->vscroll : v->hscroll);
    syncing_ = false;
}

bool ViewWidget::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // Alt with a key belongs to the engine, not to a menu.
        if (static_cast<QKeyEvent*>(e)->modifiers() & Qt::AltModifier) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent() then hands on as a system key.
            e->accept();
            return true;
        }
    }
    if (e->type() == ViewMessage::eventType()) {
        const auto* m = static_cast<ViewMessage*>(e);
        view* v = model();
        if (v && m->message == QQM_TOGGLEOUTLINE) ontoggleoutline(*v);
        if (v && m->message == QQM_THUMBPICK) onthumbpick(*v, static_cast<int>(m->wparam));
        if (v && m->message == 0x0111) oncommand(*v, static_cast<std::uint32_t>(m->wparam & 0xFFFF));
        if (v && m->message == WM_KEYDOWN_)
            onkeydown(*v, static_cast<std::uint32_t>(m->wparam & 0xFFFF), static_cast<std::uint32_t>(m->lparam),
                      (m->wparam & ANN_KEY_SHIFT) != 0);
        if (v && m->message == WM_CHAR_) onchar(*v, static_cast<std::uint32_t>(m->wparam));
        // Messages of this type end here, even an unknown one or one that arrives after the view
        // has gone.
        return true;
    }
    return QWidget::event(e);
}

void ViewWidget::keyPressEvent(QKeyEvent* e) {
    view* v = model();
    if (!v) return;
    const std::uint32_t vk = virtualkey(e->key());
    if (e->modifiers() & Qt::AltModifier) {
        // Bit 29 of the key data says that Alt is down. The return keeps such a key from also
        // producing characters.
        onsyskey(*v, WM_SYSKEYDOWN_, vk, 1u << 29);
        return;
    }
    // Keys off the keypad's navigation block carry the extended bit.
    const bool extended = navigation(vk) && !(e->modifiers() & Qt::KeypadModifier);
    if (vk) onkeydown(*v, vk, extended ? key_extended : 0u, e->modifiers() & Qt::ShiftModifier);
    for (const QChar c : e->text()) {
        // Of the control characters only backspace, tab and return pass. Ctrl+C yields the text
        // 0x03, which is dropped here, though its key-down has already gone out.
        if (c.unicode() >= 0x20 || c.unicode() == 0x08 || c.unicode() == 0x0D || c.unicode() == 0x09) {
            // The flag is read again for each character, so none reaches a view that an earlier
            // handler has closed.
            if (v->inuse) onchar(*v, c.unicode());
        }
    }
}

void ViewWidget::keyReleaseEvent(QKeyEvent* e) {
    view* v = model();
    if (!v) return;
    // When Alt itself is released it is no longer among the modifiers, so the key is tested as
    // well. Bits 30 and 31 mark a key that was down and is now released. Other releases are not
    // passed on.
    if (e->modifiers() & Qt::AltModifier || e->key() == Qt::Key_Alt)
        onsyskey(*v, WM_SYSKEYUP_, virtualkey(e->key()), 0xC0000000u | (1u << 29));
}

void ViewWidget::focusInEvent(QFocusEvent*) {
    if (view* v = model()) onfocus(*v, true, 0);
}

void ViewWidget::focusOutEvent(QFocusEvent*) {
    // The widget that now has the focus is given an id if it had none; 0 tells the view that no
    // widget of this program has it.
    if (view* v = model()) onfocus(*v, false, windowid(QApplication::focusWidget()));
}

void ViewWidget::mouse(std::uint32_t message, QMouseEvent* e) {
    if (view* v = model()) onmouse(*v, message, keystate(e), point(e->position()));
}

void ViewWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) mouse(WM_LBUTTONDOWN_, e);
    if (e->button() == Qt::RightButton) mouse(WM_RBUTTONDOWN_, e);
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) mouse(WM_LBUTTONUP_, e);
    if (e->button() == Qt::RightButton) mouse(WM_RBUTTONUP_, e);
}

// Qt sends the second press of a double click here and not to mousePressEvent(), so the view gets
// down, up, double click, up.
void ViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) mouse(WM_LBUTTONDBLCLK_, e);
    if (e->button() == Qt::RightButton) mouse(WM_RBUTTONDBLCLK_, e);
}

void ViewWidget::mouseMoveEvent(QMouseEvent* e) { mouse(WM_MOUSEMOVE_, e); }

}  // namespace vad32qq
