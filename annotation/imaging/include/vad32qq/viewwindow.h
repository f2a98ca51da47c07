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

// The window id of a widget (given on first use, kept while it lives).
VAD32QQ_CLASS std::uint32_t windowid(QWidget* widget);
// The widget of a window id, null when none lives.
VAD32QQ_CLASS QWidget* windowwidget(std::uint32_t id);

// Watches what the views hand to the engine (message, wParam, lParam of
// each event, with the view's window), for diagnostics; null stops it.
using enginetap = void (*)(std::uint32_t window, std::uint32_t message, std::uint32_t wparam, std::uint32_t lparam);
VAD32QQ_CLASS void setenginetap(enginetap tap);

}  // namespace vad32qq
