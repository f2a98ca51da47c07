// The module viewerprint.so: the viewer's printers on Qt's print support and
// CUPS (printmodule.h), loaded at the first print.
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <cups/cups.h>

#include "printmodule.h"

namespace {

// Runs the print dialog and hands the outcome to print before returning. The choice can point at
// this function's own printer, which is destroyed on return, so print must not keep that pointer.
// False means the dialog was not accepted or the asking process has gone, and print was not
// called.
bool dialog(QWidget* parent, int pageCount, const std::function<bool()>& dropped,
            const std::function<void(const viewerprint::Choice&)>& print) {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog box(&printer, parent);
    box.setMinMax(1, std::max(1, pageCount));
    box.setFromTo(1, std::max(1, pageCount));
    box.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // A print asked by another process: its dialog goes when that process
    // no longer waits for the answer.
    QTimer watch;
    if (dropped) {
        QObject::connect(&watch, &QTimer::timeout, &box, [&] {
            if (dropped()) box.reject();
        });
        // The timer fires inside the event loop that exec() runs, so a dropped request closes the
        // dialog within about 100 ms.
        watch.start(100);
    }
    // Asked once more after an accept, because the other process may have gone since the last
    // tick.
    if (box.exec() != QDialog::Accepted || (dropped && dropped())) return false;
    watch.stop();
    viewerprint::Choice choice;
    choice.first = 1;
    choice.last = pageCount;
    if (printer.printRange() == QPrinter::PageRange) {
        choice.first = printer.fromPage();
        choice.last = printer.toPage();
    }
    choice.file = printer.outputFileName().toStdString();
    // The printer is handed over only when there is no output file name; otherwise print gets the
    // file's path.
    if (choice.file.empty()) choice.printer = &printer;
    choice.layout = printer.pageLayout();
    choice.resolution = printer.resolution();
    print(choice);
    return true;
}

// Asks a temporary PDF printer for its default layout and resolution; nothing is printed.
void pdfLayout(QPageLayout& layout, int& resolution) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    layout = printer.pageLayout();
    resolution = printer.resolution();
}

void printPdf(const std::string& file, const std::function<void(QPagedPaintDevice&)>& print) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    print(printer);
}

bool hasQueue(const char* queue) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue, nullptr);
    if (dest) cupsFreeDests(1, dest);
    return dest != nullptr;
}

// cupsPrintFile gives the job number, or 0 on failure; error may be null.
bool submit(const char* queue, const char* file, const char* title, std::string* error) {
    if (cupsPrintFile(queue, file, title, 0, nullptr) > 0) return true;
    if (error) *error = cupsLastErrorString();
    return false;
}

// Filled by position, so the order must follow the members of Functions.
const viewerprint::Functions kFunctions{dialog, pdfLayout, printPdf, hasQueue, submit};

}  // namespace

const viewerprint::Functions* viewerprint_functions() { return &kFunctions; }
