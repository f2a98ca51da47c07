// The engine's shared model: the session table, the annotation object, the
// tool defaults, the dirty table and the internal operations on them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "handles.h"
#include "host.h"
#include "vad32an.h"

class QImage;

namespace vad32an {

struct BitmapRecord;  // stamp.h
struct NoteRecord;    // note.h

constexpr int kMaxSessions = 10;
constexpr int16_t kFail = 3;

// Flags of `selected`.
constexpr uint16_t OBJ_HITMASK = 0x01FF;
constexpr uint16_t OBJ_COPY = 0x0200;
constexpr uint16_t OBJ_CREATING = 0x0400;
constexpr uint16_t OBJ_MOVING = 0x0800;
constexpr uint16_t OBJ_EDITING = 0x1000;

// Last error codes.
constexpr uint32_t ERR_LOCK = 1;
constexpr uint32_t ERR_ALLOC = 2;
constexpr uint32_t ERR_STATE = 4;
constexpr uint32_t ERR_NOT_EDITING = 8;
constexpr uint32_t ERR_MISMATCH = 16;

// In-memory type record of the rectangle family, the circle and the arrow.
struct TypeRecord {
  uint16_t width = 0;
  uint16_t filled = 0;
  uint32_t fillColour = 0;
  uint32_t dwRop = 0;
  uint32_t reservedWord = 0;
  uint16_t headType = 0;  // arrow only
  int16_t direction = 0;
  int16_t srDirection = 0;
};

struct AnnObject {
  uint16_t objType = 0;
  uint16_t page = 0xFFFF;
  uint16_t selected = 0;
  uint8_t cacheValid = 0;
  uint8_t winRectValid = 0;
  WinRect rect;     // image pixels; client coordinates while creating or moving
  WinRect winRect;  // window coordinates grown by 10
  // Where the cached bitmaps lie in window coordinates: the object and mask
  // images (devObjects 1 and 2) and the saved background (3) cover only the
  // part of the window rectangle on the page (empty, right < left, off it).
  WinRect imagePart, backPart;
  uint32_t colour = 0;
  uint32_t devObjects[5] = {};
  uint32_t memDC = 0;
  uint16_t opaque = 0;
  uint16_t viewMode = 0;
  ann_field_data field = {};
  uint32_t next = 0;
  uint32_t nextSelected = 0;
  uint32_t original = 0;  // selection copy: the original's handle
  TypeRecord rec;
  std::shared_ptr<BitmapRecord> bmp;  // stamps: the in-memory bitmap record
  std::shared_ptr<NoteRecord> note;  // a note's own record (shared by value copies)
};

// A tool default: the base part and the type fields.
struct ToolDefault {
  _ann_base_record_struct base = {};
  TypeRecord rec;
};

enum Tool { TOOL_RECT = 0, TOOL_POST, TOOL_CIRC, TOOL_BMP, TOOL_AROW, TOOL_COUNT };

struct Session {
  uint16_t inUse = 0;
  uint16_t open = 0;
  uint32_t lastError = 0;
  uint32_t window = 0;
  uint32_t bitmap = 0;
  uint32_t reservedWord = 0;
  uint16_t toolType = 0;
  uint16_t thumbnail = 0;
  uint16_t process = 0;
  int16_t lastX = 0, lastY = 0;
  uint32_t current = 0;
  uint32_t list = 0;
  // View geometry, current page to rotation.
  uint16_t curPage = 0;
  int16_t vScroll = 0, hScroll = 0;
  int16_t clientWidth = 0, clientHeight = 0;
  int16_t imageWidth = 0, imageHeight = 0;
  int16_t scaledWidth = 0, scaledHeight = 0;
  int16_t aspect = 0, scale = 0, resolution = 0, rotation = 0;
  uint32_t cursor = 0;
  std::vector<uint16_t> dirty;  // empty: nothing dirty
  bool hasDirty = false;
  uint32_t templateField = 0;
  uint32_t backgroundRunning = 0;
  uint32_t backgroundPending = 0;
  uint32_t moveAnchor = 0;
  int16_t gridStep = 0;
  // Pages of the session's annotation file (set when a file is opened).
  int32_t filePages = 0;
  // While a file is read, its notes wait to grow until the pages they lie on
  // are known: each note that needs more room, with the height its text needs.
  bool reading = false;
  std::vector<std::pair<uint32_t, int16_t>> notesToGrow;
  int postitLogPixelsY = 0;
  ToolDefault defaults[TOOL_COUNT];
  std::shared_ptr<BitmapRecord> bmpDefault;  // stamp tool default; null: the factory one
  std::shared_ptr<NoteRecord> noteDefault;  // the note tool's record and text
  int16_t noteDefaultResolution = 0;         // the session's when its defaults were set
  uint32_t listTail = 0;  // the object that ended the list when last added (a hint, checked)
  // While a page is drawn a band at a time (vad32an_pagedraw.h): the target
  // is one bit a pixel, and what is drawn is cut to the client area (the band).
  bool oneBitTarget = false;
  bool bandDrawing = false;
};

// The process-wide tables.
HandleTable<AnnObject>& objects();
Session& sessionAt(int index);
// The valid session of an index, or null (index outside 0..9 or slot not open).
Session* validSession(int16_t index);
// The object a handle names, or null; stores last error 1 in the session when not.
AnnObject* lockObject(Session& s, uint32_t handle, const char* where, const char* what);
void trace(const char* where, const char* what);

// Model operations.
uint32_t createObject(Session& s);
void addToList(Session& s, uint32_t object, uint32_t& head);
void addToSelectedList(Session& s, uint32_t original, uint32_t copy);
void freeObject(uint32_t object);
void factoryDefaults(Session& s);
int16_t getBaseProperties(Session& s, uint32_t object, _ann_base_record_struct& out);
int16_t markPageDirty(Session& s, uint16_t page);
bool inSelectMode(const Session& s);
bool isRectFamily(uint16_t type);

// Per-type dispatch: 0 rectangle family, 1 note, 2 circle, 3 bitmap, 4 arrow, -1 none.
int typeFamily(uint16_t type);

// Drawing. `drawObject` is the core's one entry to the type draw routines;
// the observer (tests) sees every call that reaches a type routine.
struct DrawCall {
  int16_t session;
  uint32_t dc;
  uint32_t object;
  uint16_t mask;
  WinRect clip;
  uint32_t extra;
};
using DrawObserver = std::function<void(const DrawCall&)>;
void setDrawObserver(DrawObserver observer);
int16_t drawObject(int16_t sessionIndex, uint32_t dc, uint32_t object, uint16_t mask, WinRect area,
                   uint32_t extra);
// Before a paint: the note being edited, and after a template field came in
// every note and stamp, are laid out again; a note grows to its text.
void layoutForPaint(Session& s, int16_t idx, uint32_t dc, uint32_t clipRegion);

// Releases the selection (copies or the chain of originals), Part of the selection core.
void destroySelectedList(Session& s, int16_t index, uint32_t dc, uint32_t flag);
int16_t enterSelectMode(Session& s, int16_t index, uint32_t dc);
int16_t enterDrawMode(Session& s, int16_t index, uint32_t dc, uint16_t toolType);
void endTextEditing(Session& s);

// Geometry (coords.cpp).
int32_t windowToImageX(const Session& s, int32_t v);
int32_t windowToImageY(const Session& s, int32_t v);
int32_t imageToWindowX(const Session& s, int32_t v);
int32_t imageToWindowY(const Session& s, int32_t v);
void imageToWindowPoint(const Session& s, int32_t& x, int32_t& y);
void windowToImagePoint(const Session& s, int32_t& x, int32_t& y);
WinRect imageToWindowRect(const Session& s, const WinRect& r);  // grown by 10
WinRect windowToImageRect(const Session& s, const WinRect& r);
WinRect normalised(WinRect r);
WinRect visibleArea(const Session& s);
// The page in window coordinates (scale, aspect and rotation applied); empty
// while the session knows no image size.
WinRect pageWindowRect(const Session& s);
// The part of a window rectangle whose pixels an object's bitmaps hold: the
// rectangle cut to the page, its left and top kept on the 8-pixel grid of the
// rectangle's own corner (so that patterns and dithers keep their origin).
// Empty (right < left) when the rectangle lies off the page. Drawing work is
// bounded by the page however large or far off an object's rectangle is;
// while a page is drawn in bands, by the band (the client area).
WinRect drawnPart(const Session& s, const WinRect& window);
bool isEmpty(const WinRect& r);
bool rectsMeet(const WinRect& a, const WinRect& b);
WinRect intersection(const WinRect& a, const WinRect& b);
void snapPoint(const Session& s, int32_t* x, int32_t* y);
// The object's window rectangle: the cached one, or translated anew.
WinRect objectWindowRect(Session& s, AnnObject& o);

// Shapes (shapes.cpp): per-type hit and region tests.
uint16_t hitTestObject(Session& s, int32_t x, int32_t y, uint32_t object, int mode, bool several, bool mark);
bool regionTest(Session& s, uint32_t object, const WinRect& region);
uint16_t bodyCursor(uint16_t type);
void setArrowViewDirection(const Session& s, TypeRecord& r);
int16_t rotateDirection(int16_t direction, int rotation, bool inverse);
bool isWhite(uint32_t colour);
bool isBlack(uint32_t colour);

// Selection and drag (selection.cpp).
uint16_t checkIfSelected(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y, uint32_t head,
                         int mode, bool several, bool select, uint32_t* out);
uint16_t isSelected(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y, int mode);
int16_t moveSelected(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y);
int16_t finishMoveSelected(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y);
int16_t numSelected(const Session& s);
uint32_t makeCopy(Session& s, uint32_t original, uint16_t state);

// Object operations (objects.cpp).
// `fill` (optional) completes a type's own record before the object is first drawn.
using ObjectFiller = std::function<void(AnnObject&)>;
uint32_t addAnnotation(Session& s, int16_t index, uint32_t dc, const _ann_base_record_struct& base,
                       const TypeRecord& rec, const ObjectFiller& fill = {});
int16_t updateAnnotation(Session& s, int16_t index, uint32_t dc, uint32_t object,
                         const _ann_base_record_struct& base, const TypeRecord& rec,
                         const ObjectFiller& fill = {});
void paintArea(Session& s, int16_t index, uint32_t dc, const WinRect& area, uint16_t mode, uint32_t extra);

// Creation gestures of the rectangle family, the circle and the arrow
// (gestures.cpp). Start takes client coordinates and the new object, which
// the event handler has made the current object; continue and finish work
// on the session's current object. Results 0, or 3 on failure.
int16_t an_StartCreatingRectangle(int16_t session, int32_t x, int32_t y, uint32_t object);
int16_t an_ContinueCreatingRectangle(int16_t session, uint32_t dc, int32_t x, int32_t y);
int16_t an_FinishCreatingRectangle(int16_t session, uint32_t dc, int32_t x, int32_t y);
int16_t an_StartCreatingCircle(int16_t session, int32_t x, int32_t y, uint32_t object);
int16_t an_ContinueCreatingCircle(int16_t session, uint32_t dc, int32_t x, int32_t y);
int16_t an_FinishCreatingCircle(int16_t session, uint32_t dc, int32_t x, int32_t y);
int16_t an_StartCreatingArrow(int16_t session, int32_t x, int32_t y, uint32_t object);
int16_t an_ContinueCreatingArrow(int16_t session, uint32_t dc, int32_t x, int32_t y);
int16_t an_FinishCreatingArrow(int16_t session, uint32_t dc, int32_t x, int32_t y);
// The per-type creation steps by tool or object type (the type modules;
// gestures.cpp serves 2, 4, 6, 7 and 9, the note and stamp types add
// theirs): 0 done, 2 (finish) the new object awaits its properties, else
// failure; 3 for a type without steps.
int16_t startCreatingByType(int16_t session, uint16_t type, uint32_t dc, int32_t x, int32_t y, uint32_t object);
int16_t continueCreatingByType(int16_t session, uint16_t type, uint32_t dc, int32_t x, int32_t y);
int16_t finishCreatingByType(int16_t session, uint16_t type, uint32_t dc, int32_t x, int32_t y);

// Draw routines of the circle and the arrow (circledraw.cpp, arrowdraw.cpp),
// called through drawObject; flags 1 save, 2 erase, 4 render, 8 paint.
int16_t drawCircleObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip,
                         uint32_t extra);
