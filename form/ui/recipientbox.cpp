/*
 * Shows items flowing in lines inside a scrolling frame, with an optional line edit after the last
 * one. layoutForWidth computes rectangles in content coordinates, and place then shifts them by
 * scrollY_ onto the viewport, so a layout has to come before placing. The line edit reports the
 * end of typing through one signal with a commit flag and bits; onEnded turns these into
 * committing, closing and moving the focus. Two flags, ending and suppressBegin_, keep the focus
 * changes caused by closing from committing twice or reopening the edit.
 */
#include "recipientbox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "bxform/formtext.h"
#include "bxform/framelayout.h"

namespace bxformui {

namespace {
constexpr int kIconSize = 16;
}

CDynEdit::CDynEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // textEdited fires for the user's edits but not for clear(), so emptying the edit during a
    // commit leaves the flag as it was.
    connect(this, &QLineEdit::textEdited, this, [this] { ending = false; });
}

bool CDynEdit::event(QEvent* e) {
    // Tab and Shift+Tab end the typing here instead of moving the focus.
    if (e->type() == QEvent::KeyPress) {
        // QWidget's own event handling would use up Tab for the focus change before keyPressEvent
        // saw it.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QLineEdit::event(e);
}

// End keys come first, then paste, then the character filter. ending is set before the signal
// because the receiver may hide the edit or take its focus, and focusOutEvent would then report a
// second end.
void CDynEdit::keyPressEvent(QKeyEvent* e) {
    using namespace dynedit;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: ending = true; emit ended(true, kByKey); return;
    case Qt::Key_Escape: ending = true; emit ended(false, kByKey); return;
    case Qt::Key_Tab: ending = true; emit ended(true, kByKey | kMoveOn); return;
    case Qt::Key_Backtab: ending = true; emit ended(true, kByKey | kMoveOn | kBackward); return;
    default: break;
    }
    if (e->matches(QKeySequence::Paste)) {
        // The clipboard text goes in whole; it is split into entries at commit.
        if (typingAllowed) insert(QApplication::clipboard()->text());
        return;
    }
    const QString t = e->text();
    if (!t.isEmpty()) {
        // One refused character drops the whole key event. Keys without text, such as the arrows,
        // skip this test and reach QLineEdit.
        for (QChar c : t)
            if (!bxform::isTypingChar(c.unicode())) return;
        // With typing off, control characters below 32 that passed the filter still go through,
        // while printable ones stop here.
        if (!typingAllowed && t.at(0).unicode() >= 32) return;
    }
    QLineEdit::keyPressEvent(e);
}

void CDynEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // An edit that was hidden or has already reported its end stays silent; otherwise losing the
    // focus commits the text.
    if (!ending && isVisible()) emit ended(true, dynedit::kFocusLost);
}

CListItem::CListItem(const QString& text, const QIcon& icon, QWidget* parent)
    : QWidget(parent), text_(text), icon_(icon) {
    // Clicks pass through to the viewport, where hit() finds the item from the layout rectangles.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void CListItem::setSelected(bool selected) {
    selected_ = selected;
    update();
}

QSize CListItem::sizeHint() const {
    const QFontMetrics fm(font());
    const int iconPart = icon_.isNull() ? 0 : kIconSize + 2;
    // With an icon, a text 50 wide and 14 high gives 18 + 50 + 4 = 72 by max(14, 16) + 2 = 18.
    return {iconPart + fm.horizontalAdvance(text_) + 4, std::max(fm.height(), icon_.isNull() ? 0 : kIconSize) + 2};
}

void CListItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int x = 0;
    if (!icon_.isNull()) {
        icon_.paint(&p, QRect(0, (height() - kIconSize) / 2, kIconSize, kIconSize));
        x = kIconSize + 2;
    }
    const QRect textRect(x, 0, width() - x, height());
    if (selected_) p.fillRect(textRect, palette().color(QPalette::Highlight));
    p.setPen(palette().color(selected_ ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

CMyListCtrl::CMyListCtrl(bool editable, QWidget* parent) : QFrame(parent), editable_(editable) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    viewport_ = new QWidget(this);
    viewport_->setObjectName("viewport");
    viewport_->setMouseTracking(true);
    // The filter lets the box handle the viewport's mouse and wheel events without a viewport
    // class of its own.
    viewport_->installEventFilter(this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    vbar_->setObjectName("scrollBar");
    vbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->hide();
    connect(vbar_, &QScrollBar::valueChanged, this, [this](int v) {
        scrollY_ = v;
        place();
    });
    if (editable_) {
        edit_ = new CDynEdit(viewport_);
        edit_->setObjectName("typingBox");
        QFont f = font();
        f.setUnderline(false);
        edit_->setFont(f);
        edit_->hide();
        connect(edit_, &CDynEdit::ended, this, &CMyListCtrl::onEnded);
    }
}

void CMyListCtrl::setItems(const QStringList& texts, const std::vector<QIcon>& icons) {
    for (auto* l : items_) delete l;
    items_.clear();
    texts_ = texts;
    for (int j = 0; j < texts_.size(); ++j) {
        auto* l = new CListItem(texts_[j], j < int(icons.size()) ? icons[j] : QIcon(), viewport_);
        l->show();
        items_.push_back(l);
    }
    // The selection stays at its index, not with its text: index 4 becomes 2 when three items
    // remain, and -1 when none do.
    if (selected_ >= texts_.size()) selected_ = int(texts_.size()) - 1;
    setSelected(selected_);
    layoutForWidth(width());
    place();
}

void CMyListCtrl::setSelected(int i) {
    selected_ = i >= 0 && i < int(items_.size()) ? i : -1;
    for (int j = 0; j < int(items_.size()); ++j) items_[j]->setSelected(j == selected_);
}

// Stores the rectangles as well as returning the height, so a call with another width than the
// current one changes what place() uses until the next layout.
int CMyListCtrl::layoutForWidth(int width) {
    std::vector<bxform::Size> sizes;
    for (auto* l : items_) sizes.push_back({l->sizeHint().width(), l->sizeHint().height()});
    const int client = width - 2 * frameWidth();
    auto flow = [&](int w) {
        return bxform::flowItems(sizes, w, bxform::kRowHeight, bxform::kBoxGapH, bxform::kBoxGapV, bxform::kBoxLines,
                                 bxform::BoxMetrics{});
    };
    auto r = flow(client);
    // Beyond four lines the box scrolls: lay out again beside the scroll bar.
    if (r.lines > bxform::kBoxLines) r = flow(client - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    rects_.clear();
    contentHeight_ = 0;
    for (const auto& it : r.items) {
        rects_.emplace_back(it.left, it.top, it.width(), it.height());
        contentHeight_ = std::max(contentHeight_, it.bottom);
    }
    typing_ = QRect(r.typing.left, r.typing.top, r.typing.width(), r.typing.height() - 2);
    // QRect::bottom() is top + height - 1, hence the + 1: a typing box at top 20 with height 18
    // ends at 38.
    if (editable_) contentHeight_ = std::max(contentHeight_, typing_.bottom() + 1);
    return std::max(r.height, bxform::kRowHeight);
}

void CMyListCtrl::place() {
    const int fw = frameWidth();
    const int visible = std::max(0, height() - 2 * fw);
    // An overhang of up to 2 pixels gets no bar: with 80 visible, a content height of 82 does not
    // scroll, while 83 does, over the range 0 to 3. The size comparison keeps the bar away while
    // layout and items disagree.
    const bool scrolls = contentHeight_ > visible && int(items_.size()) > 0 &&
                         rects_.size() == items_.size() && contentHeight_ - visible > 2;
    const int sbw = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    viewport_->setGeometry(fw, fw, std::max(0, width() - 2 * fw - sbw), visible);
    vbar_->setVisible(scrolls);
    const int maxScroll = scrolls ? contentHeight_ - visible : 0;
    if (scrolls) {
        vbar_->setGeometry(width() - fw - sbw, fw, sbw, visible);
        vbar_->setPageStep(visible);
        vbar_->setSingleStep(bxform::kRowHeight / 2);
    }
    // The content may have shrunk since the last scroll, and ensureLastVisible asks for more than
    // the maximum on purpose; both end in range here.
    scrollY_ = std::clamp(scrollY_, 0, maxScroll);
    {
        // Unblocked, setRange and setValue could emit valueChanged, whose handler calls place()
        // again.
        const QSignalBlocker block(vbar_);
        vbar_->setRange(0, maxScroll);
        vbar_->setValue(scrollY_);
    }
    for (std::size_t j = 0; j < items_.size() && j < rects_.size(); ++j)
        items_[j]->setGeometry(rects_[j].translated(0, -scrollY_));
    if (edit_) edit_->setGeometry(typing_.translated(0, -scrollY_));
}

void CMyListCtrl::ensureLastVisible() {
    scrollY_ = contentHeight_;
    place();
}

// For example, content position (60, 40) with a frame of 2 and a scroll of 20 gives (62, 22).
QRect CMyListCtrl::typingRect() const { return typing_.translated(frameWidth(), frameWidth() - scrollY_); }

// isHidden() tells whether the edit itself was hidden, so it counts as open even while its window
// is not on screen.
bool CMyListCtrl::editOpen() const { return edit_ && !edit_->isHidden(); }

void CMyListCtrl::BeginEdit() {
    if (!edit_) return;
    // Closing sets ending, so the flag has to be cleared after this call; otherwise the next focus
    // loss would not commit. Text left in the edit survives the reopening.
    closeEdit();
    edit_->ending = false;
    edit_->setGeometry(typing_.translated(0, -scrollY_));
    edit_->show();
    edit_->setFocus(Qt::OtherFocusReason);
}

void CMyListCtrl::closeEdit() {
    if (!editOpen()) return;
    // The box keeps the focus the typing box had, without reopening it.
    const bool hadFocus = edit_->hasFocus();
    edit_->ending = true;
    if (hadFocus && !hasFocus()) {
        // Taking the focus runs focusInEvent, which would otherwise open the edit again in the
        // middle of closing it.
        suppressBegin_ = true;
        setFocus(Qt::OtherFocusReason);
    }
    edit_->hide();
}

// Enter and a focus loss commit and leave the edit open, Tab commits and closes it, and Escape
// discards the text and closes it. EndEditIfOpen passes kClose, which closes after either outcome.
void CMyListCtrl::onEnded(bool commit, int bits) {
    using namespace dynedit;
    if (commit) {
        CommitEdit();
        if (bits & kMoveOn) closeEdit();
    } else {
        edit_->clear();
        closeEdit();
    }
    if (bits & kMoveOn) {
        // A Tab of the box's own moves the focus on as the window orders it.
        const bool back = bits & kBackward;
        // The key is posted, so it arrives after the current key event has finished. It goes to
        // the box, because the edit's event() would take it as another end of typing.
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                                                         back ? Qt::ShiftModifier : Qt::NoModifier));
    }
    if (editOpen() && (bits & kClose)) closeEdit();
}

// The text is taken and cleared before the callback runs, so a callback that leads back here finds
// nothing to commit twice. If the entries are 12, 34 and 56 and onEntry refuses 34, then 56 is not
// offered and nothing returns to the edit. Without a callback the text is dropped.
void CMyListCtrl::CommitEdit() {
    if (!edit_) return;
    const QString text = edit_->text();
    edit_->clear();
    if (!onEntry) return;
    for (const auto& e : bxform::splitTypedEntries(text.toStdU16String()))
        if (!onEntry(QString::fromStdU16String(e))) break;
}

void CMyListCtrl::EndEditIfOpen(bool commit) {
    if (!editOpen()) {
        // closeEdit hides the edit without clearing it, for instance after a click on an item, so
        // a closed edit may still hold text to commit.
        if (edit_ && commit && !edit_->text().isEmpty()) CommitEdit();
        return;
    }
    edit_->ending = true;
    onEnded(commit, dynedit::kClose);
}

int CMyListCtrl::hit(const QPoint& p) const {
    // Mouse positions are relative to the viewport and rects_ to the content: scrolled by 20, a
    // click at y 5 is tested at y 25.
    const QPoint content = p + QPoint(0, scrollY_);
    for (int j = 0; j < int(rects_.size()); ++j)
        if (rects_[j].contains(content)) return j;
    return -1;
}

bool CMyListCtrl::eventFilter(QObject* watched, QEvent* e) {
    if (watched != viewport_) return QFrame::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        const int i = hit(m->position().toPoint());
        // A press on empty space clears the selection, since hit() gives -1. The selection is
        // updated before contextMenuAt goes out, so a menu handler sees the item under the
        // pointer.
        setSelected(i);
        if (editable_ && i < 0 && m->button() == Qt::LeftButton) {
            BeginEdit();
        } else {
            closeEdit();
            if (!hasFocus()) {
                suppressBegin_ = true;
                setFocus(Qt::MouseFocusReason);
            }
        }
        if (m->button() == Qt::RightButton) emit contextMenuAt(m->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(e);
        const int i = hit(m->position().toPoint());
        if (i >= 0 && m->button() == Qt::LeftButton) emit itemActivated(i);
        return true;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        const bool inTyping = editable_ && typing_.translated(0, -scrollY_).contains(m->position().toPoint());
        if (inTyping)
            viewport_->setCursor(Qt::IBeamCursor);
        else
            viewport_->unsetCursor();
        return false;
    }
    case QEvent::Wheel: {
        if (!vbar_->isVisible()) return false;
        // The bar turns the wheel into a value change, and its handler moves the items.
        QCoreApplication::sendEvent(vbar_, e);
        return true;
    }
    default: return false;
    }
}

void CMyListCtrl::focusInEvent(QFocusEvent* e) {
    QFrame::focusInEvent(e);
    if (editable_ && !suppressBegin_) BeginEdit();
    // The suppression lasts for one focus gain; the next one opens the edit as usual.
    suppressBegin_ = false;
}

// Delete and Enter act on a selected item and otherwise go to QFrame. From no selection (-1),
// Right selects item 0 if there is one, while Left does nothing here.
void CMyListCtrl::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && selected_ >= 0) emit deletePressed();
    else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && selected_ >= 0) emit itemActivated(selected_);
    else if (e->key() == Qt::Key_Left && selected_ > 0) setSelected(selected_ - 1);
    else if (e->key() == Qt::Key_Right && selected_ + 1 < int(items_.size())) setSelected(selected_ + 1);
    else if (e->key() == Qt::Key_Menu) emit contextMenuAt(mapToGlobal(rect().center()));
    else QFrame::keyPressEvent(e);
}

void CMyListCtrl::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    layoutForWidth(width());
    place();
}

}  // namespace bxformui
