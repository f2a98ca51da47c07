/*
 * Turns the window's top-level menu entries and tool bars off while a depth count, kept as a
 * property on the window itself, is above zero. The first guard disables the items and marks them;
 * the last one to end enables just the marked ones. A bar created in between is handled by
 * coverBars(), whose mark lets the same last guard release it.
 */
#include "busyguard.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QVariant>

namespace viewerui {

namespace {

constexpr char kDepth[] = "ulvBusyDepth";
// Set on what a guard turned off, so that only that is turned on again.
constexpr char kTurnedOff[] = "ulvBusyTurnedOff";

int depth(const QMainWindow& w) { return w.property(kDepth).toInt(); }

template <class T>
void turnOff(T* item) {
    // An item that is already disabled gets no mark, so the last guard leaves it disabled.
    if (!item->isEnabled()) return;
    item->setEnabled(false);
    item->setProperty(kTurnedOff, true);
}

template <class T>
void turnOn(T* item) {
    if (!item->property(kTurnedOff).toBool()) return;
    item->setProperty(kTurnedOff, QVariant());
    item->setEnabled(true);
}

}  // namespace

BusyGuard::BusyGuard(QMainWindow& window) : window_(window) {
    window_.setProperty(kDepth, depth(window_) + 1);
    if (depth(window_) > 1) return;
    for (QAction* top : window_.menuBar()->actions()) turnOff(top);
    for (QToolBar* bar : window_.findChildren<QToolBar*>()) turnOff(bar);
    window_.menuBar()->update();
}

BusyGuard::~BusyGuard() {
    window_.setProperty(kDepth, depth(window_) - 1);
    if (depth(window_) > 0) return;
    for (QAction* top : window_.menuBar()->actions()) turnOn(top);
    for (QToolBar* bar : window_.findChildren<QToolBar*>()) turnOn(bar);
    window_.menuBar()->update();
}

void BusyGuard::coverBars(QMainWindow& window) {
    if (depth(window) == 0) return;
    for (QToolBar* bar : window.findChildren<QToolBar*>()) turnOff(bar);
}

bool BusyGuard::isBusy(const QMainWindow& window) { return depth(window) > 0; }

}  // namespace viewerui
