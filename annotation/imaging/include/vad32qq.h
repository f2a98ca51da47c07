// libvad32qq: the annotated image layer between the viewer and the
// annotation engine (libvad32an). It names documents by image handles of the
// imaging kit (slots 0..29 of the kit's per-thread table), gives each an
// annotation session, finds the annotation file beside an image, opens
// cover-page templates (.cvr) and blank pages, saves and closes, forwards
// the viewer's selection, dirty-flag, z-order and grid calls to the session,
// burns annotations into fax files, and writes templates.
//
// Results are signed 16-bit: -1 on failure with a code for qq_GetLastError
// (the kit's value, read once): -1 a cover page's base image could not be
// had, -6 the base image cannot be opened, -20 no base image reference for
// page 0, -30 the session could not be made or memory ran out, -50 bad
// handle, -52 not an image of this layer, -53 no free handle, -54 no
// annotation file name to save to when closing; any other code is the
// annotation engine's, passed on.
//
// File names the caller hands in for rewriting are buffers of at least 256
// bytes; a rewritten name that would not fit is refused, never cut.
//
// Windows, device contexts and bitmaps are 32-bit ids (0 none). Questions,
// boxes, views, the clipboard and progress go through vad32qq/host.h.
#pragma once

#include <cstdint>

#define VAD32QQ_API extern "C" __attribute__((visibility("default")))

// The marker of images opened by this layer.
inline constexpr std::uint16_t QQ_ANNOTATED_MARKER = 300;
inline constexpr std::uint16_t QQ_MODE_PICK = 5;
inline constexpr std::uint32_t QQN_SELCOUNT = 0x040B;  // WM_USER + 11
inline constexpr int QQ_NAME_BUFFER = 256;

// ---- files ---------------------------------------------------------------------
// Opens an image, annotation file, cover-page template, blank-page spec
// ("&..."), or nothing (null or empty name: a no-file annotation). Mode 0
// asks before taking the ".ANO" beside an image and before a blank page in
// place of a template's missing base image; mode 1 takes neither twin nor
// asks; other modes take the twin without asking. A nonzero consent accepts
// a temporary copy of a file in use without asking. `name` is rewritten:
// the ".DCX" twin of a PCL name, the ".ANO" twin, "Blank File".
VAD32QQ_API std::int16_t qq_AnnOpenFile(std::uint32_t parent, char* name, std::int16_t consent, std::int16_t mode);
VAD32QQ_API std::int16_t qq_AnnOpenFileWithBaseImage(std::uint32_t parent, const char* annotation,
                                                     const char* baseimage, std::int16_t consent,
                                                     std::int16_t mode);
// A second handle on the same session showing `page`.
VAD32QQ_API std::int16_t qq_AnnOpenSharedFile(std::uint32_t parent, std::int16_t image, std::int16_t page);
VAD32QQ_API std::int16_t qq_AnnSaveImage(std::int16_t image, const char* annotation, std::uint16_t flags);
VAD32QQ_API std::int16_t qq_AnnSaveImageEx(std::int16_t image, const char* annotation, std::uint16_t flags,
                                           std::int16_t cleardirty);
// Closes a handle (saving first with `save`). Closing an image or blank
// page that has no annotation file returns 0.
VAD32QQ_API std::int16_t qq_AnnCloseFile(std::int16_t image, std::int16_t save);
VAD32QQ_API std::int16_t qq_AnnCanCloseFile(std::int16_t image, char* buffer);
VAD32QQ_API std::int16_t qq_IsTempFile(std::int16_t image);
VAD32QQ_API std::int16_t qq_AnnIsAnnotationFile(std::int16_t image);
VAD32QQ_API std::int16_t qq_AnnGetHandle(std::int16_t image);
VAD32QQ_API std::int16_t qq_AnnGetBasePage(std::int16_t image, char* buffer, std::int16_t size,
                                           std::int16_t* pageinfile);
// 0 nothing asked, 1 the clipboard was emptied, 2 the annotations stay.
VAD32QQ_API std::int16_t qq_FlushClipboard(void);
VAD32QQ_API std::int16_t qq_WasCoverpageOpened(std::int16_t image);

