// VAD32AN, the annotation engine: sessions over a displayed page, the
// annotation objects drawn on it and the calls the view layer drives them by.
//
// Sessions are slot indexes 0..9 (i16); objects, device contexts, windows and
// bitmaps are 32-bit handles, never pointers. Results are i16 codes: 0
// success, 3 failure, or the family's own codes. Records are the exchange
// layouts the file, the clipboard and the view rely on; their sizes are fixed.
#pragma once

#include <cstdint>

#define VAD32AN_API extern "C" __attribute__((visibility("default")))
// libvad32an.so exports the engine's 88 calls and an_LockBlock (vad32an.map);
// an_GetLastError, an_MarkPageDirty, an_TranslatePoints and an_GetProperties
// serve the engine's own modules and tests (the static archive) only.

using ann_handle = uint32_t;

// Object types (also tool types 2..9; 1 is select mode, 10 draw mode without a tool).
enum : uint16_t {
  ANN_TOOL_SELECT = 1,
  ANN_TYPE_RECT = 2,
  ANN_TYPE_POSTIT = 3,
  ANN_TYPE_CIRCLE = 4,
  ANN_TYPE_BITMAP = 5,
  ANN_TYPE_ARROW = 6,
  ANN_TYPE_HILITE = 7,
  ANN_TYPE_WHITEOUT = 9,
  ANN_TYPE_NONE = 10,
};

// Interaction states (`process`).
enum : uint16_t {
  ANN_PROCESS_IDLE = 0,
  ANN_PROCESS_CREATING = 1,
  ANN_PROCESS_MOVING = 2,
  ANN_PROCESS_PRESSED = 3,
  ANN_PROCESS_CREATED = 4,
  ANN_PROCESS_PROPERTIES = 5,
  ANN_PROCESS_TEXT_EDITING = 6,
  ANN_PROCESS_NOTE_PRESSED = 7,
};

// Raster operations carried in the records.
enum : uint32_t {
  ANN_SRCCOPY = 0x00CC0020,
  ANN_SRCPAINT = 0x00EE0086,
  ANN_SRCAND = 0x008800C6,
  ANN_SRCINVERT = 0x00660046,
};

#pragma pack(push, 2)
// View geometry a view hands to its session (38 bytes).
struct _ann_env_struct {
  uint32_t hWnd;     // view window, 0 when rendering onto a bitmap
  uint32_t hBitmap;  // target bitmap of a session without a window
  uint32_t reserved;
  uint16_t curPage;
  int16_t vScroll;
  int16_t hScroll;
  int16_t clientWidth;
  int16_t clientHeight;
  int16_t imageWidth;
  int16_t imageHeight;
  int16_t scaledWidth;
  int16_t scaledHeight;
  int16_t aspect;
  int16_t scale;
  int16_t resolution;
  int16_t rotation;
};
#pragma pack(pop)

// Template-field data carried unchanged by the engine (36 bytes).
struct ann_field_data {
  char name[32];
  uint16_t number;
  uint16_t kind;
};

// Common property record of every object (76 bytes).
struct _ann_base_record_struct {
  uint32_t hObject;
  uint16_t type;
  uint16_t page;
  int32_t left, top, right, bottom;
  uint32_t colour;  // RGB quad: bytes blue, green, red, reserved
  uint16_t opaque;
  uint16_t viewMode;
  ann_field_data field;
  uint32_t reserved[2];
};

// Rectangle, highlight and white-out record (32 bytes).
struct _ann_rect_record_struct {
  uint16_t size;  // 32
  uint16_t width;
  uint16_t filled;
  uint16_t reserved1;
  uint32_t fillColour;
  uint32_t dwRop;
  uint32_t reservedWord;
  uint8_t reserved2[12];
};

