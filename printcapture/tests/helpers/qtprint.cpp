// Test helper: a Qt program printing one page with QPrinter to a named
// printer, without a dialog: printcapture_qtprint <printer>. Exit 0 when
// the job was handed to the print system.
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString name = QString::fromLocal8Bit(argv[1]);
    if (QPrinterInfo::printerInfo(name).isNull()) {
        std::fprintf(stderr, "no printer %s\n", argv[1]);
        return 3;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    printer.setDocName("Qt test page");
    QPainter p;
    if (!p.begin(&printer)) return 4;
    const QRect page = p.viewport();
    p.setPen(QPen(Qt::black, page.width() / 200));
    p.drawRect(page.adjusted(page.width() / 20, page.height() / 20, -page.width() / 20, -page.height() / 20));
    p.fillRect(QRect(page.width() / 5, page.height() / 5, page.width() / 4, page.width() / 4), Qt::black);
    QFont f("DejaVu Sans", 24);
    p.setFont(f);
    p.drawText(QRect(0, page.height() / 2, page.width(), page.height() / 8), Qt::AlignCenter, "Printed from Qt");
    return p.end() ? 0 : 5;
}
