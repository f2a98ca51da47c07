/*
 * Loads a job's attachments into memory, in job order, as all or nothing. For each entry,
 * loadAttachments has loadOne check the path, open the file, measure it, read it whole and derive
 * its type id from the path. The first failure is logged, empties the list and hands its code to
 * the caller.
 */
#include "attachments.h"

#include <climits>
#include <new>

#include "cgw/gatewaylog.h"
#include "filetype.h"
#include "ulvhlps/filehelpers.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"

namespace onx {
namespace {

using cgw::logError;

// Closes the handle on each return path of loadOne. Don't copy it: both copies would close the
// same handle.
struct FileHandle {
    w32::HANDLE h;
    ~FileHandle() {
        if (h != w32::INVALID_HANDLE_VALUE) w32::CloseHandle(h);
    }
};

std::int32_t loadOne(const char16_t* path, int index, LoadedFile& out) {
    // A null path ends here too, which is how a job with a count but no attachment array fails.
    if (!path || !ulvhlps::hlp_files::doesfileexistw(path)) {
        logError("One of supplied attachments does not exist");
        return CGW_E_OPENATTACH;
    }
    const std::string shown = w32::text::utf16ToUtf8(w32::text::view(path));
    cgw::logInfo("cgwSendMessageEx _ Adding attachment. File:'%s' [0.8#%d]", shown.c_str(), index);
    FileHandle file{w32::CreateFileW(path, w32::GENERIC_READ, w32::FILE_SHARE_READ, nullptr, w32::OPEN_EXISTING,
                                     w32::FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == w32::INVALID_HANDLE_VALUE) {
        logError("CreateFile failed opening attachment file for reading, Error %u",
                 static_cast<unsigned>(w32::GetLastError()));
        return CGW_E_OPENATTACH;
    }
    w32::LARGE_INTEGER size{};
    if (!w32::GetFileSizeEx(file.h, &size)) {
        logError("Failed obtaining Attachment file size for file:'%s', Error %u", shown.c_str(),
                 static_cast<unsigned>(w32::GetLastError()));
        return CGW_E_OPENATTACH;
    }
    // The bound keeps the int size and the bytes + 1 below in range: 2147483646 bytes pass,
    // 2147483647 are refused.
    if (size.QuadPart < 0 || size.QuadPart >= INT_MAX) {
        logError("Attachment file:'%s' is too large to be sent (%lld bytes)", shown.c_str(),
                 static_cast<long long>(size.QuadPart));
        return CGW_E_MEMORY;
    }
    const auto bytes = static_cast<w32::DWORD>(size.QuadPart);
    // An empty file still gets a one-byte buffer, with size 0.
    out.bytes.reset(new (std::nothrow) unsigned char[bytes + 1]);
    if (!out.bytes) {
        logError("Not Enough Memory to load attachment file");
        return CGW_E_MEMORY;
    }
    w32::DWORD read = 0;
    if (!w32::ReadFile(file.h, out.bytes.get(), bytes, &read, nullptr)) {
        logError("Failed reading data from attachment file, Error %u", static_cast<unsigned>(w32::GetLastError()));
        return CGW_E_OPENATTACH;
    }
    // A short read is an error, so a file that shrank after being measured is not passed on
    // truncated.
    if (read != bytes) {
        logError("ReadFile did not read the same amount of bytes requested, %d != %d", static_cast<int>(bytes),
                 static_cast<int>(read));
        return CGW_E_OPENATTACH;
    }
    out.size = static_cast<int>(bytes);
    out.typeId = fileTypeId(w32::text::view(path));
    return CGW_OK;
}

}  // namespace

std::int32_t loadAttachments(const SendMessageExRecord& job, std::vector<LoadedFile>& files) {
    files.clear();
    // Sized up front so that files[i] belongs to attachments[i]; a count of 0 succeeds with an
    // empty list.
    files.resize(job.attachmentCount);
    for (std::uint32_t i = 0; i < job.attachmentCount; ++i) {
        std::int32_t rc = loadOne(job.attachments ? job.attachments[i].path : nullptr, static_cast<int>(i), files[i]);
        if (rc != CGW_OK) {
            files.clear();
            return rc;
        }
    }
    return CGW_OK;
}

}  // namespace onx
