/*
 * Keeps the tool-bar mode, the view's mode and the palette bars in step by calls on the host.
 * toolBarMode_ is 0 with neither toggle on, 1 or 2 with the palette and 3 with the hand. The
 * toggles share view_.rememberedMode, which holds the mode the palette gives back when it is shown
 * again. Hiding or recolouring annotations goes through toggleHand, so display changes can also
 * move the tool-bar mode.
 */
#include "viewer/annotmodes.h"

#include "viewer/palette.h"

namespace viewer {

namespace {
constexpr int kModePick = 5;
constexpr int kModeHand = 3;
constexpr int kModeClick = 21;
constexpr int kModeSelectView = 22;
}  // namespace

void CAnnotationModes::paletteOfMode(int mode) {
    const int tool = paletteOfViewMode(mode);
    if (mode == kModePick || tool == palette::Select) {
        host_.setPaletteTool(palette::Select);
        // The old kind is cleared before the update, which then starts from the select tool with
        // no kind.
        host_.setSelectedKind(0);
        host_.selectionUpdate();
        return;
    }
    host_.setPaletteTool(tool);
}

void CAnnotationModes::initialTool() {
    switch (toolBarMode_) {
    case 2:
        host_.setViewMode(kModePick);
        host_.showPaletteBars(true);
        break;
    case 3:
        host_.setViewMode(kModeHand);
        host_.showPaletteBars(false);
        break;
    default:
        // Every start value but 2 and 3, 0 included, ends as 1.
        toolBarMode_ = 1;
        host_.setViewMode(kModePick);
        host_.showPaletteBars(true);
        break;
    }
}

void CAnnotationModes::togglePalette() {
    if (toolBarMode_ == 1 || toolBarMode_ == 2) {
        host_.showPaletteBars(false);
        // Read before the click mode is set, or that mode would be the one remembered.
        view_.rememberedMode = host_.viewMode();
        host_.setViewMode(kModeClick);
        toolBarMode_ = 0;
        return;
    }
    toolBarMode_ = 1;
    // Display mode 0 does not pass through toggleHand, so toolBarMode_ stays 1.
    if (view_.displayMode != 0) setDisplayMode(0);
    const int mode = view_.rememberedMode;
    host_.setViewMode(mode);
    // The circle-arrow mode has no palette row of its own: the circle tool.
    if (mode == 6 || mode == 14) host_.setPaletteTool(palette::Circle);
    else paletteOfMode(mode);
    host_.showPaletteBars(true);
}

void CAnnotationModes::toggleHand() {
    if (toolBarMode_ == 3) {
        // The remembered mode is left alone here, so a later togglePalette can still restore it.
        host_.setViewMode(kModeClick);
        toolBarMode_ = 0;
        return;
    }
    view_.rememberedMode = host_.viewMode();
    host_.showPaletteBars(false);
    host_.setViewMode(kModeHand);
    toolBarMode_ = 3;
}

void CAnnotationModes::setDisplayMode(int mode) {
    view_.displayMode = mode;
    host_.removeSelectionBox();
    if (mode == 1 || mode == 2) toggleHand();
    host_.changeDisplayMode(mode);
}

void CAnnotationModes::followView() {
    host_.changeDisplayMode(view_.displayMode);
    switch (toolBarMode_) {
    case 1:
        if (view_.displayMode != 0) {
            host_.showPaletteBars(false);
            toggleHand();
        } else {
            host_.showPaletteBars(true);
        }
        break;
    case 2: host_.setViewMode(kModeSelectView); break;
    case 3: host_.setViewMode(kModeHand); break;
    default: break;
    }
    // The mode is read back from the host because the switch above may have changed it.
    paletteOfMode(host_.viewMode());
    if (host_.paletteBarVisible()) host_.showPaletteBars(true);
}

}  // namespace viewer
