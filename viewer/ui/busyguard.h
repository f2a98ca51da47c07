// While a print or a burn-in runs the user cannot use the main window's
// menus or tool bars, nor close it: a BusyGuard turns the top-level menu
// items and the tool bars off for its lifetime and gives back the state
// each had. Guards nest.
#pragma once

class QMainWindow;

namespace viewerui {

class BusyGuard {
public:
    explicit BusyGuard(QMainWindow& window);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // True while a guard of the window lives (the window then ignores the
    // user's Close).
    static bool isBusy(const QMainWindow& window);
    // Tool bars made while a guard lives are turned off with the others.
    static void coverBars(QMainWindow& window);

private:
    QMainWindow& window_;
};

}  // namespace viewerui
