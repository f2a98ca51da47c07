#include "recipientbox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>

#include "bxform/formtext.h"
#include "bxform/framelayout.h"

namespace bxformui {

CDynEdit::CDynEdit(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

void CDynEdit::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit ended(true, false); return;
    case Qt::Key_Escape: emit ended(false, true); return;
    case Qt::Key_Tab: emit ended(true, true); return;
    default: break;
    }
    if (e->matches(QKeySequence::Paste)) {
        if (typingAllowed) insert(QApplication::clipboard()->text());
        return;
    }
    const QString t = e->text();
    if (!t.isEmpty()) {
        for (QChar c : t)
            if (!bxform::isTypingChar(c.unicode())) return;
        if (!typingAllowed && t.at(0).unicode() >= 32) return;
    }
    QLineEdit::keyPressEvent(e);
}

void CDynEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    emit ended(true, false);
}

CMyListCtrl::CMyListCtrl(bool editable, QWidget* parent) : QFrame(parent), editable_(editable) {
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    if (editable_) {
        edit_ = new CDynEdit(this);
        setFocusProxy(edit_);
        connect(edit_, &CDynEdit::ended, this, [this](bool commit, bool moveOn) {
            if (commit)
                CommitEdit();
            else
                edit_->clear();
            if (moveOn) focusNextChild();
        });
    }
}

void CMyListCtrl::setItems(const QStringList& texts) {
    for (auto* l : labels_) delete l;
    labels_.clear();
    texts_ = texts;
    QFont f = font();
    f.setUnderline(true);
    for (const auto& t : texts_) {
        auto* l = new QLabel(t, this);
        l->setFont(f);
        l->setContentsMargins(2, 0, 2, 0);
        l->show();
        labels_.push_back(l);
    }
    if (selected_ >= texts_.size()) selected_ = int(texts_.size()) - 1;
    setSelected(selected_);
    layoutForWidth(width());
}

void CMyListCtrl::setSelected(int i) {
    selected_ = i;
    for (int j = 0; j < int(labels_.size()); ++j) {
        labels_[j]->setAutoFillBackground(j == i);
        labels_[j]->setBackgroundRole(j == i ? QPalette::Highlight : QPalette::Base);
        labels_[j]->setForegroundRole(j == i ? QPalette::HighlightedText : QPalette::Text);
    }
}

int CMyListCtrl::layoutForWidth(int width) {
    std::vector<bxform::Size> sizes;
    for (auto* l : labels_) sizes.push_back({l->sizeHint().width(), l->sizeHint().height()});
    const int client = width - 2 * frameWidth();
    auto r = bxform::flowItems(sizes, client, bxform::kRowHeight, bxform::kBoxGapH, bxform::kBoxGapV,
                               bxform::kBoxLines, bxform::BoxMetrics{});
    const int fw = frameWidth();
    for (std::size_t j = 0; j < labels_.size(); ++j) {
        const auto& it = r.items[j];
        labels_[j]->setGeometry(fw + it.left, fw + it.top, it.width(), it.height());
    }
    if (edit_) edit_->setGeometry(fw + r.typing.left, fw + r.typing.top, r.typing.width(), r.typing.height() - 2);
    return std::max(r.height, bxform::kRowHeight);
}

void CMyListCtrl::CommitEdit() {
    if (!edit_) return;
    const QString text = edit_->text();
    edit_->clear();
    if (!onEntry) return;
    for (const auto& e : bxform::splitTypedEntries(text.toStdU16String()))
        if (!onEntry(QString::fromStdU16String(e))) break;
}

void CMyListCtrl::EndEditIfOpen(bool commit) {
    if (!edit_) return;
    if (commit)
        CommitEdit();
    else
        edit_->clear();
}

int CMyListCtrl::hit(const QPoint& p) const {
    for (int j = 0; j < int(labels_.size()); ++j)
        if (labels_[j]->geometry().contains(p)) return j;
    return -1;
}

void CMyListCtrl::mousePressEvent(QMouseEvent* e) {
    int i = hit(e->position().toPoint());
    setSelected(i);
    if (i < 0 && edit_) edit_->setFocus();
    else setFocus();
}

void CMyListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    int i = hit(e->position().toPoint());
    if (i >= 0) emit itemActivated(i);
}

void CMyListCtrl::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && selected_ >= 0) emit deletePressed();
    else if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && selected_ >= 0) emit itemActivated(selected_);
    else QFrame::keyPressEvent(e);
}

void CMyListCtrl::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    layoutForWidth(width());
}

}  // namespace bxformui
