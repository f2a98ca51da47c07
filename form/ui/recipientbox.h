// The recipient box: items that flow like words (To, Cc, attachments),
// scrolling beyond four lines, and, for an editable box, a borderless
// typing box after the last item that takes only the characters of a
// number and hands each ";"-separated entry to the window.
//
// The typing box opens when the box gains the focus or on a click into
// empty space, and closes on Escape, Tab, a click on an item or a new
// opening; Enter and a focus loss commit what was typed and leave it open.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QStringList>
#include <functional>
#include <vector>

class QScrollBar;

namespace bxformui {

// Bits of an end of typing, as the typing box reports it to its box.
namespace dynedit {
inline constexpr int kFocusLost = 1;
inline constexpr int kMoveOn = 2;
inline constexpr int kByKey = 4;
inline constexpr int kClose = 8;
inline constexpr int kBackward = 16;  // moving on goes to the previous control (Shift+Tab)
}  // namespace dynedit

class CDynEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CDynEdit(QWidget* parent);
    bool typingAllowed = true;
    // Set once an end was reported, so that the focus loss that follows
    // reports none; cleared when the box opens again or typing goes on.
    bool ending = false;
signals:
    void ended(bool commit, int bits);
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;
};

// One item: an optional small icon and the text, underlined.
class CListItem : public QWidget {
    Q_OBJECT
public:
    CListItem(const QString& text, const QIcon& icon, QWidget* parent);
    QString text() const { return text_; }
    QIcon icon() const { return icon_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QString text_;
    QIcon icon_;
    bool selected_ = false;
};

class CMyListCtrl : public QFrame {
    Q_OBJECT
public:
    CMyListCtrl(bool editable, QWidget* parent);
    // Receives each typed entry; false stops the loop.
    std::function<bool(const QString&)> onEntry;

    void setItems(const QStringList& texts, const std::vector<QIcon>& icons = {});
    QStringList items() const { return texts_; }
    CListItem* item(int i) const { return i >= 0 && i < int(items_.size()) ? items_[i] : nullptr; }
    int selected() const { return selected_; }
    void setSelected(int i);
    // Lays the items out for the width; the height the box needs (at most
    // four lines; the rest scrolls).
    int layoutForWidth(int width);
    void BeginEdit();
    void CommitEdit();
    void EndEditIfOpen(bool commit);
    bool editOpen() const;
    CDynEdit* typingBox() const { return edit_; }
    // Where the typing box goes, in the box's coordinates.
    QRect typingRect() const;
    QScrollBar* scrollBar() const { return vbar_; }
    // Scrolls so that the last line shows.
    void ensureLastVisible();
signals:
    void itemActivated(int index);
    void deletePressed();
    void contextMenuAt(const QPoint& globalPos);
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
private:
    int hit(const QPoint& viewportPos) const;
    void onEnded(bool commit, int bits);
    void closeEdit();
    void place();
    bool editable_;
    bool suppressBegin_ = false;
    QStringList texts_;
    std::vector<CListItem*> items_;
    std::vector<QRect> rects_;  // items in content coordinates
    QRect typing_;              // content coordinates
    int contentHeight_ = 0;
    int scrollY_ = 0;
    QWidget* viewport_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    CDynEdit* edit_ = nullptr;
    int selected_ = -1;
};

}  // namespace bxformui
