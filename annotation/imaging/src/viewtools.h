// The view's mouse tools, library item placement and the selection menu, as
// functions over a view's state: the view's event handling hands each mouse
// message, command and idle check to these, and the tools call back through
// `toolhost` for what only the kit, the widget or the engine can do. Nothing
// here needs a display, so every rule runs under test with a fake host.
//
// Coordinates: x, y are client coordinates; the box rectangle is in window
// coordinates (client plus the scroll position).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vad32an.h"

namespace vad32qq {
struct view;
}

namespace vad32qq::tools {

// ---- the hooks of the view window procedure -----------------------------------
// Installs the tools as the view's mouse and command hooks (viewmodel.h),
// over the kit's view calls and the view's widget.
void installviewtools();
// The view's items as the tools read them, and the tools' own items
// (box, outline and placing flags, drop box) written back.
struct toolview;
toolview load(const view& v);
void store(const toolview& t, view& v);

// Tool modes the tools look at.
enum : std::int16_t {
    mode_none = 0, mode_select = 1, mode_hand = 3, mode_pick = 5, mode_stamp = 8, mode_text = 9,
    mode_coverpg = 12, mode_size_nwse = 17, mode_size_nesw = 18, mode_size_ns = 19, mode_size_we = 20,
    mode_click = 21, mode_select_view = 22,
};
// Cursor numbers beyond the modes' own: the note tool's I-beam.
inline constexpr int cursor_ibeam = 13;

// Notifications posted to the owner, and the zoom request sent to it.
enum : std::uint32_t {
    n_mousemove = 0x406, n_lbuttondown = 0x407, n_lbuttonup = 0x408, n_rbuttondown = 0x409,
    n_rbuttonup = 0x40A, n_selcount = 0x40B, n_zoom = 0x6C3, n_annclick = 0x6EE, n_anndblclk = 0x6EF,
    m_toggleoutline = 0x720,
};

// Commands reaching the view (WM_COMMAND identifiers).
enum : int {
    cmd_template_first = 1524, cmd_template_last = 1623, cmd_template_new = 1624,
    cmd_zoom_in = 1724, cmd_zoom_out = 1725, cmd_copy = 1726, cmd_select_all = 1728,
    cmd_white_out = 1729, cmd_black_out = 1730,
};

struct rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool zero() const { return !left && !top && !right && !bottom; }
};

// What the tools read and change of one view. The view keeps it; `box`,
// `outline`, `placing` and `dropbox` belong to the tools and the kit's band.
struct toolview {
    std::int16_t index = -1;
    std::uint32_t window = 0;
    std::int16_t image = -1;    // -1 none
    std::int16_t session = -1;  // the image's annotation session, -1 none
    std::int16_t mode = 0;
    std::int32_t hscroll = 0, vscroll = 0;
    std::int32_t clientwidth = 0, clientheight = 0;
    std::int32_t scaledwidth = 0, scaledheight = 0;  // the page as shown
    std::uint16_t page = 0;
    std::uint16_t scale = 100, vscale = 100;  // vscale = scale x stretch / 100
    std::uint16_t rotation = 0;
    std::int16_t hdpi = 0, vdpi = 0;   // as the image reports them (0 unknown)
    std::int16_t vpercent = 100;       // the format module's vertical percentage
    rect box;                          // band or item outline
    bool outline = false;              // the item outline is drawn
    bool placing = false;              // a press fixed the outline
    std::vector<std::uint8_t> dropbox; // the library item's block, empty none
};

// Fills a view's image items (session, page, scales, rotation, resolutions)
// from the layer's image record of v.image; session -1 when it has none.
void imagestate(toolview& v);

// What the tools need of the kit, the widget and the engine. The engine
// calls default to the real engine; the view implements the rest.
class toolhost {
public:
    virtual ~toolhost();

