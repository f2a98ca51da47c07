// Printing a document: the annotated copy ("ANO" + hex in the private temp
// folder, burnt in, since the kit prints images) goes to the kit's print
// call on a printer device and is deleted after; when the copy cannot be
// written the plain file prints and the caller tells the user.
#pragma once

#include <string>

class QPageLayout;
class QPagedPaintDevice;

namespace viewerui {

class CImgviewDoc;

struct PrintOutcome {
    bool printed = false;
    bool annotationsLeftOut = false;  // the plain file printed
};

// Pages first..last are 1-based (the dialog's numbers); the kit gets them
// zero-based.
PrintOutcome printDocument(const CImgviewDoc& doc, QPagedPaintDevice& device, int first, int last);

// Pages first..last as a PDF into `file` (a print to a file) of that page
// layout and resolution: made complete in a w32::userfile::Target's work
// file, then put in place by what the name is; the document's own files
// (ownFiles()) are refused and a FIFO waits for its reader a bounded time.
// Not printed: *error says which file and why when the file was at fault
// (nothing was then written to it).
PrintOutcome printToFile(const CImgviewDoc& doc, const QPageLayout& layout, int resolution, const std::string& file,
                         int first, int last, std::string* error);

// The headless target of ULV_VIEWER_PRINTER: a CUPS queue name (the pages
// go to it as one PDF job), or "file:PATH.pdf" for a PDF file (printToFile).
// Prints every page; messages go to stderr. false when nothing was printed.
bool printHeadless(const CImgviewDoc& doc, const std::string& target);

}  // namespace viewerui
