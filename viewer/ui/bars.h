// The main frame's tool bars and their boxes: the main bar with the zoom
// box, the palette, text, line-style and colour bars, and the further bar.
// Buttons and images come from the tool-bar resources of the viewer's
// resource module; every button and box runs its command through one
// handler (the frame's OnCommand).
#pragma once

#include <QComboBox>
#include <QFont>
#include <QStyledItemDelegate>
#include <QToolBar>

#include <array>
#include <functional>
#include <map>
#include <string>

class QMainWindow;

namespace ulvhlps::res {
struct resourcemodule;
}

namespace viewerui {

using CommandHandler = std::function<void(int command)>;
// A box's message: the number of the viewer text to show.
using MessageHandler = std::function<void(int textId)>;

// The zoom drop-down: percentages and the named view modes, typed values.
class CZoomBox : public QComboBox {
    Q_OBJECT
public:
    explicit CZoomBox(QWidget* parent = nullptr);
    // The fourteen items (texts 40..46 through `text`); the value -3.
    void Fill(const std::function<QString(int)>& text);
    void SetValue(int value);
    int GetValue() const;
    // Enter in the edit field, as typed (also what a test types).
    void enterTyped(const QString& text);

    MessageHandler onMessage;
    // A value to apply to the view (a list choice or an accepted entry).
    std::function<void(int value)> onApply;

private:
    int value_;
    std::array<std::u16string, 7> names_;
};

// The font-size drop-down of the text bar.
class CFontBox : public QComboBox {
    Q_OBJECT
public:
    explicit CFontBox(QWidget* parent = nullptr);
    void SetSize(int size);
    void ClearSize();
    int GetSize() const;
    void enterTyped(const QString& text);

    MessageHandler onMessage;
    std::function<void()> onChange;
};

// The line-width drop-down of the line-style bar: six lines 1 to 6 pixels
// thick carrying the widths 1, 3, 7, 11, 17, 25.
class CSLineBox : public QComboBox {
    Q_OBJECT
public:
    explicit CSLineBox(QWidget* parent = nullptr);
    // The item's position, -1 when no item carries the width.
    int SelectWidth(int width);
    int GetWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Draws one line-width item.
class LineItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The main tool bar, owning the zoom box.
class CMainBar : public QToolBar {
    Q_OBJECT
public:
    explicit CMainBar(const QString& title, QWidget* parent = nullptr);
    CZoomBox* zoomBox() const { return zoomBox_; }

private:
    CZoomBox* zoomBox_;
};

// All bars of the frame and their boxes.
class CFrameBars {
public:
    enum : int {
        kMainBar = 59392,
        kPaletteBar = 59402,
        kColourBar = 59403,
        kTextBar = 59404,
        kLineStyleBar = 59405,
        kFurtherBar = 59406,
    };
    // Creates the bars on the window from the module's tool bars 128, 167,
    // 175, 173, 177 and 179 (a missing one gives an empty bar), their
    // captions 200 and 202..206 through `text`. With `holdHidden` the
    // buttons and boxes of the bars that start hidden until a tool asks for
    // them (text, line style, colour, selection) are made only when first
    // asked for (bar, action) or at buildHeld: a start shows its window
    // without them. The bars themselves are in their places from the start.
    CFrameBars(QMainWindow& window, const ulvhlps::res::resourcemodule* module,
               const std::function<QString(int)>& text, CommandHandler handler, bool holdHidden = false);
    // Fills the bars held back; then calls the handler given to onHeldBuilt.
    void buildHeld() const;
    void onHeldBuilt(std::function<void()> built);
    bool held() const { return held_; }

    // Puts the page bar at the start of the palette's row.
    void insertPageBar(QMainWindow& window, QToolBar* pageBar) const;

    CMainBar* mainBar() const { return main_; }
    // A bar held back is filled first.
    QToolBar* bar(int id) const;
    CZoomBox* zoomBox() const { return main_->zoomBox(); }
    // Null while their bars are held back.
    QComboBox* fontNameBox() const { return fontName_; }
    CFontBox* fontSizeBox() const { return fontSize_; }
    CSLineBox* lineBox() const { return line_; }
    // The button of a command, null when no bar has it (bars held back are
    // made first).
    QAction* action(int command) const;
    // The buttons of the bars made so far.
    const std::map<int, QAction*>& actions() const { return actions_; }

private:
    // The buttons of tool-bar resource `resource`; a box takes the place
    // (a separator in the resource) of the button index it is keyed by.
    void fillBar(QToolBar* bar, int resource, const std::map<int, QWidget*>& boxes);
    // One of the bars under the main bar, made empty; its buttons and boxes.
    void makeBar(int id);
    void fillBar(int id);
    QString caption(int id, const char* fallback) const;

    const ulvhlps::res::resourcemodule* module_;
    CommandHandler handler_;
    QMainWindow* window_;
    std::function<QString(int)> text_;
    QFont font_;
    mutable bool held_ = false;
    std::function<void()> built_;
    CMainBar* main_ = nullptr;
    std::map<int, QToolBar*> bars_;
    std::map<int, QAction*> actions_;
    QComboBox* fontName_ = nullptr;
    CFontBox* fontSize_ = nullptr;
    CSLineBox* line_ = nullptr;
};

}  // namespace viewerui