int16_t drawArrowObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip,
                        uint32_t extra);

// The size of a page of the session in image pixels, unturned: the page of
// its document, else the environment's image when that shows the page.
// False when the session knows no such page.
bool notePageSize(const Session& s, uint16_t page, int32_t& width, int32_t& height);

// Growing a note to the height h its text needs (image pixels along the
// text's vertical), by the rotation r (0, 90, 180, 270), within the note's
// own page (notePageSize; a page the session does not know sets no limit):
// from the edge the text starts at, and back from the page's far edge when
// it reaches it. Renews the window rectangle and clears both cache bytes.
// False when nothing changed. The second form tests h against the extent
// along testRotation's vertical and grows along rotation's (a note's own
// rotation and the page's may differ).
bool growNote(Session& s, AnnObject& o, int32_t h, int rotation);

// The selection copy of an original in select mode (the copies head the
// current-object chain), 0 when it has none.
uint32_t copyOf(const Session& s, uint32_t original);
bool growNote(Session& s, AnnObject& o, int32_t h, int rotation, int testRotation);

// Turns a part of a bitmap by the page rotation into a rectangle of another
// bitmap (rectangles left, top, right, bottom inclusive); 0, or 3 (rotate.cpp).
int16_t RotateBmp(int16_t session, uint32_t dc, uint32_t source, const WinRect& sourceRect, uint32_t target,
                  const WinRect& targetRect, int rotation, uint32_t rop);

