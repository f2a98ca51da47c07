// The view table, the notification sink and the engine routing of views.
#include "viewmodel.h"

#include "engine.h"
#include "images.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/view.h"
#include "vad32qq/viewwindow.h"
#include "viewwidget.h"

namespace vad32qq {

namespace {

// Holds the views of the process in a fixed table, finds them by slot or by window id, and carries
// their traffic outward. Notifications go to the installed sink or, without one, to the owner's
// window; window messages go to the annotation session of the view's image. The mouse and command
// hooks are only stored here and handed back on request.
std::array<view, view_slots> g_views;
notifysink g_sink = nullptr;
mousehook g_mouse = nullptr;
commandhook g_command = nullptr;
enginetap g_tap = nullptr;

}  // namespace

std::array<view, view_slots>& views() { return g_views; }

// The range is that of the array, so 30 passes it and then depends on inuse like the others.
view* viewAt(std::int16_t index) {
    if (index < 0 || index >= view_slots) return nullptr;
    view& v = g_views[static_cast<std::size_t>(index)];
    return v.inuse ? &v : nullptr;
}

view* viewOfWindow(std::uint32_t window) {
    // Records of destroyed views hold window 0, so a search for 0 could hit one of them.
    if (!window) return nullptr;
    for (int i = 0; i < view_count; ++i)
        if (g_views[static_cast<std::size_t>(i)].inuse && g_views[static_cast<std::size_t>(i)].window == window)
            return &g_views[static_cast<std::size_t>(i)];
    return nullptr;
}

void setnotifysink(notifysink sink) { g_sink = sink; }
void setenginetap(enginetap tap) { g_tap = tap; }
void setmousehook(mousehook hook) { g_mouse = hook; }
void setcommandhook(commandhook hook) { g_command = hook; }
mousehook currentmousehook() { return g_mouse; }
commandhook currentcommandhook() { return g_command; }

void notify(const view& v, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    if (!v.owner) return;
    if (g_sink)
        g_sink(v.owner, message, wparam, lparam);
    else
        postToWindow(v.owner, message, wparam, lparam);
}

void sendzoom(const view& v, std::int32_t scale) {
    if (!v.owner) return;
    if (g_sink) {
        g_sink(v.owner, QQN_ZOOM, static_cast<std::uintptr_t>(v.index), scale);
        return;
    }
    sendToWindow(v.owner, QQN_ZOOM, static_cast<std::uintptr_t>(v.index), scale);
}

// An image without the annotated marker counts as having no session, whatever its session field
// holds.
std::int16_t sessionOf(const view& v) {
    const image* im = find(v.image);
    return im && im->marker == QQ_ANNOTATED_MARKER ? im->session : -1;
}

std::int16_t toEngine(const view& v, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam) {
    const std::int16_t s = sessionOf(v);
    // Checked before the tap, so the tap sees just the messages that reach the engine.
    if (s < 0) return 3;
    if (g_tap) g_tap(v.window, message, wparam, lparam);
    const std::uint32_t dc = viewDC(v);
    const std::int16_t r = an_AnnotationHandleEvent(s, dc, v.window, message, wparam, lparam);
    releaseViewDC(v, dc);
    return r;
}

}  // namespace vad32qq