// Circle record (32 bytes), the same layout as the rectangle's.
struct _ann_circ_record_struct {
  uint16_t size;  // 32
  uint16_t width;
  uint16_t filled;
  uint16_t reserved1;
  uint32_t fillColour;
  uint32_t dwRop;
  uint32_t reservedWord;
  uint8_t reserved2[12];
};

// Arrow record (32 bytes).
struct _ann_arow_record_struct {
  uint16_t size;  // 32
  uint16_t type;  // head style
  uint16_t width;
  int16_t direction;
  int16_t srDirection;
  uint16_t reserved1;
  uint32_t dwRop;
  uint32_t reservedWord;
  uint8_t reserved2[12];
};

static_assert(sizeof(_ann_env_struct) == 38);
static_assert(sizeof(ann_field_data) == 36);
static_assert(sizeof(_ann_base_record_struct) == 76);
static_assert(sizeof(_ann_rect_record_struct) == 32);
static_assert(sizeof(_ann_circ_record_struct) == 32);
static_assert(sizeof(_ann_arow_record_struct) == 32);

// Sessions and geometry.
VAD32AN_API int16_t an_AnnotationInit(const _ann_env_struct* env);
VAD32AN_API int16_t an_AnnotationShutdown(int16_t session, uint32_t dc);
VAD32AN_API int16_t an_UpdateAnnotationEnv(int16_t session, uint32_t dc, const _ann_env_struct* env);
VAD32AN_API int32_t an_GetLastError(int16_t session);
VAD32AN_API int16_t an_MarkPageDirty(int16_t session, uint16_t page);
VAD32AN_API int16_t an_IsViewDirty(int16_t session);
VAD32AN_API int16_t an_IsPageDirty(int16_t session, uint16_t page);
VAD32AN_API int16_t an_ClearViewDirtyFlag(int16_t session);
VAD32AN_API int16_t an_ClearPageDirtyFlag(int16_t session, uint16_t page);

// Modes and selection.
VAD32AN_API int16_t an_EnterSelectMode(int16_t session, uint32_t dc);
VAD32AN_API int16_t an_EnterDrawMode(int16_t session, uint32_t dc, uint16_t toolType);
VAD32AN_API int16_t an_NumSelected(int16_t session);
VAD32AN_API int16_t an_SelectRegion(int16_t session, uint32_t dc, const int32_t* windowRect);
VAD32AN_API int16_t an_UnselectAll(int16_t session, uint32_t dc, uint32_t flag);
VAD32AN_API int16_t an_IsCursorOverAnything(int16_t session, int16_t x, int16_t y, uint32_t* object);
VAD32AN_API int16_t an_TranslateRect(int16_t session, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                     int32_t* rectOut, int16_t direction);
VAD32AN_API int16_t an_TranslatePoints(int16_t session, const int32_t* in, int32_t* out, int16_t count,
                                       int16_t direction);
VAD32AN_API int16_t an_SnapToGrid(int16_t session, int32_t* x, int32_t* y);
VAD32AN_API int16_t an_SetSnapToGrid(int16_t session, int16_t step);
VAD32AN_API int16_t an_GetSnapToGrid(int16_t session);

// Painting and object operations.
VAD32AN_API int16_t an_AnnotationInvalidate(int16_t session, uint32_t dc, const int32_t* clientRect,
                                            uint32_t clipRegion);
VAD32AN_API int16_t an_AnnotationBackground(int16_t session);
VAD32AN_API int16_t an_DeleteAnnotation(int16_t session, uint32_t dc, uint32_t object);
VAD32AN_API int16_t an_DeleteSelectedAnnotations(int16_t session, uint32_t dc);
VAD32AN_API int16_t an_BringToFront(int16_t session, uint32_t dc, uint32_t object);
VAD32AN_API int16_t an_SendToBack(int16_t session, uint32_t dc, uint32_t object);
VAD32AN_API int16_t an_BringSelectedToFront(int16_t session, uint32_t dc);
VAD32AN_API int16_t an_SendSelectedToBack(int16_t session, uint32_t dc);
VAD32AN_API int16_t an_AlignSelected(int16_t session, int16_t code, uint32_t dc);

