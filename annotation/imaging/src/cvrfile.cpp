// The template exports: recognising, reading and writing .cvr files.
#include <cstdio>
#include <string>

#include "cvrformat.h"
#include "cvrsession.h"
#include "engine.h"
#include "images.h"
#include "names.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/userfile.h"

namespace cvr = vad32qq::cvr;
using namespace vad32qq;

namespace {

// Opens cover-page templates into an annotation session and writes a session back out as one.
// qqOpenCoverPage checks the file, settles which handle to read (the file itself or a private
// copy), works out a base width and hands the open handle to qqReadCoverPageRecords, which turns
// each record into an object of the session. The file position is the shared state here: the
// signature must be consumed before the version, and the version before the records. Saving takes
// the opposite path, from the session through coverfile to writeFile.
constexpr std::int32_t blank_width = 1728;

struct file {
    w32::HANDLE h = w32::INVALID_HANDLE_VALUE;
    explicit file(w32::HANDLE handle) : h(handle) {}
    ~file() {
        if (ok()) w32::CloseHandle(h);
    }
    file(const file&) = delete;
    file& operator=(const file&) = delete;
    bool ok() const { return h != w32::INVALID_HANDLE_VALUE && h != nullptr; }
};

w32::HANDLE openfile(const char* name, w32::DWORD access, w32::DWORD share) {
    return w32::CreateFileA(name, access, share, nullptr, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The source borrows the handle, which must stay open while the source is used. ReadFile may give
// fewer bytes than asked, so the loop repeats until n bytes are there; a failure and the end of
// the file both show only as a short count.
cvr::source sourceof(w32::HANDLE h) {
    return [h](void* buffer, std::size_t n) -> std::size_t {
        std::size_t total = 0;
        while (total < n) {
            w32::DWORD got = 0;
            if (!w32::ReadFile(h, static_cast<char*>(buffer) + total, static_cast<w32::DWORD>(n - total), &got,
                               nullptr) ||
                got == 0)
                break;
            total += got;
        }
        return total;
    };
}

// Asks for 21 bytes because hassignature wants one byte beyond the 20 of the signature, then seeks
// back to offset 20 so that the next read begins at the version.
bool readsignature(w32::HANDLE h) {
    char start[21];
    const std::size_t got = sourceof(h)(start, sizeof start);
    if (!cvr::hassignature(std::string_view(start, got))) return false;
    return w32::SetFilePointer(h, static_cast<w32::LONG>(cvr::signature.size()), nullptr, w32::FILE_BEGIN) !=
           w32::INVALID_SET_FILE_POINTER;
}

bool exists(const std::string& name) { return w32::GetFileAttributesA(name.c_str()) != w32::INVALID_FILE_ATTRIBUTES; }

}  // namespace

VAD32QQ_API std::int16_t qqIsCoverPageFile(const char* name) {
    if (!name || !*name) return 0;
    file f(openfile(name, w32::GENERIC_READ, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE));
    if (!f.ok()) return 0;
    char start[21];
    return cvr::hassignature(std::string_view(start, sourceof(f.h)(start, sizeof start))) ? 1 : 0;
}

VAD32QQ_API std::int16_t qqReadCoverPageRecords(void* handle, std::int16_t session, std::uint32_t dc,
                                                std::int32_t basewidth) {
    const cvr::source in = sourceof(static_cast<w32::HANDLE>(handle));
    std::uint32_t version = 0;
    std::int16_t result = 0;
    if (cvr::readversion(in, version)) {
        cvr::record r;
        // The record count in the header is not consulted: reading stops when readrecord finds no
        // whole record. A record after the first 65,535 gives err_memory, and objects added before
        // a failure stay in the session.
        for (std::size_t n = 0; cvr::readrecord(in, r); ++n) {
            if (n >= cvr::max_records) {
                result = cvr::err_memory;
                break;
            }
            result = addcoverrecord(session, dc, r, version, basewidth);
            if (result < 0) break;
        }
    }
    // A freshly read template counts as unchanged.
    an_ClearViewDirtyFlag(session);
    return result;
}

VAD32QQ_API std::int16_t qqOpenCoverPage(std::int16_t session, std::uint32_t dc, const char* name, std::uint16_t,
                                         std::uint16_t* tempcopy) {
    if (!qqIsCoverPageFile(name)) return cvr::err_notemplate;
    char full[QQ_NAME_BUFFER];
    const w32::DWORD n = w32::GetFullPathNameA(name, sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return cvr::err_memory;

    std::string readname = full;
    std::uint16_t copied = 0;
    // Opening for writing without sharing succeeds only if the file is writable and not open
    // elsewhere, so this serves as a test; the handle is then swapped for a read-only one that
    // lets others read.
    w32::HANDLE h = openfile(full, w32::GENERIC_READ | w32::GENERIC_WRITE, 0);
    if (h != w32::INVALID_HANDLE_VALUE) {
        w32::CloseHandle(h);
        h = openfile(full, w32::GENERIC_READ, w32::FILE_SHARE_READ);
    } else {
        // In use or read-only: read a private copy.
        file probe(openfile(full, w32::GENERIC_READ, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE));
        if (!probe.ok()) return cvr::err_notemplate;
        char folder[QQ_NAME_BUFFER], temp[QQ_NAME_BUFFER + 16];
        if (!w32::GetTempPathA(sizeof folder, folder) || !w32::GetTempFileNameA(folder, "ano", 0, temp))
            return cvr::err_copy;
        // GetTempFileNameA has already created the file, so the copy must be allowed to overwrite
        // it, and a failed copy must delete it.
        if (!w32::CopyFileA(full, temp, w32::FALSE)) {
            w32::DeleteFileA(temp);
            return cvr::err_copy;
        }
        readname = temp;
        copied = 1;
        h = openfile(temp, w32::GENERIC_READ, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE);
        if (h == w32::INVALID_HANDLE_VALUE) {
            w32::DeleteFileA(temp);
            return cvr::err_copy;
        }
    }
    if (h == w32::INVALID_HANDLE_VALUE) return cvr::err_notemplate;
    file f(h);
    if (!readsignature(f.h)) {
        if (copied) w32::DeleteFileA(readname.c_str());
        return cvr::err_notemplate;
    }

    std::int32_t basewidth = 0;
    const std::string base = names::coverbase(readname);
    // A base image that exists decides the width; if it cannot be opened, the width stays 0 and
    // becomes 1728 without asking the session's image. The width matters only to text records
    // whose own width is 0.
    if (exists(base)) {
        an_SetBasePage(base.c_str(), session, 0);
        const std::int16_t img = qq_OpenFile(base.c_str());
        if (img >= 0) {
            basewidth = qq_GetTrueImgWidth(img);
            qq_CloseFile(img);
        }
    } else if (const std::int16_t shown = imageofsession(session); shown >= 0) {
        basewidth = qq_GetTrueImgWidth(shown);
    }
    // A session that shows no page yet stands for the blank page a template
    // without its base image is opened on.
    if (basewidth <= 0) basewidth = blank_width;
    const std::int16_t result = qqReadCoverPageRecords(f.h, session, dc, basewidth);
    // The private copy has served its purpose once read.
    if (copied) {
        w32::CloseHandle(f.h);
        // Keeps the destructor of f from closing the handle a second time.
        f.h = w32::INVALID_HANDLE_VALUE;
        w32::DeleteFileA(readname.c_str());
    }
    // Written only on success; 1 says that the records came from a copy, which is already deleted
    // by now.
    if (result == 0 && tempcopy) *tempcopy = copied;
    return result;
}

VAD32QQ_API std::int16_t qq_SaveAsCvr(std::int16_t handle, const char* name) {
    image* im = annotated(handle);
    if (!im) return -1;
    if (!name || !*name) return cvr::err_create;
    // Never onto the page or a stamp the template shows. A new file takes
    // the opened document's mode within the umask.
    w32::userfile::Options options;
    options.source = im->opened;
    options.ownFiles = engine::ownimages(im->session);
    w32::userfile::Fault fault{};
    if (!w32::userfile::writeFile(name, coverfile(im->session), options, nullptr, &fault)) {
        // Every failed write returns err_create; only the last error tells the caller that the
        // name was one of the session's own files.
        if (fault == w32::userfile::Fault::ownfile) setlasterror(err_ownimage);
        return cvr::err_create;
    }
    // Reached only after a successful write, so a failed save leaves the dirty flag as it was.
    an_ClearViewDirtyFlag(im->session);
    return 0;
}

VAD32QQ_API std::int16_t qq_WasCoverpageOpened(std::int16_t handle) {
    const image* im = find(handle);
    return im && im->cover ? 1 : 0;
}
