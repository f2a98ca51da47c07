// The annotated views of libvad32qq: child windows of the class
// "QQ_IMGVIEW" (views 0..29 per process; the calls accept 0..30 and slot 30
// is never in use) that show an image of this layer with its annotations,
// run the tool of the process-wide tool mode and report to their owner
// window with posted notifications (message, wParam, lParam).
//
// Every qq_View* call checks its view (0..30, in use) and returns -1 for a
// bad one unless said otherwise. Windows, device contexts and rectangles
// are ids and int32 arrays {left, top, right, bottom}.
#pragma once

#include <cstdint>

#include "vad32an.h"
#include "vad32qq.h"

// ---- tool modes ----------------------------------------------------------------
inline constexpr std::int16_t QQ_MODE_NONE = 0;
inline constexpr std::int16_t QQ_MODE_SELECT = 1;
inline constexpr std::int16_t QQ_MODE_MOVE = 2;
inline constexpr std::int16_t QQ_MODE_HAND = 3;
inline constexpr std::int16_t QQ_MODE_MAGNIFY = 4;
// QQ_MODE_PICK = 5 is in vad32qq.h.
inline constexpr std::int16_t QQ_MODE_CIRC_ARROW = 6;
inline constexpr std::int16_t QQ_MODE_HIGHLITE = 7;
inline constexpr std::int16_t QQ_MODE_STAMP = 8;
inline constexpr std::int16_t QQ_MODE_TEXT = 9;
inline constexpr std::int16_t QQ_MODE_PICK_QUIET = 10;
inline constexpr std::int16_t QQ_MODE_SLINE = 11;
inline constexpr std::int16_t QQ_MODE_COVERPG = 12;
inline constexpr std::int16_t QQ_MODE_TEXT_I = 13;
inline constexpr std::int16_t QQ_MODE_CIRC = 14;
inline constexpr std::int16_t QQ_MODE_RECT = 15;
inline constexpr std::int16_t QQ_MODE_WHITEOUT = 16;
inline constexpr std::int16_t QQ_MODE_SIZE_NWSE = 17;
inline constexpr std::int16_t QQ_MODE_SIZE_NESW = 18;
inline constexpr std::int16_t QQ_MODE_SIZE_NS = 19;
inline constexpr std::int16_t QQ_MODE_SIZE_WE = 20;
inline constexpr std::int16_t QQ_MODE_CLICK = 21;
inline constexpr std::int16_t QQ_MODE_SELECT_VIEW = 22;
inline constexpr int QQ_MODE_COUNT = 23;

// ---- notifications posted to the owner (wParam the view unless noted) ---------
inline constexpr std::uint32_t QQN_CHAR = 0x0402;         // lParam character
inline constexpr std::uint32_t QQN_KEYDOWN = 0x0403;      // lParam virtual key
inline constexpr std::uint32_t QQN_KILLFOCUS = 0x0404;    // lParam window getting the focus
inline constexpr std::uint32_t QQN_SETFOCUS = 0x0405;     // lParam window losing the focus
inline constexpr std::uint32_t QQN_MOUSEMOVE = 0x0406;    // lParam y << 16 | x
inline constexpr std::uint32_t QQN_LBUTTONDOWN = 0x0407;
inline constexpr std::uint32_t QQN_LBUTTONUP = 0x0408;
inline constexpr std::uint32_t QQN_RBUTTONDOWN = 0x0409;
inline constexpr std::uint32_t QQN_RBUTTONUP = 0x040A;
// QQN_SELCOUNT = 0x040B (lParam the number selected) is in vad32qq.h.
inline constexpr std::uint32_t QQN_ZOOM = 0x06C3;         // called directly, lParam scale in percent
inline constexpr std::uint32_t QQN_ANNCLICK = 0x06EE;     // lParam object
inline constexpr std::uint32_t QQN_ANNDBLCLK = 0x06EF;    // lParam object
inline constexpr std::uint32_t QQN_THUMBPAGE = 0x0785;    // wParam page (0-based), lParam 0

// ---- messages the view window understands --------------------------------------
inline constexpr std::uint32_t QQM_TOGGLEOUTLINE = 0x0720;  // wParam view
// QQM_THUMBPICK = 0x0784 (wParam page) is the engine's, in vad32an.h.

// ---- selection menu commands (WM_COMMAND identifiers at the view) ------------
inline constexpr std::uint32_t QQ_CMD_PICKLIST_FIRST = 1524;
inline constexpr std::uint32_t QQ_CMD_PICKLIST_LAST = 1624;
inline constexpr std::uint32_t QQ_CMD_ZOOM_IN = 1724;
inline constexpr std::uint32_t QQ_CMD_ZOOM_OUT = 1725;
inline constexpr std::uint32_t QQ_CMD_COPY = 1726;
inline constexpr std::uint32_t QQ_CMD_SELECT_ALL = 1728;
inline constexpr std::uint32_t QQ_CMD_LAST = 1730;