// Iterators over the object list.
VAD32AN_API uint32_t an_GetFirstBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API uint32_t an_GetNextBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API uint32_t an_GetPrevBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API uint32_t an_GetLastBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API uint32_t an_GetIndexBase(int16_t session, uint32_t object, _ann_base_record_struct* base);

// Property blocks and the per-type calls of rectangles, circles and arrows.
VAD32AN_API uint32_t an_GetProperties(int16_t session, uint32_t object);
VAD32AN_API int16_t an_FreePropertyList(uint32_t block);
VAD32AN_API int16_t an_GetRectObj(int16_t session, uint32_t object, _ann_rect_record_struct* rec);
VAD32AN_API int16_t an_GetCircObj(int16_t session, uint32_t object, _ann_circ_record_struct* rec);
VAD32AN_API int16_t an_GetArowObj(int16_t session, uint32_t object, _ann_arow_record_struct* rec);
VAD32AN_API int16_t an_SetRectObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_rect_record_struct* rec);
VAD32AN_API int16_t an_SetCircObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_circ_record_struct* rec);
VAD32AN_API int16_t an_SetArowObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_arow_record_struct* rec);
VAD32AN_API uint32_t an_AddRectObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_rect_record_struct* rec);
VAD32AN_API uint32_t an_AddCircObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_circ_record_struct* rec);
VAD32AN_API uint32_t an_AddArowObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_arow_record_struct* rec);
VAD32AN_API int16_t an_SetRectDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_rect_record_struct* rec);
VAD32AN_API int16_t an_SetCircDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_circ_record_struct* rec);
VAD32AN_API int16_t an_SetArowDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_arow_record_struct* rec);
VAD32AN_API int16_t an_GetRectDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_rect_record_struct* rec);
VAD32AN_API int16_t an_GetCircDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_circ_record_struct* rec);
VAD32AN_API int16_t an_GetArowDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_arow_record_struct* rec);

// ---------------------------------------------------------------------------
// Notes, stamps, events, files, texts and the remaining export families.

// Font description carried in a note record (60 bytes, the exchange layout).
struct ann_logfont {
  int32_t lfHeight;  // in records: the point size (positive)
  int32_t lfWidth;
  int32_t lfEscapement;
  int32_t lfOrientation;
  int32_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[32];
};

// Post-it note record (104 bytes); the note text travels beside it.
struct _ann_post_record_struct {
  uint16_t size;  // 108 + text length
  uint16_t word0;
  uint16_t width;
  uint16_t Border_width;
  uint16_t Just;
  uint16_t reserved1;
  ann_logfont font;
  uint32_t textColour;
  uint32_t fillColour;
  uint32_t dwRop;
  int16_t rotation;
  uint16_t textLength;
  uint32_t noteKind;
  uint8_t reserved2[12];
};

// Bitmap (stamp) record (364 bytes). The reference names the image: "name",
// "name;page", "name;offset;length[;page]" or a blank page "&...".
struct _ann_bmp_record_struct {
  uint16_t size;  // 364
  uint16_t srcHeight;
  uint16_t srcWidth;
  int16_t rotation;  // view rotation when the stamp was placed
  uint16_t fitMode;  // 1 stretch, 2 fit width, 4 fit height, 8 fit whole; others: empty
  uint16_t tempImage;  // nonzero: the image is a temporary file of the stamp's own
  char reference[256];
  uint32_t dwRop;
  uint8_t extra[80];
  uint8_t reserved[12];
};

static_assert(sizeof(ann_logfont) == 60);
static_assert(sizeof(_ann_post_record_struct) == 104);
static_assert(sizeof(_ann_bmp_record_struct) == 364);

