// The viewer's profile (HKCU "Software\Ulv\Brevonix Viewer\<section>"): the
// start-up preferences and the default properties of the six annotation
// tools, read once at start-up, handed to every view and taken back, and
// written at exit. Only values that changed in this session are written, so
// a library name or a bit order that a dialog or the export stored in the
// profile meanwhile survives the exit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "vad32an.h"

namespace viewer {

// The engine header declares the base record and the rectangle, circle and
// arrow records; the bitmap and note records the tools need are declared
// here with the same exchange layouts.
struct ViewerBmpRecord {
    std::uint16_t size;  // 364
    std::uint16_t sourceHeight;
    std::uint16_t sourceWidth;
    std::int16_t rotation;
    std::uint16_t fitMode;
    std::uint16_t temporary;
    char reference[256];
    std::uint32_t dwRop;
    std::uint8_t extra[80];
    std::uint8_t reserved[12];
};
static_assert(sizeof(ViewerBmpRecord) == 364);
static_assert(offsetof(ViewerBmpRecord, dwRop) == 268);

struct ViewerLogFont {
    std::int32_t height;  // the point size in tool defaults
    std::int32_t width;
    std::int32_t escapement;
    std::int32_t orientation;
    std::int32_t weight;
    std::uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    char faceName[32];  // ANSI, NUL-terminated
};
static_assert(sizeof(ViewerLogFont) == 60);

struct ViewerPostRecord {
    std::uint16_t size;  // 108 + text length
    std::uint16_t word0;
    std::uint16_t width;
    std::uint16_t borderWidth;
    std::uint16_t just;
    std::uint16_t reserved1;
    ViewerLogFont font;
    std::uint32_t textColour;  // RGB quads: blue, green, red, reserved
    std::uint32_t fillColour;
    std::uint32_t dwRop;
    std::int16_t rotation;
    std::uint16_t textLength;
    std::uint32_t kind;
    std::uint8_t reserved2[12];
};
static_assert(sizeof(ViewerPostRecord) == 104);
static_assert(offsetof(ViewerPostRecord, font) == 12 && offsetof(ViewerPostRecord, textColour) == 72 &&
              offsetof(ViewerPostRecord, kind) == 88);

// One pair of records per tool.
struct ToolDefaults {
    _ann_base_record_struct arrowBase;
    _ann_arow_record_struct arrow;
    _ann_base_record_struct bmpBase;
    ViewerBmpRecord bmp;
    _ann_base_record_struct hiliteBase;
    _ann_rect_record_struct hilite;
    _ann_base_record_struct rectBase;
    _ann_rect_record_struct rect;
    _ann_base_record_struct circleBase;
    _ann_circ_record_struct circle;
    _ann_base_record_struct noteBase;
    ViewerPostRecord note;
};
// The records of a first run (empty profile).
ToolDefaults firstRunToolDefaults();

// Colour words: bytes blue, green, red, reserved.
inline std::uint32_t rgbQuad(int red, int green, int blue) {
    return static_cast<std::uint32_t>(blue & 0xFF) | static_cast<std::uint32_t>(green & 0xFF) << 8 |
           static_cast<std::uint32_t>(red & 0xFF) << 16;
}

// What the views offer for the tool defaults (the imaging kit's view calls).
class IToolDefaultsView {
public:
    virtual ~IToolDefaultsView() = default;
    virtual void setArrowDefaults(const _ann_base_record_struct&, const _ann_arow_record_struct&) = 0;
    virtual void setBmpDefaults(const _ann_base_record_struct&, const ViewerBmpRecord&) = 0;
    virtual void setCircleDefaults(const _ann_base_record_struct&, const _ann_circ_record_struct&) = 0;
    virtual void setRectDefaults(const _ann_base_record_struct&, const _ann_rect_record_struct&) = 0;
    virtual void setHiliteDefaults(const _ann_base_record_struct&, const _ann_rect_record_struct&) = 0;
    virtual void setNoteDefaults(const _ann_base_record_struct&, const ViewerPostRecord&) = 0;
    virtual void getArrowDefaults(_ann_base_record_struct&, _ann_arow_record_struct&) = 0;
    virtual void getBmpDefaults(_ann_base_record_struct&, ViewerBmpRecord&) = 0;
    virtual void getCircleDefaults(_ann_base_record_struct&, _ann_circ_record_struct&) = 0;
    virtual void getRectDefaults(_ann_base_record_struct&, _ann_rect_record_struct&) = 0;
    virtual void getHiliteDefaults(_ann_base_record_struct&, _ann_rect_record_struct&) = 0;
    virtual void getNoteDefaults(_ann_base_record_struct&, ViewerPostRecord&) = 0;
};

// MAINWNDPOS: the main window's placement. Start-up reads bMax and the
// normal rectangle; the frame's close writes all seven values.
struct WindowPlacement {
    int maximized = 1;  // bMax
    int iconic = 0;     // bIconic
    int flags = 0;      // flags: 2 when a minimised window is to come back maximised
    int left = 0, top = 0, right = 0, bottom = 0;  // lNorm, tNorm, rNorm, bNorm
    bool operator==(const WindowPlacement&) const = default;
};

class CViewerSettings {
public:
    // Start-up preferences (what new views get).
    int scaleFactor = -3;
    int enhancement = 4;
    std::int16_t snapValue = 20;
    std::int16_t reverseBitOrder = 0;
    std::u16string stampLibrary;
    std::u16string notifyLibrary;
    std::u16string templateLibrary;
    std::u16string helpFile;
    std::int16_t toolBarMode = 0;
    WindowPlacement placement;
    ToolDefaults tools = firstRunToolDefaults();

    // Reads every value, a missing one taking its first-run default; the
    // placement defaults to the screen's size.
    void load(int screenWidth = 0, int screenHeight = 0);
    // Writes the values that differ from what load() read (all of them
    // when load() never ran). Returns how many were written.
    int save();
    // The frame's close: writes the placement values that differ from what
    // the profile holds (all of them when load() never ran); how many.
    int savePlacement(const WindowPlacement& now);

    // The view's tool defaults: nothing happens when the view or its image
    // index has bit 15 set (none).
    void PushToolDefaults(std::int16_t view, std::int16_t imageIndex, IToolDefaultsView& target) const;
    void PullToolDefaults(std::int16_t view, std::int16_t imageIndex, IToolDefaultsView& source);

    // The start-up enhancement and zoom commands of the main menu: a value
    // for the command, or none when it is not one of them.
    static std::optional<int> enhancementOfCommand(int command);
    static std::optional<int> zoomOfCommand(int command);
    // Runs such a command; false when it is not one of them.
    bool onCommand(int command);
    // The radio check of such a command.
    bool isChecked(int command) const;
    // The snap-grid dialog's OK (its value already range-checked).
    void setSnapValue(int value) { snapValue = static_cast<std::int16_t>(value); }
    // Sets the tool-bar mode; the previous one.
    int SetToolBarMode(int mode);

    struct Snapshot;

private:
    std::optional<std::string> loaded_;  // what load() read, in the save form
    // MAINWNDPOS as the profile holds it: bMax, bIconic, flags, tNorm, bNorm, lNorm, rNorm.
    std::array<std::optional<int>, 7> placementHeld_;
};

// Section PALETTEBARPOS: the palette bars' visibility, read when the main
// frame is made and written when it closes.
struct PaletteBarPos {
    int showTextBar = 0;
    int showColorBar = 0;
    int showLineStyleBar = 0;
    int visible = 1;  // the palette bar
};
PaletteBarPos readPaletteBarPos();
void writePaletteBarPos(const PaletteBarPos& pos);

}  // namespace viewer
