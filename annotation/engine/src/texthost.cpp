// The installed caret and clipboard services of the note editor.
#include "host.h"

namespace vad32an {

namespace {
CaretHost* g_caret = nullptr;
ClipboardHost* g_clipboard = nullptr;
}  // namespace

void setCaretHost(CaretHost* host) { g_caret = host; }
void setClipboardHost(ClipboardHost* host) { g_clipboard = host; }
CaretHost* caretHost() { return g_caret; }
ClipboardHost* clipboardHost() { return g_clipboard; }

}  // namespace vad32an
