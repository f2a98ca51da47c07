// The tools hooked into the view window procedure: a host over the kit's
// view calls, the owner's notifications and the view's widget.
#include <QPoint>
#include <QWidget>

#include "selmenudlg.h"
#include "vad32qq/host.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewmodel.h"
#include "viewtools.h"

namespace vad32qq::tools {

namespace {

// Every kit call sees the tools' items first and hands its changes back.
class kithost : public toolhost {
public:
    explicit kithost(view& real) : real_(real) {}

    void post(const toolview&, std::uint32_t m, std::uintptr_t w, std::intptr_t l) override { notify(real_, m, w, l); }
    // Nothing is stored first here. The send returns once the owner has applied the scale, and v
    // is then replaced whole by the view's own values.
    void zoom(toolview& v, int scale) override {
        sendzoom(real_, scale);
        pull(v);
    }
    void focus(const toolview&) override {
        if (QWidget* w = widget()) w->setFocus(Qt::MouseFocusReason);
    }
    void capture(const toolview&, bool on) override {
        QWidget* w = widget();
        // Qt can grab the mouse only for a visible widget, so a hidden or missing one is passed
        // over.
        if (!w || !w->isVisible()) return;
        if (on)
            w->grabMouse();
        else if (QWidget::mouseGrabber() == w)
            w->releaseMouse();
    }
    void setcursor(const toolview&, int c) override {
        // A negative number leaves the present cursor as it is.
        if (c >= 0) qq_SetCustomCursor(real_.window, static_cast<std::int16_t>(c));
    }
    void handcursor(const toolview&) override { qq_SetCustomCursor(real_.window, mode_hand); }
    std::uint32_t dc(const toolview&) override { return host().windowdc(real_.window); }
    void releasedc(const toolview&, std::uint32_t dc) override { host().releasedc(real_.window, dc); }
    void startband(toolview& v, int x, int y) override { kit(v, [&] { qq_ViewStartSelectionBox(v.index, x, y); }); }
    void updateband(toolview& v, int x, int y) override { kit(v, [&] { qq_ViewUpdateSelectionBox(v.index, x, y); }); }
    void finishband(toolview& v, int x, int y) override {
        kit(v, [&] { qq_ViewFinishSelectionBox(v.index, x, y, nullptr); });
    }
    // v is const and is not stored here, so the answer is about the band as the view last had it;
    // -1 means nothing is selected.
    bool bandfinished(const toolview& v) override { return qq_ViewAnythingSelected(v.index, nullptr) != -1; }
    void removeband(toolview& v) override { kit(v, [&] { qq_ViewRemoveSelectionBox(v.index); }); }
    void copyband(toolview& v) override { kit(v, [&] { qq_ViewCopyToClipboard(v.index, nullptr); }); }
    void setscroll(toolview& v, std::int32_t x, std::int32_t y) override {
        kit(v, [&] { qq_ViewSetScrollPos(v.index, x, y); });
    }
    void drawoutline(toolview& v) override { kit(v, [&] { qq_DrawSelectionBox(v.index); }); }
    void setmode(toolview& v, std::int16_t m) override { kit(v, [&] { qq_ViewSetMode(v.index, m); }); }
    int popup(const toolview&, const std::vector<int>& commands, int x, int y) override {
        return showselectionmenu(widget(), commands, QPoint(x, y));
    }
    // The qualified name runs the base class's selection, where a plain call would enter this
    // override again without end.
    void selectregion(toolview& v, const rect& r) override { kit(v, [&] { toolhost::selectregion(v, r); }); }
    void hilitedefault(toolview& v, _ann_base_record_struct& base, _ann_rect_record_struct& rec) override {
        qq_ViewGetHiliteDefaultProperties(v.index, &base, &rec);
    }

private:
    QWidget* widget() const { return windowwidget(real_.window); }
    void pull(toolview& v) { v = load(real_); }
    // The kit call finds the view by index and works on the real one, so the tools' box and flags
    // must be stored before it. The reload afterwards is just as needed: with a stale v, the store
    // at the end of the hook would overwrite what the kit has just changed.
    template <typename F>
    void kit(toolview& v, F call) {
        store(v, real_);
        call();
        pull(v);
    }
    view& real_;
};

std::intptr_t onmouse(view& real, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    kithost h(real);
    toolview v = load(real);
    // Both halves of lparam are signed 16-bit, since a captured pointer can be left of or above
    // the client area. For example 0xFFFB000A gives x 10 and y -5.
    const mouseevent e{message, wparam & 0xFFFF, static_cast<std::int16_t>(lparam & 0xFFFF),
                       static_cast<std::int16_t>(lparam >> 16)};
    mouse(h, v, e);
    // Writes back what the tools changed in v outside a kit call.
    store(v, real);
    return 0;
}

void oncommand(view& real, std::uint32_t id) {
    kithost h(real);
    toolview v = load(real);
    const int n = static_cast<int>(id);
    // The range takes in 1624, the new-field command, as well as the list entries from 1524. Only
    // these commands need the naming dialog, so it is built on this path alone.
    if (n >= cmd_template_first && n <= cmd_template_new) {
        templatedialog d(windowwidget(real.window));
        templatecommand(h, d, v, n);
    } else {
        command(h, v, n);
    }
    store(v, real);
}

}  // namespace

toolview load(const view& real) {
    toolview v;
    v.index = real.index;
    v.window = real.window;
    v.image = real.image;
    v.mode = real.mode;
    v.hscroll = real.hscroll, v.vscroll = real.vscroll;
    v.clientwidth = real.clientwidth, v.clientheight = real.clientheight;
    v.scaledwidth = real.scaledwidth, v.scaledheight = real.scaledheight;
    v.box = {real.box.left, real.box.top, real.box.right, real.box.bottom};
    v.outline = real.outline;
    v.placing = real.placing;
    v.dropbox = real.dropbox;
    // Must follow the copy of the image number, which it looks up. Without an image record it sets
    // the session to -1 and leaves scale, resolution and page at the defaults of toolview.
    imagestate(v);
    return v;
}

// Only these four items travel back. Mode, scroll and sizes in v are a snapshot, so a tool changes
// them through the host and not by assigning to v.
void store(const toolview& v, view& real) {
    real.box = {v.box.left, v.box.top, v.box.right, v.box.bottom};
    real.outline = v.outline;
    real.placing = v.placing;
    real.dropbox = v.dropbox;
}

void installviewtools() {
    setmousehook(&onmouse);
    setcommandhook(&oncommand);
}

}  // namespace vad32qq::tools

namespace {
// The tools are part of every view of this library from load time on.
[[maybe_unused]] const bool installed = (vad32qq::tools::installviewtools(), true);
}  // namespace
