// The viewer's printers: the print dialog, the PDF printer and the CUPS
// queues live in the module viewerprint.so beside the imaging kit, so that
// Qt's print support and libcups with theirs (TLS, Kerberos, Avahi: a fifth
// of the libraries a start would load) are loaded only when a document is
// printed. functions() loads the module at the first print and keeps it.
#pragma once

#include <QPageLayout>

#include <functional>
#include <string>

class QPagedPaintDevice;
class QWidget;

namespace viewerprint {

// What the print dialog chose: the printer to draw on (file empty), or the
// file of its print to a file with the printer's page and resolution; pages
// first..last, 1-based.
struct Choice {
    QPagedPaintDevice* printer = nullptr;
    std::string file;
    QPageLayout layout;
    int resolution = 0;
    int first = 1;
    int last = 1;
};

struct Functions {
    // The print dialog over `parent` for pages 1..pageCount; `dropped`, when
    // set, is asked every 100 ms and rejects the dialog once true. On
    // acceptance `print` runs with the choice while the printer exists and
    // true is returned; false when the dialog was rejected or dropped.
    bool (*dialog)(QWidget* parent, int pageCount, const std::function<bool()>& dropped,
                   const std::function<void(const Choice&)>& print);
    // The page and resolution of a PDF printer.
    void (*pdfLayout)(QPageLayout& layout, int& resolution);
    // `print` draws on a PDF printer writing `file`.
    void (*printPdf)(const std::string& file, const std::function<void(QPagedPaintDevice&)>& print);
    // Whether CUPS knows the queue.
    bool (*hasQueue)(const char* queue);
    // Sends the PDF file to the queue as one job; *error says why not.
    bool (*submit)(const char* queue, const char* file, const char* title, std::string* error);
};

// The module's functions, or null with *error saying why it could not be loaded.
const Functions* functions(std::string* error);

}  // namespace viewerprint

// The module's one export.
extern "C" __attribute__((visibility("default"))) const viewerprint::Functions* viewerprint_functions();
