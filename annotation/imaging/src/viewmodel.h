// The view record: the display-free state of one view (0..29) of this
// process and the lookups every view call and window message start with.
// The widget of a view paints and scrolls from it; the tool code changes it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QImage>

namespace vad32qq {

inline constexpr int view_slots = 31;  // slot 30 is never taken
inline constexpr int view_count = 30;

// Rubber-band state.
enum class band : std::uint8_t { none = 0, dragging = 1, finished = 2 };

struct rect32 {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class ViewWidget;  // the thin Qt widget of a view (viewwidget.h)

struct view {
    bool inuse = false;
    std::int16_t index = -1;
    std::uint32_t window = 0;  // the view's own window id, 0 after it is destroyed
    std::uint32_t owner = 0;   // parent window: receives the notifications, 0 none
    std::int16_t image = -1;   // image handle shown, -1 none
    std::int16_t mode = 0;     // tool mode (QQ_MODE_*)
    std::int16_t option = 0;   // display option of qq_ViewSetIdx (0, 1, 2, 4)
    std::int16_t scale = 100;  // percent of the page's pixels as displayed
    std::int16_t hscroll = 0, vscroll = 0;
    std::int16_t clientwidth = 0, clientheight = 0;  // with the bars (+15 each shown)
    std::int16_t scaledwidth = 0, scaledheight = 0;  // the displayed page
    bool vbar = false, hbar = false;                 // scroll bars wanted
    bool vshown = false, hshown = false;             // scroll bars shown
    bool background = false;
    // Rubber band (the box rectangle stays readable after the band is removed).
    band bandstate = band::none;
    bool bandshown = false;
    rect32 box;
    // Library item placement.
    std::vector<std::uint8_t> dropbox;  // drop_box_props copy, empty none
    bool outline = false;               // item outline drawn
    bool placing = false;
    // Thumbnails (viewthumbs.h): the grid shows the pages of thumbimage.
    bool thumbnails = false;
    std::int16_t thumbimage = -1;
    std::vector<QImage> thumbs;    // one per page, null until first shown
    std::int16_t thumbpress = -1;  // the picture a left press was on
    bool afterpick = false;        // a click picked a page: its double click is dropped
    std::uint16_t annviewmode = 0;  // annotation display mode
    ViewWidget* widget = nullptr;
    QImage page;  // the image's current page as displayed (scaled, turned)
};

// The record of view slot `index` (0..30) when in use, null otherwise.
view* viewAt(std::int16_t index);
// The first view in use whose window is `window`, null when none.
view* viewOfWindow(std::uint32_t window);
// Every slot 0..29, in use or not.
std::array<view, view_slots>& views();

// Posts a notification to the view's owner (nothing without one).
void notify(const view& v, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
// Tells the owner the new scale (QQN_ZOOM) and returns once it applied it.
void sendzoom(const view& v, std::int32_t scale);

// The session of the view's image, negative when none.
std::int16_t sessionOf(const view& v);

// Hands a window message to the session of the view's image with a device
// context of the view window (released after the call); 3 when there is no
// session (nothing is called).
std::int16_t toEngine(const view& v, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);

// Where notifications go: the default posts a ViewMessage to the owner's
// widget (vad32qq/viewwindow.h); tests install their own sink.
using notifysink = void (*)(std::uint32_t owner, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
void setnotifysink(notifysink sink);

// The mouse tools and the commands at the view window (installed by the
// tool code; without one every mouse message goes to the engine and the
// mouse notifications are posted). Results are the window procedure's.
using mousehook = std::intptr_t (*)(view& v, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
using commandhook = void (*)(view& v, std::uint32_t id);
void setmousehook(mousehook hook);
void setcommandhook(commandhook hook);
mousehook currentmousehook();
commandhook currentcommandhook();

}  // namespace vad32qq
