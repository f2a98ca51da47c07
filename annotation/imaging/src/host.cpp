// The default host (no views, no clipboard, questions take their default,
// messages are logged) and the installed one.
#include "vad32qq/host.h"

#include <unistd.h>

#include <cstdio>

namespace vad32qq {

namespace {

Host g_default;
Host* g_host = nullptr;

void log(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "vad32qq: %s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

Host::~Host() = default;

answer Host::ask(std::uint32_t, const std::string& text, const std::string& caption, buttons b, icon) {
    log(caption, text);
    return b == buttons::yesno ? answer::no : b == buttons::okcancel ? answer::cancel : answer::ok;
}

void Host::message(std::uint32_t, const std::string& text, const std::string& caption, icon) { log(caption, text); }

bool Host::iswindow(std::uint32_t) { return false; }
bool Host::client(std::uint32_t, clientrect&) { return false; }
std::uint32_t Host::windowdc(std::uint32_t) { return 0; }
void Host::releasedc(std::uint32_t, std::uint32_t) {}
void Host::post(std::uint32_t, std::uint32_t, std::uintptr_t, std::intptr_t) {}
bool Host::view(std::int16_t, viewstate&) { return false; }
void Host::setviewmode(std::int16_t, std::int16_t) {}
void Host::removeselectionbox(std::int16_t) {}
bool Host::setdropbox(std::int16_t, const std::vector<std::uint8_t>&) { return false; }
bool Host::clipboardblock(std::vector<std::uint8_t>&) { return false; }
void Host::emptyclipboard() {}
std::uint32_t Host::progressbegin(const std::string&, const std::string&) { return 0; }
void Host::progresspage(std::uint32_t, int) {}
bool Host::progresscancelled(std::uint32_t) { return false; }
void Host::progressend(std::uint32_t) {}

std::uint32_t instance() { return static_cast<std::uint32_t>(getpid()); }

void sethost(Host* host) { g_host = host; }
Host& host() { return g_host ? *g_host : g_default; }

}  // namespace vad32qq
