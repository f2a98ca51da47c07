#include "document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "viewer/wire.h"
#include "w32/userfile.h"

namespace fs = std::filesystem;

namespace viewerui {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string extensionOf(const std::string& path) { return fs::path(path).extension().string(); }

// The name the layer looks for beside an image when it opens it: the
// extension (after the last "." of the last component) replaced by ".ANO",
// appended when there is none.
std::string annotationTwin(const std::string& path) {
    const auto separator = path.find_last_of("/\\:");
    const auto dot = path.rfind('.');
    const bool extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    return (extension ? path.substr(0, dot) : path) + ".ANO";
}

}  // namespace

std::string makeWorkFile(const std::string& folder, const std::string& prefix, const std::string& extension) {
    std::random_device rd;
    std::mt19937 gen(rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", unsigned(gen()));
        std::string name = (fs::path(folder) / (prefix.substr(0, 3) + hex + extension)).string();
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

CImgviewDoc::~CImgviewDoc() { OnCloseDocument(); }

bool CImgviewDoc::OnNewDocument() {
    char name[QQ_NAME_BUFFER] = {};
    std::strncpy(name, kBlankPage, sizeof name - 1);
    std::int16_t h = qq_AnnOpenFile(0, name, 0, 1);
    if (h < 0) return false;
    OnCloseDocument();
    image_ = h;
    path_.clear();
    opened_.clear();
    return true;
}

bool CImgviewDoc::OnOpenDocument(const std::string& path) {
    // A name that would not fit the layer's buffer is refused, never cut.
    if (path.size() >= QQ_NAME_BUFFER) return false;
    char name[QQ_NAME_BUFFER] = {};
    std::memcpy(name, path.data(), path.size());
    std::int16_t h = qq_AnnOpenFile(0, name, 0, 2);
    if (h < 0) return false;
    OnCloseDocument();
    image_ = h;
    path_ = path;
    opened_ = name;
    return true;
}

void CImgviewDoc::OnCloseDocument() {
    if (image_ < 0) return;
    qq_AnnCloseFile(image_, 0);
    image_ = -1;
}

bool CImgviewDoc::isDirty() const { return image_ >= 0 && (qq_AnnIsViewDirty(image_) & 0xFFFF) != 0; }

int CImgviewDoc::pageCount() const {
    if (image_ < 0) return 0;
    int n = qq_GetNumberOfPages(image_);
    return n < 0 ? 0 : n;
}

void CImgviewDoc::discardChanges() {
    if (image_ >= 0) qq_AnnClearFileDirtyFlag(image_);
}

std::string CImgviewDoc::annotationTarget() const {
    if (image_ < 0 || path_.empty()) return {};
    if (lower(extensionOf(opened_)) == ".ano") return opened_;
    if (qq_WasCoverpageOpened(image_)) return path_;  // opening looks for no twin beside a template
    return annotationTwin(path_);
}

CImgviewDoc::SaveResult CImgviewDoc::save(const std::function<bool()>& burnIn, bool reopen, std::string* written) {
    std::error_code ec;
    writeError_.clear();
    if (path_.empty() || !fs::exists(path_, ec)) return SaveResult::NoFile;
    if (!isDirty()) return SaveResult::NothingToSave;
    // The burn-in question is asked only of an image opened on its own: a
    // document the layer read from an annotation file saves into that file.
    const std::string e = lower(extensionOf(path_));
    const bool image = lower(extensionOf(opened_)) != ".ano";
    const bool burn = image && (e == ".fax" || e == ".tif" || e == ".tiff") && burnIn && burnIn();
    const std::string target = burn ? path_ : annotationTarget();
    if (written) *written = target.empty() ? path_ : target;
    if (target.empty()) return SaveResult::Failed;
    // The file is put in place by what it is (a link's file, every name of
    // a hard-linked one), keeping its mode; a new annotation file takes the
    // image's within the umask. Until then the document stays open and dirty.
    w32::userfile::Options options;
    options.source = path_;
    w32::userfile::Target placed(target, options);
    if (!placed.ok()) {
        writeError_ = placed.error();
        return SaveResult::Failed;
    }
    int result;
    std::string work;
    if (burn) {
        // The burn replaces the image the user chose to burn into.
        result = qq_AnnMergeFile(image_, placed.workPath().c_str(), 0, 0, std::int16_t(pageCount() - 1), 0, 0, 0, 0,
                                 0, 0);
    } else {
        // Saved afresh under a work name beside the file (where the layer
        // puts the image files it takes out), then handed to the Target.
        const std::string folder = fs::path(placed.path()).parent_path().string();
        work = makeWorkFile(folder.empty() ? "." : folder, "bxv", extensionOf(target));
        if (work.empty()) {
            // A save takes the document's images out beside it: it needs the
            // folder, even for a file that could be written into.
            const int err = errno;
            const std::string where = folder.empty() ? "." : folder;
            writeError_ = "cannot write " + target + ": " +
                          (err == EACCES || err == EPERM || err == EROFS
                               ? "the folder " + where + " may not be written (" + std::strerror(err) + ")"
                               : "no work file could be made in " + where);
            return SaveResult::Failed;
        }
        result = qq_AnnSaveImageEx(image_, work.c_str(), 34, 0);
    }
    const std::string made = burn ? placed.workPath() : work;
    std::error_code size;
    bool good = result == 0 && fs::exists(made, size) && fs::file_size(made, size) != 0;
    if (good && !burn) {
        fs::rename(work, placed.workPath(), ec);
        if (ec) {
            ec.clear();
            good = fs::copy_file(work, placed.workPath(), fs::copy_options::overwrite_existing, ec);
        }
    }
    if (!work.empty()) fs::remove(work, size);
    if (!good) {
        writeError_ = w32::userfile::lastFailure();
        return SaveResult::Failed;
    }
    if (!placed.commit()) {
        writeError_ = placed.error();
        return SaveResult::Failed;
    }
    qq_AnnClearFileDirtyFlag(image_);
    if (reopen) {
        const std::string path = path_;
        OnCloseDocument();
        OnOpenDocument(path);
    }
    return SaveResult::Saved;
}

int CImgviewDoc::exportOutputType(int filterIndex, bool reverseBits) {
    switch (filterIndex) {
    case 3: return 6;
    case 4: return 2;
    case 5: return 3;
    case 6: return -1;
    case 7: return 10;
    default: return reverseBits ? 0 : 1;
    }
}

namespace {

// A block's text up to a ';' (a reference's options), freed.
std::string referencedFile(std::uint32_t block) {
    std::string reference;
    if (!block) return reference;
    if (const std::uint8_t* text = an_LockBlock(block))
        reference.assign(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), 4096));
    an_FreePropertyList(block);
    return reference.substr(0, reference.find(';'));
}

}  // namespace