// Window messages the event handler takes, their key and button flags, and
// the notification it posts to the window argument.
enum : uint32_t {
  ANN_WM_SETFOCUS = 0x0007,
  ANN_WM_KILLFOCUS = 0x0008,
  ANN_WM_KEYDOWN = 0x0100,
  ANN_WM_CHAR = 0x0102,
  ANN_WM_MOUSEMOVE = 0x0200,
  ANN_WM_LBUTTONDOWN = 0x0201,
  ANN_WM_LBUTTONUP = 0x0202,
  ANN_WM_LBUTTONDBLCLK = 0x0203,
  ANN_WM_RBUTTONDOWN = 0x0204,
  ANN_WM_RBUTTONUP = 0x0205,
  ANN_MK_LBUTTON = 0x0001,
  ANN_MK_RBUTTON = 0x0002,
  ANN_MK_SHIFT = 0x0004,
  ANN_MK_CONTROL = 0x0008,
  // The key state comes with a key: WM_KEYDOWN's wParam carries MK_SHIFT in
  // its high word while a Shift key is held (the virtual key in the low word).
  ANN_KEY_SHIFT = ANN_MK_SHIFT << 16,
  QQM_THUMBPICK = 0x0784,
};

// Display modes (`ann_view_mode`).
enum : uint16_t { ANN_VIEW_NORMAL = 0, ANN_VIEW_HIDDEN = 1, ANN_VIEW_MONOCHROME = 2 };

// Events and the created-object protocol.
VAD32AN_API int16_t an_AnnotationHandleEvent(int16_t session, uint32_t dc, uint32_t window, uint32_t message,
                                             uint32_t wParam, uint32_t lParam);
VAD32AN_API uint32_t an_GetCreatedBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API int16_t an_SetCreatedAnnProperties(int16_t session, uint32_t dc, uint32_t object,
                                               const _ann_base_record_struct* base, const void* typeRecord,
                                               const char* text);
VAD32AN_API int16_t an_GetCurrentProcess(int16_t session);
VAD32AN_API int16_t an_SetThumbnailMode(int16_t session, int16_t flag);
VAD32AN_API int16_t an_ChangeAnnotationViewMode(int16_t session, uint32_t dc, uint16_t mode, uint16_t redraw);

// Selection iterators (originals; they share the base iterators' cursor).
VAD32AN_API uint32_t an_GetFirstSelectedBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API uint32_t an_GetNextSelectedBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API uint32_t an_GetPrevSelectedBase(int16_t session, _ann_base_record_struct* base);
VAD32AN_API uint32_t an_GetLastSelectedBase(int16_t session, _ann_base_record_struct* base);

// Save flags of an_AnnotationSave; a link flag wins over the embed flag of
// its kind; 0 means embed both when the file embeds its base images, else
// link both.
enum : uint16_t {
  ANO_SAVE_LINK_STAMPS = 0x01,
  ANO_SAVE_EMBED_STAMPS = 0x02,
  ANO_SAVE_LINK_BASE = 0x10,
  ANO_SAVE_EMBED_BASE = 0x20,
};

// The .ano file of a session. Codes: 0, -1 writable only by others / read
// only, -2 cannot open, -3 short or malformed record, -5 I/O, -7 no image,
// -8 no temporary copy, -9 unknown object or stamp version, -10 no file
// record or an object refused, -11 a page holds more than 65,535 objects
// (the save writes nothing), -20 base or stamp image missing, -21 image
// without pages, -22 temporary copy saved in place, -23 the target is one
// of the session's base or stamp images, -24 an object on a page the file
// does not have (neither saves anything), -30 memory, stubs.
// Blocks returned (file name, base page) are read with an_LockBlock and
// freed with an_FreePropertyList.
VAD32AN_API int16_t an_IsAnnotationFile(const char* fileName);
VAD32AN_API int16_t an_AnnotationOpen(int16_t session, uint32_t dc, const char* fileName, uint16_t options,
                                      uint16_t* tempFlag);
