// What the start-up benchmark helpers share: a watch that, once the first
// paint it is told to wait for has finished, prints the wall clock
// ("firstpaint_ns=<CLOCK_REALTIME in ns>") and ends the program, and the
// empty Qt main window they are measured against (`--baseline`). The
// scripts (scripts/bench-firstpaint.sh) start a helper and take the
// difference to the moment they started the process.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <utility>

namespace ulvbench {

class FirstPaintWatch : public QObject {
public:
    // `counts`: whether a paint of this widget is the one waited for.
    // `hardExit`: end at once (no shutdown work), else leave the event loop.
    FirstPaintWatch(std::function<bool(QWidget*)> counts, bool hardExit, QObject* parent = nullptr)
        : QObject(parent), counts_(std::move(counts)), hardExit_(hardExit) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        if (seen_ || e->type() != QEvent::Paint || !o->isWidgetType() || !counts_(static_cast<QWidget*>(o)))
            return false;
        seen_ = true;
        // The rest of this paint pass runs first.
        QTimer::singleShot(0, [hard = hardExit_] {
            timespec t{};
            clock_gettime(CLOCK_REALTIME, &t);
            std::printf("firstpaint_ns=%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
            std::fflush(stdout);
            std::fflush(stderr);
            if (hard) std::_Exit(0);
            QCoreApplication::exit(0);
        });
        return false;
    }

private:
    std::function<bool(QWidget*)> counts_;
    bool hardExit_;
    bool seen_ = false;
};

// The baseline: an empty Qt main window of the program's size, its first
// paint measured the same way.
inline int runBaselineWindow(int argc, char** argv, int width, int height) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(width, height);
    window.show();
    app.installEventFilter(new FirstPaintWatch([](QWidget*) { return true; }, false, &app));
    return app.exec();
}

// An empty Qt main window over the screen's available area, as the viewer
// first starts, left open until it is closed: what a watch of the X
// server's frame measures a program against (scripts/bench-viewer-x.sh).
inline int runEmptyWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.show();
    return app.exec();
}

}  // namespace ulvbench
