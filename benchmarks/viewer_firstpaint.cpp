// Start-up benchmark helper: runs the viewer exactly as the program does
// and, once the page's first paint has finished (the main window's when no
// document opens), prints the wall clock ("firstpaint_ns=<CLOCK_REALTIME in
// ns>") and ends. `--baseline` measures an empty Qt main window the same
// way. scripts/bench-viewer-start.sh starts it and takes the difference to
// the moment it started the process.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "viewerapp.h"

namespace {

bool g_baseline = false;

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (seen_ || e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        // The viewer's first paint is its page's, in the kit's view.
        if (!g_baseline && w->objectName() != QLatin1String("QQ_IMGVIEW")) return false;
        seen_ = true;
        // The rest of this paint pass runs first.
        QTimer::singleShot(0, [] {
            timespec t{};
            clock_gettime(CLOCK_REALTIME, &t);
            std::printf("firstpaint_ns=%lld\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(0);  // no shutdown work in the figure
        });
        return false;
    }

private:
    bool seen_ = false;
};

void watch() { qApp->installEventFilter(new FirstPaint); }
Q_COREAPP_STARTUP_FUNCTION(watch)

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--baseline") == 0) {
        g_baseline = true;
        QApplication app(argc, argv);
        QMainWindow window;
        window.resize(900, 700);
        window.show();
        return app.exec();
    }
    return viewerui::runViewer(argc, argv);
}
