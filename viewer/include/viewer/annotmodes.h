// The tool-bar mode the application keeps (0 annotations off, 1 palette on,
// 2 as stored by an older profile, 3 hand tool) and each view's remembered
// tool mode and annotation display mode, without a display: the palette
// on/off and hand tool commands, the display modes, the initial tool and the
// palette following an activated view.
#pragma once

namespace viewer {

// What the rules ask of the view and the frame.
class IAnnotationHost {
public:
    virtual ~IAnnotationHost() = default;
    virtual int viewMode() = 0;
    virtual void setViewMode(int mode) = 0;
    virtual void showPaletteBars(bool show) = 0;
    virtual bool paletteBarVisible() = 0;
    // The frame's palette: a tool other than 1 clears the selected kind.
    virtual void setPaletteTool(int tool) = 0;
    virtual void setSelectedKind(int kind) = 0;
    // The selection update (as after QQN_SELCOUNT) with the current count.
    virtual void selectionUpdate() = 0;
    virtual void removeSelectionBox() = 0;
    virtual void changeDisplayMode(int mode) = 0;  // the engine's display mode
};

struct ViewAnnotationState {
    int rememberedMode = 5;
    int displayMode = 0;
};

class CAnnotationModes {
public:
    CAnnotationModes(int& toolBarMode, ViewAnnotationState& view, IAnnotationHost& host)
        : toolBarMode_(toolBarMode), view_(view), host_(host) {}

    void initialTool();        // end of the view's first update
    void togglePalette();      // 32794
    void toggleHand();         // 35270
    void setDisplayMode(int mode);  // 35263, 35265, 35266 as 0, 1, 2
    void followView();         // the view became active
    // The palette tool of the table for a view mode (mode 5: tool 1, kind
    // 0 and the selection update).
    void paletteOfMode(int mode);

private:
    int& toolBarMode_;
    ViewAnnotationState& view_;
    IAnnotationHost& host_;
};

}  // namespace viewer
