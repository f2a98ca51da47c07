#include "printing.h"

#include <QPrinter>

#include <cstdio>
#include <filesystem>

#include "document.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "w32/folders.h"

namespace viewerui {

PrintOutcome printDocument(const CImgviewDoc& doc, QPagedPaintDevice& device, int first, int last) {
    PrintOutcome out;
    if (!doc.isOpen()) return out;
    std::string copy = makeWorkFile(w32::folders::userTemp(), "ANO", ".tif");
    std::string reference = doc.path().empty() ? std::string(kBlankPage) : doc.path();
    if (!copy.empty() && doc.writeAnnotatedCopy(copy)) {
        reference = copy;
    } else {
        out.annotationsLeftOut = true;
    }
    const std::uint32_t handle = ulvimaging::registerdevice(&device);
    out.printed = qq_PrintToDC(handle, nullptr, reference.c_str(), std::int16_t(first - 1),
                               std::int16_t(last - 1)) == 0;
    ulvimaging::unregisterdevice(handle);
    std::error_code ec;
    if (!copy.empty()) std::filesystem::remove(copy, ec);
    return out;
}

bool printHeadless(const CImgviewDoc& doc, const std::string& target) {
    QPrinter printer(QPrinter::HighResolution);
    if (target.rfind("file:", 0) == 0) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(target.substr(5)));
    } else {
        printer.setPrinterName(QString::fromStdString(target));
        if (!printer.isValid()) {
            std::fprintf(stderr, "viewer: no printer \"%s\"\n", target.c_str());
            return false;
        }
    }
    const int count = doc.pageCount();
    PrintOutcome out = printDocument(doc, printer, 1, count < 1 ? 1 : count);
    if (out.annotationsLeftOut)
        std::fprintf(stderr, "viewer: the annotations could not be written; the document printed without them\n");
    if (!out.printed) std::fprintf(stderr, "viewer: the document could not be printed\n");
    return out.printed;
}

}  // namespace viewerui
