// What the engine needs of the world around it: the view window it draws
// into and posts to, and the bitmaps it renders onto. The view layer and the
// imaging kit implement these; tests install fakes. Binding the engine to the
// kit is done by installing an implementation here, nothing else changes.
#pragma once

#include <cstdint>
#include <string>

namespace vad32an {

struct WinRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WinRect&) const = default;
};

// The view window of a session (a u32 handle of the view layer).
class ViewHost {
 public:
  virtual ~ViewHost() = default;
  // A device context drawing into the window's client area, 0 when none.
  virtual uint32_t windowDC(uint32_t window) = 0;
  virtual void releaseDC(uint32_t window, uint32_t dc) = 0;
  // LOGPIXELSY of the window's screen.
  virtual int logPixelsY(uint32_t window) = 0;
  // Invalidate a client rectangle (right and bottom exclusive) without erasing.
  virtual void invalidate(uint32_t window, const WinRect& client) = 0;
  virtual bool isWindow(uint32_t window) = 0;
  virtual void setFocus(uint32_t window) = 0;
  virtual void postMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
  // An information box with the module's caption (text 101).
  virtual void messageBox(const std::string& text, const std::string& caption) = 0;
};

// Bitmaps named by the kit's 32-bit handles.
struct BitmapInfo {
  int width = 0;
  int height = 0;
  int bitsPixel = 0;  // nominal depth
  int planes = 1;
};

class BitmapHost {
 public:
  virtual ~BitmapHost() = default;
  // False when the handle names no bitmap.
  virtual bool info(uint32_t bitmap, BitmapInfo& out) = 0;
};

// Installed by the view layer (or a test); null means none: no window
// services, and every target bitmap counts as colour.
// Exported: the view layer of libvad32qq installs them.
__attribute__((visibility("default"))) void setViewHost(ViewHost* host);
void setBitmapHost(BitmapHost* host);
__attribute__((visibility("default"))) ViewHost* viewHost();
BitmapHost* bitmapHost();

// The system caret of a view window and the sounds of refused keys, for the
// note editor. The view implements them; null means none (nothing shown).
enum : uint32_t { MB_ICONEXCLAMATION = 0x30, MB_ICONASTERISK = 0x40 };
class CaretHost {
 public:
  virtual ~CaretHost() = default;
  // Width 0 is the system's default caret width.
  virtual void createCaret(uint32_t window, int width, int height) = 0;
  virtual void setCaretPos(uint32_t window, int x, int y) = 0;
  virtual void showCaret(uint32_t window) = 0;
  virtual void hideCaret(uint32_t window) = 0;
  virtual void messageBeep(uint32_t type) = 0;
  // SM_CXBORDER.
  virtual int borderWidth() = 0;
};

// The clipboard's plain text (text/plain, UTF-8, line ends CR LF).
class ClipboardHost {
 public:
  virtual ~ClipboardHost() = default;
  // Replaces the clipboard's content; false when it cannot be opened.
  virtual bool setText(const std::string& utf8) = 0;
  // False when the clipboard holds no text or cannot be opened.
  virtual bool getText(std::string& utf8) = 0;
};

__attribute__((visibility("default"))) void setCaretHost(CaretHost* host);
__attribute__((visibility("default"))) void setClipboardHost(ClipboardHost* host);
__attribute__((visibility("default"))) CaretHost* caretHost();
ClipboardHost* clipboardHost();

}  // namespace vad32an
