/*
 * Prints a document's pages, with their annotations where possible, to a paint device, a PDF file
 * or a print queue. printDocument does the drawing for both other functions. printToFile wraps it
 * in a PDF writer over a work file that is committed only after a successful print. printHeadless
 * picks the road from its target string and reports failures on stderr.
 */
#include "printing.h"

#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "document.h"
#include "printmodule.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "w32/folders.h"
#include "w32/userfile.h"

namespace viewerui {

// Prints from a temporary annotated copy, since qq_PrintToDC reads a file by name. If the copy
// can't be made, the document's own file is printed instead and annotationsLeftOut tells the
// caller; a document without a path falls back to kBlankPage.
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
    // Callers count pages from 1, the kit from 0: pages 1 to 3 go in as 0 to 2.
    out.printed = qq_PrintToDC(handle, nullptr, reference.c_str(), std::int16_t(first - 1),
                               std::int16_t(last - 1)) == 0;
    ulvimaging::unregisterdevice(handle);
    std::error_code ec;
    // Only after the print has returned, as reference may name this copy; a failed removal is
    // ignored and doesn't change the outcome.
    if (!copy.empty()) std::filesystem::remove(copy, ec);
    return out;
}

PrintOutcome printToFile(const CImgviewDoc& doc, const QPageLayout& layout, int resolution, const std::string& file,
                         int first, int last, std::string* error) {
    PrintOutcome out;
    // Never onto a file the document is read from (under any name or link);
    // a FIFO waits for its reader a bounded time.
    w32::userfile::Options options;
    for (const std::string& own : doc.ownFiles())
        if (!own.empty() && own[0] != '&') options.ownFiles.push_back(own);
    w32::userfile::Target target(file, options);
    if (!target.ok()) {
        if (error) *error = target.error();
        return out;
    }
    {
        // The work file by its descriptor: Qt could not spell every name
        // (bytes that are not UTF-8) it lies under.
        QFile work;
        // Without O_CREAT the open relies on the work file that target has already made.
        const int fd = ::open(target.workPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || !work.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            // AutoCloseHandle passes the descriptor to QFile only when its open succeeds; until
            // then it has to be closed here.
            if (fd >= 0) ::close(fd);
            if (error) *error = "cannot write " + file + ": " + std::strerror(errno);
            return out;
        }
        // Declared after work, so it is destroyed first: the PDF is finished while the file is
        // still open, and both are done before the commit below.
        QPdfWriter pdf(&work);
        pdf.setPageLayout(layout);
        pdf.setResolution(resolution);
        out = printDocument(doc, pdf, first, last);
    }
    if (!out.printed) return out;
    if (!target.commit()) {
        if (error) *error = target.error();
        out.printed = false;
    }
    return out;
}

bool printHeadless(const CImgviewDoc& doc, const std::string& target) {
    const int count = doc.pageCount();
    std::string why;
    const viewerprint::Functions* printers = viewerprint::functions(&why);
    if (!printers) {
        std::fprintf(stderr, "viewer: no printing: %s\n", why.c_str());
        return false;
    }
    if (target.rfind("file:", 0) == 0) {
        QPageLayout layout;  // a PDF printer's page and resolution
        int resolution = 0;
        printers->pdfLayout(layout, resolution);
        std::string error;
        // "file:out.pdf" prints to out.pdf; a page count below 1 still asks for page 1.
        const PrintOutcome out =
            printToFile(doc, layout, resolution, target.substr(5), 1, count < 1 ? 1 : count, &error);
        if (out.annotationsLeftOut)
            std::fprintf(stderr, "viewer: the annotations could not be written; the document printed without them\n");
        if (!error.empty()) std::fprintf(stderr, "viewer: %s\n", error.c_str());
        if (!out.printed) std::fprintf(stderr, "viewer: the document could not be printed\n");
        return out.printed;
    }
    const std::string pdf = makeWorkFile(w32::folders::userTemp(), "vpj", ".pdf");
    if (pdf.empty()) {
        std::fprintf(stderr, "viewer: no temporary file for the print job\n");
        return false;
    }
    if (!printers->hasQueue(target.c_str())) {
        std::fprintf(stderr, "viewer: no printer \"%s\"\n", target.c_str());
        std::remove(pdf.c_str());
        return false;
    }
    PrintOutcome out;
    // The callback draws into the temporary PDF and hands its outcome back through the captured
    // out, which is read once printPdf returns.
    printers->printPdf(pdf, [&](QPagedPaintDevice& printer) { out = printDocument(doc, printer, 1, count < 1 ? 1 : count); });
    if (out.annotationsLeftOut)
        std::fprintf(stderr, "viewer: the annotations could not be written; the document printed without them\n");
    bool ok = out.printed;
    // A queue gets the pages as one PDF job.
    if (ok) {
        std::string error;
        ok = printers->submit(target.c_str(), pdf.c_str(), "Brevonix Viewer", &error);
        if (!ok) std::fprintf(stderr, "viewer: the job was refused: %s\n", error.c_str());
    }
    std::remove(pdf.c_str());
    if (!ok) std::fprintf(stderr, "viewer: the document could not be printed\n");
    return ok;
}

}  // namespace viewerui
