// CImgviewDoc: one fax opened through the annotated image layer, with its
// annotations: the blank page, opening, the dirty question, Save (written
// complete, then put in place through w32::userfile), Export (burn-in or
// annotation file to another path) and closing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace viewerui {

inline constexpr const char* kBlankPage = "&1728x2200x204x196x1x1x";

class CImgviewDoc {
public:
    CImgviewDoc() = default;
    ~CImgviewDoc();
    CImgviewDoc(const CImgviewDoc&) = delete;
    CImgviewDoc& operator=(const CImgviewDoc&) = delete;

    // The blank page; false when the layer refused it.
    bool OnNewDocument();
    // false when the layer cannot open the file (the caller shows text 14).
    bool OnOpenDocument(const std::string& path);
    // Closes the image, saving nothing (the caller asked first).
    void OnCloseDocument();

    std::int16_t image() const { return image_; }
    const std::string& path() const { return path_; }
    bool isOpen() const { return image_ >= 0; }
    bool isDirty() const;
    int pageCount() const;
    // Forgets the unsaved annotations (the user answered No).
    void discardChanges();

    // Where Save keeps the annotations apart from the image: the annotation
    // file the layer opened (the document itself when it is one, or the
    // "fax.ANO" beside "fax.tif" that opening took), else the one beside
    // the image that the next opening takes; "" for the blank page. A
    // cover-page document keeps its annotations in its own file.
    std::string annotationTarget() const;

    enum class SaveResult { Saved, NothingToSave, NoFile, Failed };
    // Writes the annotations out complete, then puts them in place through
    // a w32::userfile::Target (a link's file written and the link kept, a
    // hard-linked file's names all kept, the replaced file's mode kept), so
    // a failure leaves every file as it was; the annotation file is saved
    // afresh under a work name "bxv" + 8 hex digits + its extension beside
    // the file first. burnIn
    // answers text 62 for fax and TIFF images opened without an annotation
    // file (true: the annotations are burnt into the pages, which replace
    // the image); otherwise they go to annotationTarget() and the image is
    // not touched, so it stays a file other programs read. On success with
    // reopen the image is closed and the file opened again, so the caller
    // refreshes its view; without (the document is closing) the closed
    // image is left alone. `target`, when given, is set to the file the
    // save writes (or would have written), for the failure's text.
    SaveResult save(const std::function<bool()>& burnIn, bool reopen = true, std::string* target = nullptr);

    // Export filter index (1-based, the save dialog's) to the output type of
    // the kit's writer; -1 for the annotation file (index 6).
    static int exportOutputType(int filterIndex, bool reverseBits);
    enum class ExportResult { Written, OwnPath, AnnotationName, Failed };
    // Refuses the document's own files (isOwnFile, and the layer's own-file
    // refusal for every further name) for every filter and ".ano" names for
    // burn-ins. The layer writes the export apart and puts it in place by
    // what the target is only when it is whole; Failed (every file as it
    // was, writeError() saying why) when it could not be written.
    ExportResult exportTo(const std::string& target, int filterIndex, bool reverseBits);
    // Whether `path` is, as the file system sees it (a link or another
    // spelling counts), a file this document is read from: the file opened,
    // its annotation file or a page's base image.
    bool isOwnFile(const std::string& path) const;
    // The files this document is read from or saves into: those of
    // isOwnFile, its annotation file and every stamp's image (for a
    // w32::userfile::Target's own files; some may not exist).
    std::vector<std::string> ownFiles() const;
    // Why the last Save or Export failed: which file or folder could not be
    // written and why; "" when that is not known.
    const std::string& writeError() const { return writeError_; }

    // The annotated pages as a fax file at `target` (burnt in); false when
    // they cannot be written.
    bool writeAnnotatedCopy(const std::string& target) const;

    // What another program's save request asks for (viewer/wire.h): the
    // annotation file with save option 17 or 34, or every page burnt in
    // with output type 0, 2, 3 or 10. The kit replaces `target` only with
    // a whole file. False when nothing was written or the request is none
    // of these.
    bool writeForRequest(unsigned long request, const std::string& target);
    static bool isBurnInRequest(unsigned long request);

private:
    // The file opened, the name the layer opened and every page's base image.
    std::vector<std::string> sourceFiles() const;

    std::int16_t image_ = -1;
    std::string path_;
    std::string opened_;  // the name the layer opened (its rewritten buffer)
    std::string writeError_;
};

// A fresh file name "prefix" + 8 hex digits + extension in folder, created
// empty and exclusively (mode 0600); "" when none could be made.
std::string makeWorkFile(const std::string& folder, const std::string& prefix, const std::string& extension);

}  // namespace viewerui
