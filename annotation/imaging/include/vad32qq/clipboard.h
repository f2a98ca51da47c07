// The system clipboard as the annotated views use it: annotation blocks
// under their own MIME type, pictures and plain text. The layer's default
// is the clipboard of the Qt application (QClipboard) when a QGuiApplication
// exists and none otherwise; tests install a fake with setclipboard.
//
// Text is UTF-8 text/plain; note text on the clipboard has CR LF line ends.
// The note editor of the engine copies and pastes its text through the same
// clipboard.
// Everything is called on the thread that owns the views.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vad32qq/host.h"

class QImage;

namespace vad32qq {

class VAD32QQ_CLASS Clipboard {
public:
    virtual ~Clipboard();

    // What the clipboard offers now (the base class: nothing).
    virtual bool hasimage();
    virtual bool hastext();
    virtual bool hasformat(const std::string& mime);

    // The content; false when the clipboard does not offer it.
    virtual bool image(QImage& out);
    virtual bool text(std::string& utf8);
    virtual bool data(const std::string& mime, std::vector<std::uint8_t>& out);

    // Replace the whole content by one item; false when the clipboard
    // cannot be had (nothing placed).
    virtual bool setdata(const std::string& mime, const std::vector<std::uint8_t>& bytes);
    virtual bool settext(const std::string& utf8);
    // Empties the clipboard; false when it cannot be had.
    virtual bool clear();
};

// Installs a clipboard (null: the default). The caller keeps it alive.
VAD32QQ_CLASS void setclipboard(Clipboard* clipboard);
VAD32QQ_CLASS Clipboard& clipboard();

}  // namespace vad32qq
