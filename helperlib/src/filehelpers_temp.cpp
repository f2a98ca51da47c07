// The temporary folder and unique paths inside it.
#include <string>

#include "filenames.h"
#include "fileio.h"
#include "ulvhlps/filehelpers.h"

namespace ulvhlps {

using namespace w32;
using filenames::widen;

namespace {

using u16 = std::u16string;

// The temporary folder, else the Windows folder, else the current folder;
// empty when none can be read.
u16 tempfolder() {
    auto* io = fileio::get();
    WCHAR buffer[MAX_PATH + 1];
    DWORD n = io->GetTempPathW(MAX_PATH + 1, buffer);
    // The call returns 0 on failure and the needed size when the buffer is too small; both lead on
    // to the next folder.
    if (n > 0 && n <= MAX_PATH) return u16(buffer, n);
    UINT w = io->GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    // Joining with empty text is there to end the folder with a separator, which GetTempPathW()
    // already supplies.
    if (w > 0 && w <= MAX_PATH) return filenames::join(u16(buffer, w), u"");
    n = io->GetCurrentDirectoryW(MAX_PATH + 1, buffer);
    if (n > 0 && n <= MAX_PATH) return filenames::join(u16(buffer, n), u"");
    return u16();
}

template <class Ch>
int temppath(Ch* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    u16 folder = tempfolder();
    return !folder.empty() && filenames::putwhole(buffer, size, folder);
}

// The extension is ext, else what follows the last dot of name, else TMP: "report.tar.gz" gives
// "gz", while "report" and "report." give "TMP". Nothing else of name is used.
template <class Ch>
int tempfile(Ch* out, int size, const Ch* ext, const Ch* name) {
    if (!out || size <= 0) return 0;
    u16 x = ext ? widen(ext) : u16();
    if (x.empty() && name) {
        u16 n = widen(name);
        auto dot = n.rfind(u'.');
        if (dot != u16::npos) x = n.substr(dot + 1);
    }
    if (x.empty()) x = u"TMP";
    // The folder step reads up to 511 characters.
    WCHAR folder[512];
    // Folder and full path are built in local buffers, so out is not touched when either step
    // fails. A temporary folder too long for the first buffer makes the whole call fail.
    if (!hlp_files::gettemppathw(folder, 511)) return 0;
    WCHAR full[1024];
    if (!hlp_files::getuniquefilenamew(folder, x.c_str(), nullptr, 0, full, 1024)) return 0;
    return filenames::putwhole(out, size, full);
}

}  // namespace

int hlp_files::gettemppath(char* buffer, int size) { return temppath(buffer, size); }
int hlp_files::gettemppathw(WCHAR* buffer, int size) { return temppath(buffer, size); }
int hlp_files::gettempfilename(char* out, int size, const char* ext, const char* name) {
    return tempfile(out, size, ext, name);
}
int hlp_files::gettempfilenamew(WCHAR* out, int size, const WCHAR* ext, const WCHAR* name) {
    return tempfile(out, size, ext, name);
}

}  // namespace ulvhlps
