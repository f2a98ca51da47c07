/*
 * Runs the kit's background step from a timer that resets its own interval after each step.
 */
#include "idlework.h"

#include <QTimer>

#include "vad32qq/view.h"

namespace viewerui {

void startIdleWork(QObject* owner) {
    auto* idle = new QTimer(owner);
    QObject::connect(idle, &QTimer::timeout, idle, [idle] { idle->setInterval(qq_ViewDoBackground() ? 0 : 100); });
    idle->start(0);
}

}  // namespace viewerui
