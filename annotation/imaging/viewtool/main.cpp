// bxannotview FILE: one annotated view of the imaging kit in a small window,
// the way to try the view's tools, library items, clipboard, saving and
// burning. Exit status 0, 1 when FILE cannot be opened, 2 wrong command line.
#include <QApplication>
#include <cstdio>

#include "annotview.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bxannotview FILE\n");
        return 2;
    }
    annotview::Window window(QString::fromLocal8Bit(argv[1]).toStdString());
    if (!window.opened()) {
        std::fprintf(stderr, "bxannotview: %s\n", window.failure().toLocal8Bit().constData());
        return 1;
    }
    window.show();
    return QApplication::exec();
}