std::vector<std::string> CImgviewDoc::sourceFiles() const {
    std::vector<std::string> own = {path_, opened_};
    // Every page's base image (an embedded one names the annotation file).
    const std::int16_t session = image_ >= 0 ? qq_AnnGetHandle(image_) : -1;
    const int pages = session >= 0 ? an_NumberOfPages(session) : 0;
    for (int p = 0; p < pages; ++p) {
        std::uint16_t inFile = 0;
        if (std::string file = referencedFile(an_GetBasePage(session, std::int16_t(p), &inFile)); !file.empty())
            own.push_back(std::move(file));
    }
    return own;
}

std::vector<std::string> CImgviewDoc::ownFiles() const {
    std::vector<std::string> own = sourceFiles();
    own.push_back(annotationTarget());
    const std::int16_t session = image_ >= 0 ? qq_AnnGetHandle(image_) : -1;
    if (session < 0) return own;
    own.push_back(referencedFile(an_GetAnnotationFileName(session)));
    // Every stamp's image, also as a reference written on Windows names it.
    _ann_base_record_struct base{};
    for (std::uint32_t o = an_GetFirstBase(session, &base); o; o = an_GetNextBase(session, &base)) {
        _ann_bmp_record_struct bmp{};
        if (base.type != ANN_TYPE_BITMAP || an_GetBmpObj(session, o, &bmp) != 0) continue;
        std::string image(bmp.reference, strnlen(bmp.reference, sizeof bmp.reference));
        image = image.substr(0, image.find(';'));
        own.push_back(image);
        std::replace(image.begin(), image.end(), '\\', '/');
        own.push_back(image);
    }
    return own;
}

bool CImgviewDoc::isOwnFile(const std::string& target) const {
    std::error_code ec;
    for (const std::string& file : sourceFiles())
        if (!file.empty() && fs::equivalent(target, file, ec)) return true;
    return false;
}

CImgviewDoc::ExportResult CImgviewDoc::exportTo(const std::string& target, int filterIndex, bool reverseBits) {
    writeError_.clear();
    if (image_ < 0 || target.empty()) return ExportResult::Failed;
    const int type = exportOutputType(filterIndex, reverseBits);
    if (type != -1 && lower(extensionOf(target)) == ".ano") return ExportResult::AnnotationName;
    if (isOwnFile(target)) return ExportResult::OwnPath;
    // The layer puts every file in place by what the target is, only when
    // it is whole, and refuses the document's own files (3, last error -23;
    // also the further names of one file a page).
    const int result = type == -1 ? qq_AnnSaveImage(image_, target.c_str(), 34)
                                  : qq_AnnMergeFileEx(image_, target.c_str(), std::int16_t(type), 0,
                                                      std::int16_t(pageCount() - 1), 0, 0, 0, 0, 0, 0, 0);
    if (result == 0) return ExportResult::Written;
    if ((type == -1 ? result == -1 : result == 3) && qq_GetLastError() == -23) return ExportResult::OwnPath;
    writeError_ = w32::userfile::lastFailure();
    return ExportResult::Failed;
}

bool CImgviewDoc::writeAnnotatedCopy(const std::string& target) const {
    if (image_ < 0) return false;
    return qq_AnnMergeFile(image_, target.c_str(), 0, 0, std::int16_t(pageCount() - 1), 0, 0, 0, 0, 0, 0) == 0;
}

bool CImgviewDoc::isBurnInRequest(unsigned long request) {
    return request >= viewer::kSaveBurnIn0 && request <= viewer::kSaveBurnIn10;
}

bool CImgviewDoc::writeForRequest(unsigned long request, const std::string& target) {
    if (image_ < 0 || target.empty()) return false;
    switch (request) {
    case viewer::kSaveAnnotations17: return qq_AnnSaveImage(image_, target.c_str(), 17) == 0;
    case viewer::kSaveAnnotations34: return qq_AnnSaveImage(image_, target.c_str(), 34) == 0;
    default: break;
    }
    if (!isBurnInRequest(request)) return false;
    static constexpr std::int16_t kTypes[] = {0, 2, 3, 10};
    const std::int16_t type = kTypes[request - viewer::kSaveBurnIn0];
    return qq_AnnMergeFile(image_, target.c_str(), type, 0, std::int16_t(pageCount() - 1), 0, 0, 0, 0, 0, 0) == 0;
}

}  // namespace viewerui
