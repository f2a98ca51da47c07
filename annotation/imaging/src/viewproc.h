// The view window procedure without a display: what a view does with its
// window's messages (keys, characters, system keys, focus, size, scrolling,
// the thumbnail pick, the outline toggle, mouse and commands). The widget
// turns Qt events into these calls; tests call them directly.
#pragma once

#include <cstdint>

#include "viewmodel.h"
#include "viewscroll.h"

namespace vad32qq {

// Window message numbers as the engine takes them.
inline constexpr std::uint32_t WM_SETFOCUS_ = 0x0007, WM_KILLFOCUS_ = 0x0008, WM_KEYDOWN_ = 0x0100,
                               WM_CHAR_ = 0x0102, WM_SYSKEYDOWN_ = 0x0104, WM_SYSKEYUP_ = 0x0105,
                               WM_MOUSEMOVE_ = 0x0200, WM_LBUTTONDOWN_ = 0x0201, WM_LBUTTONUP_ = 0x0202,
                               WM_LBUTTONDBLCLK_ = 0x0203, WM_RBUTTONDOWN_ = 0x0204, WM_RBUTTONUP_ = 0x0205,
                               WM_RBUTTONDBLCLK_ = 0x0206;
inline constexpr std::uint32_t key_extended = 1u << 24;  // lParam bit of the extended keys
// Virtual keys the view routes.
inline constexpr std::uint32_t VK_END_ = 0x23, VK_HOME_ = 0x24, VK_LEFT_ = 0x25, VK_UP_ = 0x26, VK_RIGHT_ = 0x27,
                               VK_DOWN_ = 0x28, VK_INSERT_ = 0x2D, VK_DELETE_ = 0x2E;


// The scroll range of a bar (0..max) and the client extent without bars.
int clientw(const view& v);
int clienth(const view& v);
int scrollmax(const view& v, bool vertical);
// Decides which bars show for the current page and client size and
// clamps the scroll position into the range.
void fitbars(view& v);

void onsize(view& v, int width, int height);
void onscroll(view& v, bool vertical, int request, int thumb);
// `lparam` as the key message carries it (bit 24 extended); `shift` while
// a Shift key is held.
void onkeydown(view& v, std::uint32_t key, std::uint32_t lparam, bool shift);
void onchar(view& v, std::uint32_t character);
void onsyskey(view& v, std::uint32_t message, std::uint32_t key, std::uint32_t lparam);
void onfocus(view& v, bool gained, std::uint32_t other);
void onthumbpick(view& v, int page);
void ontoggleoutline(view& v);
std::intptr_t onmouse(view& v, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
void oncommand(view& v, std::uint32_t id);

// The outline guard around painting, resizing and scrolling.
class outlineguard {
public:
    explicit outlineguard(view& v);
    ~outlineguard();
    outlineguard(const outlineguard&) = delete;
    outlineguard& operator=(const outlineguard&) = delete;

private:
    view& v_;
    bool erased_ = false;
};

}  // namespace vad32qq
