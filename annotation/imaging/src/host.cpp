// The default host (the process's own views, no clipboard, questions take
// their default, messages are logged) and the installed one.
#include "vad32qq/host.h"

#include "vad32qq/view.h"
#include "viewmodel.h"
#include "viewproc.h"
#include "viewwidget.h"

#include <unistd.h>

#include <cstdio>

namespace vad32qq {

namespace {

Host g_default;
// Not owned: null means g_default serves, otherwise the installed object must live as long as it
// is installed.
Host* g_host = nullptr;

void log(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "vad32qq: %s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

Host::~Host() = default;

// Nobody is there to answer, so the question is logged and the declining button is returned where
// there is one: no for yesno, cancel for okcancel, else ok.
answer Host::ask(std::uint32_t, const std::string& text, const std::string& caption, buttons b, icon) {
    log(caption, text);
    return b == buttons::yesno ? answer::no : b == buttons::okcancel ? answer::cancel : answer::ok;
}

void Host::message(std::uint32_t, const std::string& text, const std::string& caption, icon) { log(caption, text); }

bool Host::iswindow(std::uint32_t window) { return viewOfWindow(window) != nullptr; }

// On false, out is left alone, and qqAnnUpdateEnv falls back to a client of 1 by 1.
bool Host::client(std::uint32_t window, clientrect& out) {
    const vad32qq::view* v = viewOfWindow(window);
    if (!v) return false;
    out = clientrect{0, 0, clientw(*v), clienth(*v)};
    return true;
}

// 0 for a window that belongs to no view; drawing() then runs its call with 0 and releases
// nothing.
std::uint32_t Host::windowdc(std::uint32_t window) {
    const vad32qq::view* v = viewOfWindow(window);
    return v ? viewDC(*v) : 0;
}

void Host::releasedc(std::uint32_t window, std::uint32_t dc) {
    if (const vad32qq::view* v = viewOfWindow(window)) releaseViewDC(*v, dc);
}

// Posts go to the owner of the view whose window is named (a view's
// notifications), else to the widget of that window id.
void Host::post(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) {
    if (const vad32qq::view* v = viewOfWindow(window))
        notify(*v, message, wparam, lparam);
    else
        postToWindow(window, message, wparam, lparam);
}

// Copies the values, so a viewstate is a snapshot that does not follow later scrolling or scaling.
// On false, out keeps what it held, which ofview relies on for its defaults.
bool Host::view(std::int16_t index, viewstate& out) {
    const vad32qq::view* v = viewAt(index);
    if (!v) return false;
    out.image = v->image;
    out.window = v->window;
    out.vscroll = v->vscroll;
    out.hscroll = v->hscroll;
    out.scaledwidth = v->scaledwidth;
    out.scaledheight = v->scaledheight;
    return true;
}

void Host::setviewmode(std::int16_t view, std::int16_t mode) { qq_ViewSetMode(view, mode); }
void Host::removeselectionbox(std::int16_t view) { qq_ViewRemoveSelectionBox(view); }

bool Host::setdropbox(std::int16_t index, const std::vector<std::uint8_t>& block) {
    vad32qq::view* v = viewAt(index);
    if (!v) return false;
    v->dropbox = block;
    // The box, outline and placing state belong to the former block and are reset, so that a
    // placement under way does not carry over to the new one.
    v->box = rect32{};
    v->outline = false;
    v->placing = false;
    return true;
}

bool Host::clipboardblock(std::vector<std::uint8_t>&) { return false; }
void Host::emptyclipboard() {}
// 0 means no dialog. The merge asks about cancelling just for a nonzero id, so it runs to its end
// under this host; it still passes 0 to progresspage and progressend, which must accept it.
std::uint32_t Host::progressbegin(const std::string&, const std::string&) { return 0; }
void Host::progresspage(std::uint32_t, int) {}
bool Host::progresscancelled(std::uint32_t) { return false; }
void Host::progressend(std::uint32_t) {}

std::uint32_t instance() { return static_cast<std::uint32_t>(getpid()); }

// Null brings the default host back.
void sethost(Host* host) { g_host = host; }
Host& host() { return g_host ? *g_host : g_default; }

}  // namespace vad32qq
