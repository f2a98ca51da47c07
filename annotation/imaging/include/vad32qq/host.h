// What libvad32qq needs of the user interface around it: the views that show
// its images, the clipboard, questions, message boxes and the progress
// dialog. The Qt layer installs an implementation; without one (scripts,
// tests) the default has no views and no clipboard, every question takes its
// default answer (No, Cancel) and every message is logged to stderr.
//
// Windows, device contexts and dialogs are 32-bit ids (0 none), never
// pointers. Everything is called on the thread that owns the images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define VAD32QQ_CLASS __attribute__((visibility("default")))

namespace vad32qq {

enum class buttons { ok, yesno, okcancel };
enum class icon { none, information, question, stop };
enum class answer { ok, cancel, yes, no };

struct clientrect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The state of a view that the image layer reads (view indexes 0..30).
struct viewstate {
    std::int16_t image = -1;  // the image it shows, -1 none
    std::uint32_t window = 0;
    std::int16_t vscroll = 0, hscroll = 0;
    std::int16_t scaledwidth = 0, scaledheight = 0;
};

class VAD32QQ_CLASS Host {
public:
    virtual ~Host();

    // A box; `owner` 0 means the active window (or none). The default
    // answers a question with its default button: No, Cancel.
    virtual answer ask(std::uint32_t owner, const std::string& text, const std::string& caption, buttons b,
                       icon i);
    // A message box with only an OK button. The default logs it.
    virtual void message(std::uint32_t owner, const std::string& text, const std::string& caption, icon i);

    // Windows.
    virtual bool iswindow(std::uint32_t window);
    // The client rectangle; false when the window does not exist.
    virtual bool client(std::uint32_t window, clientrect& out);
    virtual std::uint32_t windowdc(std::uint32_t window);
    virtual void releasedc(std::uint32_t window, std::uint32_t dc);
    virtual void post(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);

    // Views: false when the view is not in use (the default: no views).
    virtual bool view(std::int16_t view, viewstate& out);
    virtual void setviewmode(std::int16_t view, std::int16_t mode);
    // Removes the rubber-band box of a view, -1 all views.
    virtual void removeselectionbox(std::int16_t view);
    // Keeps a copy of a drop_box_props block for the view's next placement
    // and clears its placement box, outline flag and placing flag; false
    // when it cannot be kept (the default: no view to keep it).
    virtual bool setdropbox(std::int16_t view, const std::vector<std::uint8_t>& block);

    // The clipboard's block in the annotation format; false when it holds
    // none. `empty` empties the clipboard.
    virtual bool clipboardblock(std::vector<std::uint8_t>& out);
    virtual void emptyclipboard();

    // The progress dialog of a merge (modeless): 0 when none is shown.
    // `progresspage` reports the page about to be written (from 1);
    // `progresscancelled` lets the dialog run and is true once the user has
    // cancelled.
    virtual std::uint32_t progressbegin(const std::string& caption, const std::string& text);
    virtual void progresspage(std::uint32_t dialog, int page);
    virtual bool progresscancelled(std::uint32_t dialog);
    virtual void progressend(std::uint32_t dialog);
};

// This module's instance id as the clipboard block of an annotation copy
// carries it in its first word (the process id: a block made by another
// viewer process carries another).
VAD32QQ_CLASS std::uint32_t instance();

// Installs a host (null: the default). The caller keeps it alive.
VAD32QQ_CLASS void sethost(Host* host);
VAD32QQ_CLASS Host& host();

}  // namespace vad32qq
