// Start-up benchmark helper: runs bxform exactly as the program does and,
// once the window's first paint has finished, prints the wall clock
// ("firstpaint_ns=<CLOCK_REALTIME in ns>") and ends. The script
// scripts/bench-form-start.sh starts it and takes the difference to the
// moment it started the process.
#include <QApplication>
#include <QMainWindow>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "formapp.h"
#include "mainframe.h"

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!seen_ && e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window_) {
            seen_ = true;
            // The rest of this paint pass runs first; then the window is drawn.
            QTimer::singleShot(0, [] {
                timespec t{};
                clock_gettime(CLOCK_REALTIME, &t);
                std::printf("firstpaint_ns=%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget* window_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // The baseline: an empty Qt main window, measured the same way.
    if (argc > 1 && std::strcmp(argv[1], "--baseline") == 0) {
        QApplication app(argc, argv);
        QMainWindow window;
        window.resize(520, 350);
        window.show();
        app.installEventFilter(new FirstPaint(&window));
        return app.exec();
    }
    return bxformui::runForm(argc, argv, [](bxformui::CMainFrame& frame) {
        qApp->installEventFilter(new FirstPaint(&frame));
    });
}
