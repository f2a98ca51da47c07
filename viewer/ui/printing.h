// Printing a document: the annotated copy ("ANO" + hex in the private temp
// folder, burnt in, since the kit prints images) goes to the kit's print
// call on a printer device and is deleted after; when the copy cannot be
// written the plain file prints and the caller tells the user.
#pragma once

#include <string>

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

// The headless target of ULV_VIEWER_PRINTER: a CUPS queue name (the pages
// go to it as one PDF job), or "file:PATH.pdf" for a PDF file. Prints every
// page; messages go to stderr. false when nothing was printed.
bool printHeadless(const CImgviewDoc& doc, const std::string& target);

}  // namespace viewerui
