/*
 * Keeps one running image numbering across several toolbars, so that a menu command can be given
 * its toolbar button's picture, and builds menu texts with their shortcut keys. AddToolbarImages
 * assigns the numbers, imageOf finds the number of a command, and sourceOf leads from it back to
 * the bar and the position within it. The accelerator table is separate from the images and is
 * used by AccelText alone.
 */
#include "viewer/coolmenu.h"

#include "w32/format.h"

namespace viewer {

namespace res = ulvhlps::res;

bool CCoolMenuManager::AddToolbarImages(w32::HMODULE module, std::uint16_t n) {
    auto m = res::find(module);
    return m && AddToolbarImages(*m, n);
}

bool CCoolMenuManager::AddToolbarImages(const res::resourcemodule& module, std::uint16_t n) {
    auto bar = module.toolbars.find(n);
    if (bar == module.toolbars.end() || !module.bitmaps.count(n)) return false;
    // The first bar sets the image size for all later ones; a bar of another size is refused
    // before anything is changed.
    if (width_ == 0 && height_ == 0) {
        width_ = bar->second.cx;
        height_ = bar->second.cy;
    } else if (bar->second.cx != width_ || bar->second.cy != height_) {
        return false;
    }
    // Every button's image goes into the list; a command seen before keeps
    // its first image, and the buttons after it still get their own.
    const int first = count_;
    strips_.push_back({n, first});
    int index = first;
    for (std::uint16_t command : bar->second.buttons) {
        // Command 0 takes no image number. Buttons 10, 0, 11, 10, 12 on an empty list give 10
        // image 0, 11 image 1 and 12 image 3; the second 10 still uses up number 2.
        if (command == 0) continue;
        images_.emplace(command, index);
        ++index;
    }
    count_ = index;
    added_.push_back(n);
    return true;
}

void CCoolMenuManager::ReloadImages(const res::resourcemodule& module) {
    // Copies are needed because Reset clears both lists, and AddToolbarImages appends to added_
    // while the loop runs.
    std::vector<std::uint16_t> bars = added_;
    auto accel = accel_;
    Reset();
    accel_ = accel;
    // A bar that the new module lacks, or whose size differs from the first one added, drops out
    // of added_ and is not tried at the next reload.
    for (std::uint16_t n : bars) AddToolbarImages(module, n);
}

void CCoolMenuManager::Reset() {
    width_ = height_ = count_ = 0;
    images_.clear();
    strips_.clear();
    added_.clear();
    accel_.clear();
}

int CCoolMenuManager::imageOf(std::uint16_t command) const {
    auto it = images_.find(command);
    return it == images_.end() ? -1 : it->second;
}

CCoolMenuManager::ImageSource CCoolMenuManager::sourceOf(int image) const {
    ImageSource s;
    // Strips are stored with rising first numbers, so the last match is the right one. With bars
    // starting at 0 and 4, image 6 is position 2 of the second.
    for (auto [bar, first] : strips_)
        if (image >= first) s = {bar, image - first};
    if (image < 0 || image >= count_) return {};
    return s;
}

void CCoolMenuManager::ReadAccelerators(const std::vector<res::accelerator>& table) { accel_ = table; }

std::u16string CCoolMenuManager::AccelText(std::u16string_view text, std::uint16_t command, bool* found) const {
    std::size_t tab = text.find(u'\t');
    // Any key text already behind a tab is cut off, even when no accelerator matches; a tab at the
    // very start is left alone.
    std::u16string out(tab != std::u16string_view::npos && tab >= 1 ? text.substr(0, tab) : text);
    bool any = false;
    // The table is walked from its end, so the last entry for a command is shown first: F3
    // followed by Ctrl+O gives "Ctrl+O, F3".
    for (auto it = accel_.rbegin(); it != accel_.rend(); ++it) {
        if (it->command != command) continue;
        out += any ? u", " : u"\t";
        any = true;
        if (it->flags & res::accel_alt) out += u"Alt+";
        if (it->flags & res::accel_control) out += u"Ctrl+";
        if (it->flags & res::accel_shift) out += u"Shift+";
        // Without the virtual key flag the key is a character code and is appended as it stands.
        if (it->flags & res::accel_virtkey)
            out += keyName(it->key);
        else
            out += static_cast<char16_t>(it->key);
    }
    if (found) *found = any;
    return out;
}

std::u16string keyName(std::uint16_t vk) {
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::u16string(1, static_cast<char16_t>(vk));
    // The range runs from F1 at 0x70 to F24 at 0x87.
    if (vk >= 0x70 && vk <= 0x87) return w32::fmt::format(u"F%d", vk - 0x70 + 1);
    switch (vk) {
        case 0x08: return u"Backspace";
        case 0x09: return u"Tab";
        case 0x0D: return u"Enter";
        case 0x1B: return u"Esc";
        case 0x20: return u"Space";
        case 0x21: return u"Page Up";
        case 0x22: return u"Page Down";
        case 0x23: return u"End";
        case 0x24: return u"Home";
        case 0x25: return u"Left";
        case 0x26: return u"Up";
        case 0x27: return u"Right";
        case 0x28: return u"Down";
        case 0x2D: return u"Ins";
        case 0x2E: return u"Del";
        // Keys without a name here show their code in decimal, so 0xBA becomes "#186".
        default: return w32::fmt::format(u"#%d", vk);
    }
}

}  // namespace viewer