// ---- the kit's views --------------------------------------------------------------
// A child window of `parent` (a window id, 0 none) at x, y, w, h; the view
// 0..29, -1 when none is free or the window cannot be made.
VAD32QQ_API std::int16_t qq_ViewOpen(std::uint32_t parent, std::uint32_t instance, std::int32_t x, std::int32_t y,
                                     std::int32_t w, std::int32_t h, std::int32_t flags);
VAD32QQ_API std::int16_t qq_ViewClose(std::int16_t view);
// Shows the image: option 0 as it is (creation), 1 fit width, 2 fit the
// whole page, 4 the thumbnails.
VAD32QQ_API std::int16_t qq_ViewSetIdx(std::int16_t view, std::int16_t image, std::int16_t option);
VAD32QQ_API std::int16_t qq_ViewSetScrollBars(std::int16_t view, std::int16_t vertical, std::int16_t horizontal);
VAD32QQ_API std::int16_t qq_ViewSetPosition(std::int16_t view, std::uint32_t after, std::int32_t x, std::int32_t y,
                                            std::int32_t w, std::int32_t h, std::uint32_t flags);
// Repaints with the image's current page, scale and rotation; nonzero on failure.
VAD32QQ_API std::int16_t qq_ViewReload(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewGetIdx(std::int16_t view);
VAD32QQ_API std::uint32_t qq_ViewGetWindow(std::int16_t view);  // 0 for a bad view
VAD32QQ_API std::int16_t qq_ViewGetMode(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewGetScrollPos(std::int16_t view, std::int32_t* x, std::int32_t* y);
VAD32QQ_API std::int16_t qq_ViewSetScrollPos(std::int16_t view, std::int32_t x, std::int32_t y);
VAD32QQ_API std::int16_t qq_ViewSetBackground(std::int16_t view, std::int16_t flag);
// The view when its rubber band is finished (its box into `rect` when not
// null), -1 otherwise.
VAD32QQ_API std::int16_t qq_ViewAnythingSelected(std::int16_t view, std::int32_t* rect);
// Removes the band of the view (-1 every view); the box rectangle stays.
VAD32QQ_API std::int16_t qq_ViewRemoveSelectionBox(std::int16_t view);
// Sets the band to `rect` (finished), null clears it.
VAD32QQ_API std::int16_t qq_ViewSetSelection(std::int16_t view, const std::int32_t* rect);
// Copies the image inside the band (or `rect` when not null) as a picture.
VAD32QQ_API std::int16_t qq_ViewCopyToClipboard(std::int16_t view, const std::int32_t* rect);
VAD32QQ_API std::int16_t qq_ViewSetThumbnailMode(std::int16_t view, std::int16_t flag);
VAD32QQ_API std::int16_t qq_ViewGetThumbnailMode(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewGetThumbnailIdx(std::int16_t view);
// The idle routine: nonzero while background work remains.
VAD32QQ_API std::int16_t qq_ViewDoBackground(void);
VAD32QQ_API std::int16_t qq_ViewStartSelectionBox(std::int16_t view, std::int32_t x, std::int32_t y);
VAD32QQ_API std::int16_t qq_ViewUpdateSelectionBox(std::int16_t view, std::int32_t x, std::int32_t y);
VAD32QQ_API std::int16_t qq_ViewFinishSelectionBox(std::int16_t view, std::int32_t x, std::int32_t y,
                                                   std::int32_t* rect);
// XOR-draws the view's box rectangle (the item outline) and toggles its
// drawn flag.
VAD32QQ_API std::int16_t qq_DrawSelectionBox(std::int16_t view);
// Sets the view class cursor of a tool mode (0..22).
VAD32QQ_API std::int16_t qq_SetCustomCursor(std::uint32_t window, std::int16_t mode);
// Paints the update rectangle of the view (null: all of it).
VAD32QQ_API std::int16_t qq_ViewRepaintRgn(std::int16_t view, const std::int32_t* rect, std::uint32_t region);

// ---- tool modes and the rectangle-family defaults --------------------------------
// Sets the mode on every view; the named view's previous mode, -1 for a bad view.
VAD32QQ_API std::int16_t qq_ViewSetMode(std::int16_t view, std::int16_t mode);
VAD32QQ_API std::int16_t qq_ViewGetHiliteDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                           _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewSetHiliteDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                           const _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewGetRectDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                         _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewSetRectDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                         const _ann_rect_record_struct* rect);

// ---- view annotation operations (the session of the view's image) -------------
VAD32QQ_API std::uint32_t qq_ViewGetCreatedAnnProperties(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::int16_t qq_ViewSetCreatedAnnProperties(std::int16_t view, std::uint32_t object,
                                                        const _ann_base_record_struct* base, const void* type,
                                                        const char* text);
VAD32QQ_API std::int16_t qq_ViewGetPostItDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                           _ann_post_record_struct* post);
VAD32QQ_API std::int16_t qq_ViewGetPostItDefaultStringProperty(std::int16_t view, char* buffer, std::int16_t size);
VAD32QQ_API std::int16_t qq_ViewSetPostItDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                           const _ann_post_record_struct* post, const char* text);
VAD32QQ_API std::int16_t qq_ViewGetArowDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                         _ann_arow_record_struct* arow);
VAD32QQ_API std::int16_t qq_ViewSetArowDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                         const _ann_arow_record_struct* arow);
VAD32QQ_API std::int16_t qq_ViewGetBmpDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                        _ann_bmp_record_struct* bmp);
VAD32QQ_API std::int16_t qq_ViewSetBmpDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                        const _ann_bmp_record_struct* bmp);
VAD32QQ_API std::int16_t qq_ViewGetCircDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                         _ann_circ_record_struct* circ);
VAD32QQ_API std::int16_t qq_ViewSetCircDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                         const _ann_circ_record_struct* circ);
VAD32QQ_API std::uint32_t qq_ViewAnnGetFirstSelectedBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetNextSelectedBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetPrevSelectedBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetLastSelectedBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetFirstBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetLastBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetNextBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetPrevBase(std::int16_t view, _ann_base_record_struct* base);
VAD32QQ_API std::uint32_t qq_ViewAnnGetIndexBase(std::int16_t view, std::uint32_t object,
                                                 _ann_base_record_struct* base);