VAD32AN_API int16_t an_AnnotationSave(int16_t session, uint32_t dc, const char* fileName, uint16_t flags);
VAD32AN_API int16_t an_AnnotationClose(int16_t session);
VAD32AN_API uint32_t an_GetBasePage(int16_t session, int16_t page, uint16_t* basePageNumber);
VAD32AN_API int16_t an_SetBasePage(const char* reference, int16_t session, int16_t page);
VAD32AN_API int16_t an_PageCreate(int16_t session, int16_t page, int16_t count);
VAD32AN_API int16_t an_PageCopy(int16_t session, int16_t from, int16_t to, int16_t count);
VAD32AN_API int16_t an_PageMove(int16_t session, int16_t from, int16_t to, int16_t count);
VAD32AN_API int16_t an_PageDelete(int16_t session, int16_t page);
VAD32AN_API int16_t an_NumberOfPages(int16_t session);
VAD32AN_API uint32_t an_GetAnnotationFileName(int16_t session);
VAD32AN_API int16_t an_IsTempFile(int16_t session);
VAD32AN_API int16_t an_GetFileLinkType(int16_t session);

// Per-type calls of notes and stamps.
VAD32AN_API int16_t an_GetBmpObj(int16_t session, uint32_t object, _ann_bmp_record_struct* rec);
VAD32AN_API int16_t an_GetPostObj(int16_t session, uint32_t object, _ann_post_record_struct* rec);
VAD32AN_API int16_t an_GetPostStringProperty(int16_t session, uint32_t object, char* buffer, int16_t size);
VAD32AN_API int16_t an_SetBmpObj(int16_t session, uint32_t dc, uint32_t object,
                                 const _ann_base_record_struct* base, const _ann_bmp_record_struct* rec);
VAD32AN_API int16_t an_SetPostObj(int16_t session, uint32_t dc, uint32_t object,
                                  const _ann_base_record_struct* base, const _ann_post_record_struct* rec,
                                  const char* text);
VAD32AN_API uint32_t an_AddBmpObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                  const _ann_bmp_record_struct* rec);
VAD32AN_API uint32_t an_AddPostObj(int16_t session, uint32_t dc, const _ann_base_record_struct* base,
                                   const _ann_post_record_struct* rec, const char* text);
VAD32AN_API int16_t an_SetBmpDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                        const _ann_bmp_record_struct* rec);
VAD32AN_API int16_t an_SetPostDefaultObj(int16_t session, const _ann_base_record_struct* base,
                                         const _ann_post_record_struct* rec, const char* text);
VAD32AN_API int16_t an_GetBmpDefaultObj(int16_t session, _ann_base_record_struct* base,
                                        _ann_bmp_record_struct* rec);
VAD32AN_API int16_t an_GetPostDefaultObj(int16_t session, _ann_base_record_struct* base,
                                         _ann_post_record_struct* rec);
VAD32AN_API int16_t an_GetPostDefaultStringProperty(int16_t session, char* buffer, int16_t size);

// Note text and the clipboard (while a note's text is edited). Sizes count
// the text as the clipboard holds it, with CR LF line ends.
VAD32AN_API int32_t an_IsNoteTextSelected(int16_t session);
VAD32AN_API int32_t an_CopySelectedNoteText(int16_t session, uint32_t dc);
VAD32AN_API int32_t an_CutSelectedNoteText(int16_t session, uint32_t dc);
VAD32AN_API int16_t an_PasteNoteText(int16_t session, uint32_t dc);

// Module texts: 101 caption, 200 probe, 202-207 messages; -1 the built-in English.
VAD32AN_API int16_t an_SetLanguage(int16_t language);

// The bytes of a block the engine handed out (property block, file name,
// base page), null when the handle names none.
VAD32AN_API const uint8_t* an_LockBlock(uint32_t block);
