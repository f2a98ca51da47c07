// The thin Qt widget of a view (window class "QQ_IMGVIEW"): a back buffer
// holding the page and its annotations, two scroll bars, the band and the
// item outline drawn over it, and Qt events turned into the view window
// procedure's calls (viewproc.h).
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <cstdint>

#include "viewmodel.h"

class QScrollBar;

namespace vad32qq {

class ViewWidget : public QWidget {
public:
    ViewWidget(std::int16_t index, QWidget* parent);
    ~ViewWidget() override;

    std::int16_t index() const { return index_; }
    // The back buffer at the client area's size; it is made (white) when
    // first used after a size change, so that the sizes a view passes
    // through while its window is laid out cost no buffer each.
    QImage& backbuffer() {
        ensureback();
        return back_;
    }
    // Composes the page and the annotations into `area` of the back buffer.
    void compose(const QRect& area);
    // Marks an area to be composed again and repainted.
    void invalidate(const QRect& area);
    // Shows the back buffer (after the engine drew into it).
    void present() { update(); }
    // Bars and contents after the model changed.
    void syncbars();
    void scrolled();
    // The text caret of the note editor, drawn over the buffer.
    void setcaret(int width, int height) { caret_.setSize(QSize(std::max(width, 1), height)); update(); }
    void movecaret(int x, int y) { update(caret_); caret_.moveTo(x, y); update(caret_); }
    void showcaret(bool shown) { caretshown_ = shown; update(caret_); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    view* model();
    void composethumbs(view& v, const QRect& area);
    void mouse(std::uint32_t message, QMouseEvent* e);
    void bar(bool vertical, int action);
    void ensureback();

    std::int16_t index_;
    QImage back_;  // over store_'s pixels, which only it uses
    QImage store_;
    QSize backsize_{0, 0};  // what back_ is to be
    QRegion dirty_;
    QScrollBar* vbar_ = nullptr;
    QScrollBar* hbar_ = nullptr;
    bool syncing_ = false;
    QRect caret_;
    bool caretshown_ = false;
};

// A device context over the view's back buffer (0 without a widget) and its
// release, which shows what was drawn.
std::uint32_t viewDC(const view& v);
void releaseViewDC(const view& v, std::uint32_t dc);

// Posts a message to the widget of a window id as a queued ViewMessage;
// false when no widget lives under that id.
bool postToWindow(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
// Delivers a message to the widget of a window id at once (sent, not posted).
bool sendToWindow(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
// A window id for a view without a widget.
std::uint32_t newwindowid();

// True when a Qt application with widgets runs.
bool widgetsavailable();

}  // namespace vad32qq
