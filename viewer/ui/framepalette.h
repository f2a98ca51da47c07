// The main frame's annotation palette: its bars, the palette state behind
// them, and the tool, colour, font, text-attribute, line-width and
// arrow-style commands, which change the kit view's tool defaults or the
// selected annotations.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "bars.h"
#include "viewer/palette.h"

class QMainWindow;

namespace viewer {
class CImgviewApp;
}

namespace viewerui {

class CImgviewView;

class CFramePalette {
public:
    // The frame's hooks: its command handler, the active view, its boxes.
    struct Frame {
        QMainWindow* window = nullptr;
        CommandHandler command;
        std::function<CImgviewView*()> activeView;
        std::function<void(int textId)> message;
        std::function<bool(int command)> enabled;  // the frame's other commands
        std::function<bool(int command)> checked;
        // The bars that start hidden are made when first asked for, or at
        // the bars' buildHeld (CFrameBars); then `heldBuilt` is called.
        bool holdHiddenBars = false;
        std::function<void()> heldBuilt;
    };
    CFramePalette(Frame frame, viewer::CImgviewApp* app);
    ~CFramePalette();

    // A palette command (35001..35012, 35050..35058, 35100..35108, 35150..35155,
    // 35200, 35352); false for any other.
    bool command(int command);

    viewer::CPaletteBar& state() { return state_; }
    CFrameBars& bars() { return *bars_; }

    // Palette operations of the views.
    void setTool(int tool);  // a tool other than 1 clears the selected kind
    void setSelectedKind(int kind);
    void refresh();
    void showPaletteBars(bool show);
    bool paletteBarVisible() const;
    // Shows or hides one of the colour, text and line-style bars
    // (remembered for the next showing).
    void toggleBar(int id);
    bool barVisible(int id) const;

    // A view was made (its zoom goes to the zoom box) or became active.
    void viewCreated(CImgviewView* view);
    void viewActivated(CImgviewView* view);
    void setThumbnailFlag(bool on);
    // The state of a palette or view annotation command (the active
    // view's), none for any other.
    std::optional<viewer::CommandState> commandState(int command) const;
    // The buttons' enabled and checked states.
    void updateStates();
    // Gives menu commands the image of their tool-bar button (tool bars 128,
    // 140, 167, 175, 173, 177, 179; the first image of a command wins).
    void applyMenuImages(const std::map<int, QAction*>& actions) const;
    // Writes the bars' visibility (the frame closes).
    void saveBarPositions();

private:
    std::int16_t viewHandle() const;
    bool editingNote() const;
    void chooseTool(int command);
    void colour(int command);
    void noteTextColour(std::uint32_t colour, int previousIndex);
    void textAttribute(int command);
    void fontFace();
    void fontSize();
    void lineWidth();
    void arrowStyle(int style);

    Frame frame_;
    viewer::CImgviewApp* app_;
    std::shared_ptr<const ulvhlps::res::resourcemodule> module_;
    viewer::CPaletteBar state_;
    std::unique_ptr<CFrameBars> bars_;
    bool showText_ = false, showColour_ = false, showLine_ = false;
    bool thumbnail_ = false;
};

}  // namespace viewerui
