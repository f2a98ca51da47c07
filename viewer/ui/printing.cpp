#include "printing.h"

#include <QPrinter>

#include <cups/cups.h>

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
    const bool toFile = target.rfind("file:", 0) == 0;
    std::string pdf = toFile ? target.substr(5) : makeWorkFile(w32::folders::userTemp(), "vpj", ".pdf");
    if (pdf.empty()) {
        std::fprintf(stderr, "viewer: no temporary file for the print job\n");
        return false;
    }
    if (!toFile && !cupsGetNamedDest(CUPS_HTTP_DEFAULT, target.c_str(), nullptr)) {
        std::fprintf(stderr, "viewer: no printer \"%s\"\n", target.c_str());
        std::remove(pdf.c_str());
        return false;
    }
    PrintOutcome out;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        const int count = doc.pageCount();
        out = printDocument(doc, printer, 1, count < 1 ? 1 : count);
    }
    if (out.annotationsLeftOut)
        std::fprintf(stderr, "viewer: the annotations could not be written; the document printed without them\n");
    bool ok = out.printed;
    // A queue gets the pages as one PDF job.
    if (ok && !toFile) {
        ok = cupsPrintFile(target.c_str(), pdf.c_str(), "Brevonix Viewer", 0, nullptr) > 0;
        if (!ok) std::fprintf(stderr, "viewer: the job was refused: %s\n", cupsLastErrorString());
    }
    if (!toFile) std::remove(pdf.c_str());
    if (!ok) std::fprintf(stderr, "viewer: the document could not be printed\n");
    return ok;
}

}  // namespace viewerui
