// What the viewer's dialogs share: their texts, the library they work on,
// narrow record texts in and out, the image file chooser and the kit preview.
#pragma once

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "viewer/libraries.h"
#include "w32/types.h"

namespace viewerui {

// Text `id` of the viewer's resource module ("" when it has none).
QString viewerText(w32::HMODULE module, int id);

// What a library dialog needs: the resource module, the library path the
// start-up resolved (may be empty) and the program folder (where a stamp
// image is looked for when its stored path is gone).
struct LibraryContext {
    w32::HMODULE module = nullptr;
    std::string resolvedPath;
    std::string programFolder;
    // The library file of an operation, resolved anew each time.
    std::string path(viewer::LibraryFile which) const { return viewer::libraryPathFor(which, resolvedPath); }
};

// A narrow record field (ANSI code page) for display, and back.
QString recordText(const char* field, std::size_t size);
std::string narrowText(const QString& text);
// "%d" of a value.
QString numberText(int value);

// Chooses an existing image file ("" when cancelled): the dialogs' Browse.
// Tests replace it.
using ImageChooser = std::function<QString(QWidget* parent)>;
QString chooseStampImage(QWidget* parent);

// The kit's image view inside a control: opened on the control's window,
// inset by 2 pixels; shows one image at a time.
class KitPreview {
public:
    KitPreview() = default;
    ~KitPreview();
    KitPreview(const KitPreview&) = delete;
    KitPreview& operator=(const KitPreview&) = delete;
    void create(QWidget* control);
    // Closes the shown image, opens `path` with the kit and shows it. False
    // (and no image) when the kit cannot open it.
    bool show(const std::string& path);
    void clear();
    std::int16_t image() const { return image_; }
    std::int16_t view() const { return view_; }

private:
    std::int16_t view_ = -1;
    std::int16_t image_ = -1;
};

}  // namespace viewerui