// ---- forwarders to the session (views are not checked; images are) ------------
VAD32QQ_API std::int16_t qq_AnnSelectRegion(std::int16_t view, const std::int32_t* rect);
VAD32QQ_API std::int16_t qq_AnnUnselectAll(std::int16_t view);
VAD32QQ_API std::int16_t qq_AnnNumSelected(std::int16_t view);
VAD32QQ_API std::int16_t qq_AnnIsViewDirty(std::int16_t image);
VAD32QQ_API std::int16_t qq_AnnIsViewPageDirty(std::int16_t image, std::uint16_t page);
VAD32QQ_API std::int16_t qq_AnnClearFileDirtyFlag(std::int16_t image);
VAD32QQ_API std::int16_t qq_AnnClearPageDirtyFlag(std::int16_t image, std::uint16_t page);
VAD32QQ_API std::int16_t qq_ViewTranslateRect(std::int16_t view, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                              std::int32_t y2, std::int32_t* out, std::int16_t direction);
VAD32QQ_API std::int16_t qq_AnnBringSelectedToFront(std::int16_t view);
VAD32QQ_API std::int16_t qq_AnnSendSelectedToBack(std::int16_t view);
VAD32QQ_API std::int16_t qq_AnnGetFileLinkType(std::int16_t image);
VAD32QQ_API std::int16_t qq_ViewAnnAlignSelected(std::int16_t view, std::int16_t code);
VAD32QQ_API std::int16_t qq_ViewAnnSnapToGrid(std::int16_t view, std::int32_t* x, std::int32_t* y);
VAD32QQ_API std::int16_t qq_ViewAnnSetSnapToGrid(std::int16_t view, std::int16_t step);
VAD32QQ_API std::int16_t qq_ViewAnnGetSnapToGrid(std::int16_t view);
// Keeps a copy of a drop_box_props block (its first i16 is its size).
VAD32QQ_API std::int16_t qq_ViewSetDropBoxProps(std::int16_t view, const void* block);
// Hands a view's geometry to its session; 0 for a view not in use.
VAD32QQ_API std::int16_t qqAnnUpdateEnv(std::int16_t view);

// ---- burning annotations in --------------------------------------------------
// Output types are the kit's fax writer's (0, 1, 2 one file; 3 one file a
// page, as is 10). Pages are zero-based; a last page beyond the end means
// the last page. Results: 0 done, 1 cancelled (the output deleted), 3 an
// output could not be opened, 4 stopped early (a page of more than two
// colours, a writer error): no output is left and the session stays dirty.
VAD32QQ_API std::int16_t qq_AnnMergeFileEx(std::int16_t image, const char* output, std::int16_t type,
                                           std::int16_t first, std::int16_t last, std::int16_t hdpi,
                                           std::int16_t vdpi, std::int16_t perpage, std::int16_t option1,
                                           std::int16_t option2, std::int16_t option3, std::int16_t option4);
// 204 x 98 with `standard`, else 204 x 196.
VAD32QQ_API std::int16_t qq_AnnMergeFile(std::int16_t image, const char* output, std::int16_t type,
                                         std::int16_t first, std::int16_t last, std::int16_t standard,
                                         std::int16_t perpage, std::int16_t option1, std::int16_t option2,
                                         std::int16_t option3, std::int16_t option4);
// A kit bitmap of the page with its annotations drawn in, 0 when the page
// has more than two colours.
VAD32QQ_API std::uint32_t qqAnnLoadMergedBitmap(std::int16_t image, std::int16_t page);
// Draws the session's objects of a page into a kit bitmap: 0 (also for a
// negative session), 1 when the drawing session could not be made.
VAD32QQ_API std::int16_t qqAnnDrawIntoBitmap(std::int16_t session, std::int16_t page, std::uint32_t bitmap,
                                             std::int16_t rotation);

// ---- cover-page templates ----------------------------------------------------
// 0, or -5 when the template cannot be written (the old file and the dirty
// flags are kept).
VAD32QQ_API std::int16_t qq_SaveAsCvr(std::int16_t image, const char* name);
VAD32QQ_API std::int16_t qqIsCoverPageFile(const char* name);
// Reads a template into a session that shows its base image: 0 or a
// negative code (-1, -2, -8, -9, -30).
VAD32QQ_API std::int16_t qqOpenCoverPage(std::int16_t session, std::uint32_t dc, const char* name,
                                         std::uint16_t unused, std::uint16_t* tempcopy);
// Reads the records from an open file (a platform file handle) positioned
// after the signature: 0 at the end, or the failing record's code.
VAD32QQ_API std::int16_t qqReadCoverPageRecords(void* file, std::int16_t session, std::uint32_t dc,
                                                std::int32_t basewidth);
