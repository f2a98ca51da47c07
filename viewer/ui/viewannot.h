// The view's annotation commands: the annotation palette and the hand tool
// on and off, the edit commands, z-order, alignment, snap to grid, the
// annotation display modes, the selection box commands and the context
// menu; the palette follows the view's tool mode and its selection.
#pragma once

#include <optional>

#include "viewer/palette.h"

namespace viewer {
class CImgviewApp;
}

namespace viewerui {

class CFramePalette;
class CImgviewView;

// Gives a new view its annotation commands (the palette is the frame's) and
// sets its initial tool.
void attachAnnotations(CImgviewView& view, CFramePalette& palette, viewer::CImgviewApp* app);
// An annotation command of the view; false when it is not one of them.
bool annotationCommand(CImgviewView& view, int command);
std::optional<viewer::CommandState> annotationCommandState(CImgviewView& view, int command);
// The view became active: the palette follows it.
void annotationsActivated(CImgviewView& view);

}  // namespace viewerui