// Whether a stamp waits for its deferred image load; the stamp type installs
// the query and the layout it runs (an_AnnotationBackground's pass).
using DeferredQuery = bool (*)(const AnnObject& o);
void setDeferredStampQuery(DeferredQuery query);

// The iterators' report: the object's base record into `base` (when given),
// the iteration cursor set to it; the handle, or 0.
uint32_t reportBase(Session& s, uint32_t object, _ann_base_record_struct* base);

// Draw routines of the note and the stamp (their modules), as the other
// types' through drawObject: flags 1 save, 2 erase, 4 render, 8 paint; the
// clip rectangle in window coordinates; a note's render returns the height
// its text needs.
int16_t an_DrawPostIt(int16_t session, uint32_t dc, uint32_t object, uint16_t mask, const WinRect& clip,
                      uint32_t extra);
int16_t drawBitmapObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip);
// Whether a stamp's record marks its image as still to be loaded (the stamp
// module); the background pass lays the first such stamp out.
bool stampIsDeferred(Session& s, uint32_t object);
// The rotation word of a note's or stamp's record (their modules); false,
// leaving `rotation` alone, when the record cannot be read.
bool objectRotation(Session& s, uint32_t object, int& rotation);

// ---------------------------------------------------------------------------
// Event handling (events.cpp): the core steps of drawing an object with the
// mouse, around the per-type routines. Points are client coordinates.
int16_t startCreatingObject(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y);
int16_t continueCreatingObject(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y);
int16_t finishCreatingObject(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y);

