/*
 * Decides from the facts of a view which annotation commands are enabled or checked and what its
 * context menu offers, and converts field codes and pixel sizes. Nothing here keeps state: each
 * answer depends on the arguments alone, so the caller must pass fresh facts each time. The
 * command state and the menu both tie properties to a single selected annotation with
 * propertyTarget set.
 */
#include "viewer/annotrules.h"

namespace viewer {

std::optional<CommandState> viewCommandState(int command, const ViewFacts& f) {
    using namespace annotcmd;
    const bool on = !f.thumbnail;
    const bool selected = f.selectedCount > 0;
    switch (command) {
    case kPalette: return CommandState{on, f.paletteVisible};
    case kColourBar: return CommandState{on, f.colourBarVisible};
    case kTextBar: return CommandState{on, f.textBarVisible};
    case kLineStyleBar: return CommandState{on, f.lineStyleBarVisible};
    case kHand: return CommandState{on, f.viewMode == 3};
    case kClearSelection: return CommandState{on};
    case kCut: return CommandState{on && (f.noteTextSelected || selected)};
    case kCopy: return CommandState{(on && f.selectionBox) || f.noteTextSelected || selected};
    // While a note is edited only clipboard text counts; otherwise clipboardPasteable decides.
    case kPaste: return CommandState{on && (f.editingNote ? f.clipboardText : f.clipboardPasteable)};
    case kSelectAll: return CommandState{on && f.hasAnnotations};
    case kToFront:
    case kToBack: return CommandState{on && selected};
    // Unlike its neighbours this stays enabled while thumbnails show.
    case kSnapToGrid: return CommandState{true, f.snapStep > 0};
    // The third value makes the check a radio mark; displayMode can match just one of the three.
    case kDisplayNormal: return CommandState{on, f.displayMode == 0, true};
    case kDisplayHidden: return CommandState{on, f.displayMode == 1, true};
    case kDisplayMonochrome: return CommandState{on, f.displayMode == 2, true};
    case kProperties: return CommandState{on && f.selectedCount == 1 && f.propertyTarget};
    case kBoxZoomIn:
    case kBoxZoomOut:
    case kBoxSelectAll:
    case kBoxWhiteOut:
    case kBoxBlackOut: return CommandState{on && f.selectionBox};
    default: break;
    }
    // Aligning needs at least two selected annotations.
    if (command >= kAlignFirst && command <= kAlignLast) return CommandState{f.selectedCount > 1};
    return std::nullopt;
}

std::vector<MenuItem> contextMenuItems(const ViewFacts& f) {
    using namespace annotcmd;
    if (f.thumbnail) return {};
    if (f.selectedCount == 1) {
        std::vector<MenuItem> items = {{kCut, 65}, {kCopy, 66}};
        if (f.propertyTarget) {
            items.push_back({0, 0});
            items.push_back({kProperties, 68});
        }
        return items;
    }
    // Paste is offered alone, and only with nothing selected and no note being edited.
    if (f.selectedCount == 0 && !f.editingNote && f.clipboardPasteable) return {{kPaste, 67}};
    return {};
}

// Codes 3 and 7 share 'F', so the letter alone does not give the code back; any code not listed
// gives 'L'.
char fieldLetter(int code) {
    switch (code) {
    case 1: return 'C';
    case 2: return 'R';
    case 3:
    case 7: return 'F';
    case 4: return 'N';
    case 5: return 'W';
    case 6: return 'H';
    case 8: return 'S';
    default: return 'L';
    }
}

// The way back from fieldLetter: bitmapField settles whether 'F' is 7 or 3. 'L' and other unlisted
// letters give 0, as do 'H', 'N', 'S' and 'W' when it is not a bitmap field.
int fieldCodeOfLetter(char letter, bool bitmapField) {
    if (bitmapField) {
        switch (letter) {
        case 'C': return 1;
        case 'F': return 7;
        case 'H': return 6;
        case 'N': return 4;
        case 'R': return 2;
        case 'S': return 8;
        case 'W': return 5;
        default: return 0;
        }
    }
    switch (letter) {
    case 'C': return 1;
    case 'F': return 3;
    case 'R': return 2;
    default: return 0;
    }
}

// Rounds to a tenth of an inch: 1728 pixels at 204 dpi give 847, whose last digit 7 takes it up to
// 850, while 844 would become 840. With neither dpi above 0 the result is 0, which avoids a
// division by zero.
int hundredthsOfInch(int pixels, int dpi, int fallbackDpi) {
    if (dpi <= 0) dpi = fallbackDpi;
    if (dpi <= 0) return 0;
    // Widened first, since pixels x 100 can overflow an int.
    const long long v = static_cast<long long>(pixels) * 100 / dpi;
    const long long r = v % 10;
    return static_cast<int>(v - r + (r >= 5 ? 10 : 0));
}

}  // namespace viewer