VAD32QQ_API std::int16_t qq_ViewAnnGetCurrentProcess(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewAnnGetArowObj(std::int16_t view, std::uint32_t object, _ann_arow_record_struct* arow);
VAD32QQ_API std::int16_t qq_ViewAnnGetPostObj(std::int16_t view, std::uint32_t object, _ann_post_record_struct* post);
VAD32QQ_API std::int16_t qq_ViewAnnGetPostStringProperty(std::int16_t view, std::uint32_t object, char* buffer,
                                                         std::int16_t size);
VAD32QQ_API std::int16_t qq_ViewAnnGetHiliteObj(std::int16_t view, std::uint32_t object, _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewAnnGetCircObj(std::int16_t view, std::uint32_t object, _ann_circ_record_struct* circ);
VAD32QQ_API std::int16_t qq_ViewAnnGetRectObj(std::int16_t view, std::uint32_t object, _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewAnnGetBmpObj(std::int16_t view, std::uint32_t object, _ann_bmp_record_struct* bmp);
VAD32QQ_API std::int16_t qq_ViewAnnSetArowObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_arow_record_struct* arow);
VAD32QQ_API std::int16_t qq_ViewAnnSetPostObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_post_record_struct* post, const char* text);
VAD32QQ_API std::int16_t qq_ViewAnnSetHiliteObj(std::int16_t view, std::uint32_t object,
                                                const _ann_base_record_struct* base,
                                                const _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewAnnSetCircObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_circ_record_struct* circ);
VAD32QQ_API std::int16_t qq_ViewAnnSetRectObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewAnnSetBmpObj(std::int16_t view, std::uint32_t object,
                                             const _ann_base_record_struct* base, const _ann_bmp_record_struct* bmp);
VAD32QQ_API std::int16_t qq_ViewAnnCopySelectedNoteText(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewAnnIsNoteTextSelected(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewAnnCutSelectedNoteText(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewAnnPasteNoteText(std::int16_t view);
VAD32QQ_API std::uint32_t qq_ViewAnnAddCircObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_circ_record_struct* circ);
VAD32QQ_API std::uint32_t qq_ViewAnnAddRectObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_rect_record_struct* rect);
VAD32QQ_API std::uint32_t qq_ViewAnnAddArowObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_arow_record_struct* arow);
VAD32QQ_API std::uint32_t qq_ViewAnnAddBmpObj(std::int16_t view, const _ann_base_record_struct* base,
                                              const _ann_bmp_record_struct* bmp);
VAD32QQ_API std::uint32_t qq_ViewAnnAddPostObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_post_record_struct* post, const char* text);
VAD32QQ_API std::uint32_t qq_ViewAnnAddHiliteObj(std::int16_t view, const _ann_base_record_struct* base,
                                                 const _ann_rect_record_struct* rect);
VAD32QQ_API std::int16_t qq_ViewAnnTranslateRect(std::int16_t view, std::int32_t left, std::int32_t top,
                                                 std::int32_t right, std::int32_t bottom, std::int32_t* out,
                                                 std::uint16_t towindow);
VAD32QQ_API std::int16_t qq_ViewAnnDeleteAnnotation(std::int16_t view, std::uint32_t object);
VAD32QQ_API std::int16_t qq_ViewAnnDeleteSelected(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewAnnChangeAnnotationViewMode(std::int16_t view, std::uint16_t mode,
                                                            std::uint16_t redraw);
VAD32QQ_API std::int16_t qq_ViewGetAnnotationViewMode(std::int16_t view);

// ---- the annotation clipboard ------------------------------------------------------
VAD32QQ_API std::int16_t qq_ViewCopyAnnotations(std::int16_t view);
VAD32QQ_API std::int16_t qq_ViewCutAnnotations(std::int16_t view);
VAD32QQ_API std::uint32_t qq_ViewAnnPaste(std::int16_t view);