// ---- Notes, stamps and the annotation file ----------------------------------
// The note type's create and get over whole exchanged records (the 104-byte
// note record, its text directly behind it, NUL-terminated): the annotation
// file reads and writes notes through these.
uint32_t addNoteRecord(Session& s, int16_t index, uint32_t dc, const _ann_base_record_struct& base,
                       const uint8_t* record, size_t size);
bool getNoteRecord(Session& s, uint32_t object, std::vector<uint8_t>& out);
// The session's note tool default as an exchanged record (its text behind it).
bool getNoteDefaultRecord(Session& s, std::vector<uint8_t>& out);
// The module texts (101, 200, 202-207) in the current language.
std::string moduleText(int id);
// The bitmap (stamp) type's routines (stamp.cpp, stamp_draw.cpp).
int16_t stampStartCreating(Session& s, int32_t x, int32_t y, uint32_t object);
int16_t stampContinueCreating(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y);
int16_t stampFinishCreating(Session& s, int16_t index, uint32_t dc, int32_t x, int32_t y);  // 2
uint16_t stampHitTest(Session& s, int32_t x, int32_t y, uint32_t object, int mode, bool several, bool mark);
int16_t drawBitmapObject(Session& s, AnnObject& o, uint32_t dc, uint16_t mask, const WinRect& clip);
uint32_t stampGetProperties(Session& s, uint32_t object);
int16_t stampUpdateProperties(Session& s, uint32_t object, const uint8_t* block);
int16_t stampCreate(Session& s, int16_t index, uint32_t dc, uint32_t object, const uint8_t* block);
// The background pass: whether a stamp still shows its white placeholder.
bool stampIsDeferred(const AnnObject& o);
bool stampIsDeferred(Session& s, uint32_t object);
// A stamp object going away: its temporary image file goes with it.
void stampReleased(const AnnObject& o);
// The stamp's draw routine as the dispatch calls it (clip in window coordinates).
int16_t an_DrawBitmap(int16_t session, uint32_t dc, uint32_t object, uint16_t flags, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, uint32_t extra);

// Ends a note's text editing in progress (the session's window DC is used).
void finishNoteEditing(Session& s);

}  // namespace vad32an
