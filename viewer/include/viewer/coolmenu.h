// What the viewer's menus show beside their commands, computed without a
// display: the image of the same command from the tool bars of the resource
// module, and every keyboard accelerator of the command after a tab. Qt's
// menus draw the images, check marks, disabled states and mnemonics
// themselves; the window layer sets the computed image and text on each
// action while a menu is open and puts the plain text back when it closes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ulvhlps/resource.h"
#include "w32/types.h"

namespace viewer {

class CCoolMenuManager {
public:
    // Adds the images of tool bar n of the module (its bitmap and its
    // button list): the first tool bar fixes the image size; one of another
    // size, or one without its bitmap or button list, adds nothing (false).
    // A command that has an image keeps it (the first image wins).
    bool AddToolbarImages(w32::HMODULE module, std::uint16_t n);
    bool AddToolbarImages(const ulvhlps::res::resourcemodule& module, std::uint16_t n);
    // The tool bars added so far, added again (after a colour change).
    void ReloadImages(const ulvhlps::res::resourcemodule& module);
    // Forgets images, size, tool bars and accelerators.
    void Reset();

    // The image index of the command, -1 for none; the images are numbered
    // in the order of the tool bars' strips.
    int imageOf(std::uint16_t command) const;
    int imageWidth() const { return width_; }
    int imageHeight() const { return height_; }
    int imageCount() const { return count_; }
    // The tool bar and position within its strip of image index i.
    struct ImageSource {
        std::uint16_t toolbar = 0;
        int position = -1;
    };
    ImageSource sourceOf(int image) const;

    // The accelerator table the texts are made from (replacing the last one).
    void ReadAccelerators(const std::vector<ulvhlps::res::accelerator>& table);
    // The item text while it is shown: its part before a tab (at position 1
    // or later), then "\t" and every accelerator of the command, the one
    // that stands later in the table first, joined by ", ". found tells
    // whether the command has any.
    std::u16string AccelText(std::u16string_view text, std::uint16_t command, bool* found = nullptr) const;

private:
    int width_ = 0, height_ = 0, count_ = 0;
    std::map<std::uint16_t, int> images_;
    std::vector<std::pair<std::uint16_t, int>> strips_;  // tool bar, first image index
    std::vector<std::uint16_t> added_;
    std::vector<ulvhlps::res::accelerator> accel_;
};

// The name of a virtual key as menus show it ("A", "F5", "Del", "Page Up").
std::u16string keyName(std::uint16_t virtualKey);

}  // namespace viewer
