// The Qt side of the views: window ids of Qt widgets (a view's parent and
// owner are named by id) and the event through which a view's notifications
// reach its owner. Posted notifications arrive as queued ViewMessage events
// in the order posted; QQN_ZOOM arrives as a direct (sent) ViewMessage and
// the owner applies the scale before it returns.
#pragma once

#include <QEvent>
#include <cstdint>

#include "vad32qq/host.h"

class QWidget;

namespace vad32qq {

class VAD32QQ_CLASS ViewMessage : public QEvent {
public:
    ViewMessage(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam);
    static QEvent::Type eventType();
    std::uint32_t message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
};

// Posts (queued) or sends (at once) a message to the widget of a window id
// as a ViewMessage; false when no widget lives under that id. A view window
// takes WM_KEYDOWN 0x100 and WM_CHAR 0x102 (lParam bit 24 the extended
// key), WM_COMMAND 0x111 (the command in the low word of wParam),
// QQM_TOGGLEOUTLINE and QQM_THUMBPICK this way.
VAD32QQ_CLASS bool postmessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam);
VAD32QQ_CLASS bool sendmessage(std::uint32_t window, std::uint32_t message, std::uintptr_t wparam,
                               std::intptr_t lparam);

// The window id of a widget (given on first use, kept while it lives).
VAD32QQ_CLASS std::uint32_t windowid(QWidget* widget);
// The widget of a window id, null when none lives.
VAD32QQ_CLASS QWidget* windowwidget(std::uint32_t id);

// The scale qq_ViewSetIdx(view, img, option) gives the image when it fits
// it (option 1 to the width, 2 wholly) once the view's window is `width` x
// `height`; 0 for a bad view or image, or another option.
VAD32QQ_CLASS int fitscalefor(std::int16_t view, std::int16_t img, std::int16_t option, int width, int height);

// Watches what the views hand to the engine (message, wParam, lParam of
// each event, with the view's window), for diagnostics; null stops it.
using enginetap = void (*)(std::uint32_t window, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
VAD32QQ_CLASS void setenginetap(enginetap tap);

}  // namespace vad32qq
