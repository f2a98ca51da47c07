// The recipient box: items that flow like words (To, Cc, attachments) and,
// for an editable box, a borderless typing box after the last item that
// takes only the characters of a number and hands each ";"-separated entry
// to the window when Enter is pressed or the focus leaves.
#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;

namespace bxformui {

class CDynEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CDynEdit(QWidget* parent);
    bool typingAllowed = true;
signals:
    void ended(bool commit, bool moveOn);
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class CMyListCtrl : public QFrame {
    Q_OBJECT
public:
    CMyListCtrl(bool editable, QWidget* parent);
    // Receives each typed entry; false stops the loop.
    std::function<bool(const QString&)> onEntry;

    void setItems(const QStringList& texts);
    QStringList items() const { return texts_; }
    int selected() const { return selected_; }
    void setSelected(int i);
    // Lays the items out for the width; the height the box needs.
    int layoutForWidth(int width);
    void CommitEdit();
    void EndEditIfOpen(bool commit);
    CDynEdit* typingBox() const { return edit_; }
signals:
    void itemActivated(int index);
    void deletePressed();
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
private:
    int hit(const QPoint& p) const;
    bool editable_;
    QStringList texts_;
    std::vector<QLabel*> labels_;
    CDynEdit* edit_ = nullptr;
    int selected_ = -1;
};

}  // namespace bxformui
