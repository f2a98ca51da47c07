// The view's annotation commands without a display: their enabled and
// checked states from the facts of the view, the context menu's items, the
// field-code letters of placed template fields and the sizes the property
// dialogs show.
#pragma once

#include <optional>
#include <vector>

#include "viewer/palette.h"

namespace viewer {

namespace annotcmd {
inline constexpr int kPalette = 32794;
inline constexpr int kColourBar = 35342, kTextBar = 35343, kLineStyleBar = 35344;
inline constexpr int kHand = 35270;
inline constexpr int kClearSelection = 35268;
inline constexpr int kCut = 57635, kCopy = 57634, kPaste = 57637, kSelectAll = 57642;
inline constexpr int kToFront = 32252, kToBack = 32253;
inline constexpr int kAlignFirst = 35278, kAlignLast = 35283;
inline constexpr int kSnapToGrid = 34002;
inline constexpr int kDisplayNormal = 35263, kDisplayHidden = 35265, kDisplayMonochrome = 35266;
inline constexpr int kProperties = 35285;
inline constexpr int kBoxZoomIn = 35235, kBoxZoomOut = 35234, kBoxSelectAll = 35230, kBoxWhiteOut = 35231,
                     kBoxBlackOut = 35232;
}  // namespace annotcmd

// What the view knows when a command's state is asked.
struct ViewFacts {
    bool thumbnail = false;
    bool paletteVisible = false;
    bool colourBarVisible = false, textBarVisible = false, lineStyleBarVisible = false;
    int viewMode = 5;
    bool selectionBox = false;      // qq_ViewAnythingSelected(view, 0) >= 0
    bool noteTextSelected = false;
    int selectedCount = 0;
    bool hasAnnotations = false;
    bool editingNote = false;       // qq_ViewAnnGetCurrentProcess is 6
    bool clipboardText = false;
    bool clipboardPasteable = false;  // a picture, text or an annotation block
    int snapStep = 0;
    int displayMode = 0;
    bool propertyTarget = false;    // the one selected is a stamp or a template field
};
std::optional<CommandState> viewCommandState(int command, const ViewFacts& facts);

// The context menu's items (0: a separator) with their text numbers.
struct MenuItem {
    int command;
    int textId;
};
std::vector<MenuItem> contextMenuItems(const ViewFacts& facts);

// A placed template field's code as its letter, and back by the field's kind.
char fieldLetter(int code);
int fieldCodeOfLetter(char letter, bool bitmapField);

// Pixels at a resolution (0: the fall-back) in hundredths of an inch,
// rounded to the nearest multiple of 10.
int hundredthsOfInch(int pixels, int dpi, int fallbackDpi);

}  // namespace viewer