    // Owner notifications (queued, in order) and the zoom request, which
    // returns once the owner applied the scale (v.scale updated by the view).
    virtual void post(const toolview& v, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
    virtual void zoom(toolview& v, int scale) = 0;

    // Window: focus, mouse capture, the class cursor (all views), the hand
    // cursor set directly, a device context.
    virtual void focus(const toolview& v) = 0;
    virtual void capture(const toolview& v, bool on) = 0;
    virtual void setcursor(const toolview& v, int cursor) = 0;
    virtual void handcursor(const toolview& v) = 0;
    virtual std::uint32_t dc(const toolview& v) = 0;
    virtual void releasedc(const toolview& v, std::uint32_t dc) = 0;

    // The kit's band (kept in v.box), its image copy, scrolling, the item
    // outline (XOR, toggles v.outline), the mode switch of every view.
    virtual void startband(toolview& v, int x, int y) = 0;
    virtual void updateband(toolview& v, int x, int y) = 0;
    virtual void finishband(toolview& v, int x, int y) = 0;
    virtual bool bandfinished(const toolview& v) = 0;
    virtual void removeband(toolview& v) = 0;
    virtual void copyband(toolview& v) = 0;
    virtual void setscroll(toolview& v, std::int32_t x, std::int32_t y) = 0;
    virtual void drawoutline(toolview& v) = 0;
    virtual void setmode(toolview& v, std::int16_t mode) = 0;
    // The selection menu at a client point: the chosen command, 0 none.
    virtual int popup(const toolview& v, const std::vector<int>& commands, int x, int y) = 0;

    // Layer calls over the view (selection, snapping, tool defaults).
    virtual void selectregion(toolview& v, const rect& r);
    virtual void unselectall(toolview& v);
    virtual void snap(toolview& v, std::int32_t& x, std::int32_t& y);
    virtual void hilitedefault(toolview& v, _ann_base_record_struct& base, _ann_rect_record_struct& rec) = 0;

    // Engine calls (default: libvad32an).
    virtual std::int16_t handleevent(const toolview& v, std::uint32_t dc, std::uint32_t message, std::uint32_t wparam,
                                     std::uint32_t lparam);
    virtual std::int16_t cursorover(const toolview& v, int x, int y, std::uint32_t* object);
    virtual void enterdrawmode(const toolview& v, std::uint32_t dc, std::uint16_t tool);
    virtual std::int16_t numselected(const toolview& v);
    virtual std::int16_t currentprocess(const toolview& v);
    virtual rect translate(const toolview& v, const rect& r, std::int16_t direction);
    virtual std::uint32_t addrect(const toolview& v, std::uint32_t dc, const _ann_base_record_struct& base,
                                  const _ann_rect_record_struct& rec);
    virtual std::uint32_t addbmp(const toolview& v, std::uint32_t dc, const _ann_base_record_struct& base,
                                 const _ann_bmp_record_struct& rec);
    virtual std::uint32_t addpost(const toolview& v, std::uint32_t dc, const _ann_base_record_struct& base,
                                  const _ann_post_record_struct& rec, const std::string& text);
    virtual void bmpdefault(const toolview& v, _ann_base_record_struct& base, _ann_bmp_record_struct& rec);
    virtual void postdefault(const toolview& v, _ann_base_record_struct& base, _ann_post_record_struct& rec);
};

// ---- mouse tools -------------------------------------------------------------
// A mouse message as the view received it: ANN_WM_* message, key and button
// flags (ANN_MK_*), client point.
struct mouseevent {
    std::uint32_t message = 0;
    std::uint32_t keys = 0;
    int x = 0, y = 0;
};

// Runs the common steps and the mode's tool step of one mouse message. A
// left press on a view without an image stops after focus and capture.
void mouse(toolhost& h, toolview& v, const mouseevent& e);

// A selection menu or viewer command 1724..1730 on the view's band.
void command(toolhost& h, toolview& v, int id);

// The commands the selection menu offers in a mode (3 or 6; none outside
// the two region-selection modes) and the text number of each command.
std::vector<int> menucommands(std::int16_t mode);
unsigned menutext(int id);

// Pure rules.
// The scroll step of a hand drag by d pixels: d + sign(d) x d x d / 200.
std::int32_t panstep(std::int32_t d);
// A new scroll position: scroll - step, within 0..extent - client.
std::int32_t panscroll(std::int32_t scroll, std::int32_t d, std::int32_t extent, std::int32_t client);
// The cursor the pick tool shows for the engine's cursor id under the pointer.
int hovercursor(std::int16_t cursorid);
// The note tool's cursor for the engine's cursor id (button up).
int notecursor(std::int16_t cursorid);
// The zoom factor of a band (in) or its inverse (out) in a client area.
double zoomfactor(const rect& band, std::int32_t clientwidth, std::int32_t clientheight, bool in);

// Narrow text cut to at most max bytes, never inside a character.
std::string cut(const std::string& s, std::size_t max);

// The module-wide last pointer position (one pair for all views).
struct point {
    int x = 0, y = 0;
};
point lastpointer();

// ---- library item placement --------------------------------------------------
// The size of a drop box block from its first word (read as signed 16-bit):
// 344 for a stamp, 816 for a template field, 0 for anything else (a block
// of another size would be read past its end).
std::size_t dropboxsize(const void* block);
// Keeps a copy of a drop box (its first word, read as signed 16-bit, is its
// size) and restarts the placement: box 0, outline and placing flags clear.
// False for a block whose size word is below 2 or unknown (neither a stamp's
// 344 nor a field's 816 bytes).
bool setdropbox(toolview& v, const void* block);

// The item's size in window pixels: the printed size (hundredths of an
// inch) at the image's scale and resolution (204 and 196 when unknown).
double itemwidth(const toolview& v, std::uint16_t width);
double itemheight(const toolview& v, std::uint16_t height);
// The box of an item whose top-left corner is at (left, top).
rect itembox(const toolview& v, std::int32_t left, std::int32_t top);
// A box moved onto a page of w x h pixels without changing its size.
rect keeponpage(const rect& box, std::int32_t pagewidth, std::int32_t pageheight);
// A note's justification for a template field's letter.
std::uint16_t justification(std::int16_t letter, bool bitmap);

// The placement tool steps (QQ_MODE_STAMP and QQ_MODE_COVERPG).
void placemove(toolhost& h, toolview& v, int x, int y, bool leftdown);
void placepress(toolhost& h, toolview& v, int x, int y);
void placerelease(toolhost& h, toolview& v);
// Whether the idle routine takes a view's outline away (QQM_TOGGLEOUTLINE):
// a stamp view with its outline drawn, without the capture, pointer outside.
bool idletoggle(const toolview& v, bool captured, bool pointerinside);

// ---- template field pick list -------------------------------------------------
struct pickentry {
    std::string name;
    std::string number;  // at most 10 characters
    char type = 'T';     // 'B' bitmap field, else text
};
// Splits a pick-list value "name,number,letter".
pickentry parsepick(const std::string& value);
// The number text as a decimal integer (blanks, a sign; stops at a non-digit).
int picknumber(const std::string& number);
// The value "Use and Save" writes (the name cut to 145 characters).
std::string pickvalue(const pickentry& e);

// Imgannot.ini: the user's own file, and the bare-name file of the Windows
// folder that is read while the user has none.
std::string pickfile();
std::string pickfallback();
// Entry i (0..99) of the list, an empty entry for a free or missing key.
pickentry readpick(int i);
// Writes the entry into the first free key Template0..Template99 of the
// user's file (a copy of the shared list at first), numbered one above the
// highest number in the list: the index written, -1 when every key is
// taken, -2 when the file cannot be written.
int savepick(const pickentry& e);

// The dialog that names a new field: 0 Cancel, 1 Use, 2 Use and Save; on 1
// and 2 the entry's name and type are set.
class fielddialog {
public:
    virtual ~fielddialog();
    virtual int run(const toolview& v, pickentry& e) = 0;
    // "Template entry table is full".
    virtual void full(const toolview& v) = 0;
};

// The working state of the pick list (module-wide).
pickentry& working();
// A template command 1524 + i or 1624.
void templatecommand(toolhost& h, fielddialog& d, toolview& v, int id);
// Places the working entry as a template field in the view's band.
void placefield(toolhost& h, toolview& v);

}  // namespace vad32qq::tools
