// Recovery: every line decoded and coded again into a copy, and the copy
// put in the place of the original by one atomic rename, so the original is
// never gone before the whole copy is there.
#include "recovery.h"

#include <cstring>
#include <string>

#include "faxtiff/repair.h"
#include "handles.h"
#include "lazywriter.h"
#include "outputpath.h"
#include "pagecheck.h"
#include "pagereader.h"
#include "pagewriter.h"
#include "sysio.h"
#include "ulvhlps/filehelpers.h"
#include "w32/file.h"

namespace bxpages {

namespace {

constexpr int kMaxLinesPerPage = 100000;
constexpr unsigned kGoodEnough = 10;  // refused lines per thousand

bool exists(const char* path) { return ulvhlps::hlp_files::doesfileexist(path) == 1; }

void removefile(const char* path) {
    if (path && *path && exists(path)) sys()->DeleteFileA(path);
}

// Copies one page of the input onto a new page of the output.
bool recoverpage(int in, int out, const tiffpageinfo_s& d, int lsbfirst, unsigned& lines, unsigned& errors) {
    // Two-dimensional and Group 4 lines cannot be recovered line by line; a
    // copy of them coded as modified Huffman would be no recovery.
    if (!modifiedhuffmanpage(d)) return false;
    tiffpageinfo_s o = defaultpageinfo(d.yres > 100);
    if (tiffAppendPage(out, &o) != 0) return false;
    tifffile_s* fi = slot(in);
    tifffile_s* fo = slot(out);
    if (!fi || !fo) return false;
    tiffpagereader_c reader;
    reader.bind(in, fi);
    reader.setlsbfirst(d.fillorder == 0 ? 0 : lsbfirst);
    CLazyFileWriter writer(fo->file);
    std::uint8_t line[256];
    bool ok = true;
    for (int k = 0; ok && k < kMaxLinesPerPage && reader.readline(line, sizeof line) == kFaxLineBytes; ++k) {
        ok = writecodedline(*fo, &writer, line, kFaxLineBytes, 1);
        ++lines;
    }
    if (!writer.flush()) ok = false;
    if (!ok) fo->writeerror = true;
    errors += static_cast<unsigned>(reader.errorlines());
    return ok;
}

// Sizes compare as the file helpers give them (0xFFFFFFFF when unknown).
w32::DWORD filebytes(const std::string& path) { return ulvhlps::hlp_files::getfilesize(path.c_str()); }

}  // namespace

int recoverfax(const char* inpath, const char* outpath, int lsbfirst, unsigned* errorpermille) {
    if (!inpath || !outpath || !exists(inpath)) return 0;
    if (samefile(inpath, outpath)) return 0;
    int out = -1, in = -1;
    if (tiffCreateFile(outpath, &out) != 0) return 0;
    bool ok = tiffOpenFile(inpath, &in) == 0;
    unsigned lines = 0, errors = 0;
    int pages = 0;
    if (ok) {
        tiffpageinfo_s d{};
        for (int r = tiffFindFirstPage(in, &d); ok && r == 0; r = tiffFindNextPage(in, &d)) {
            ok = recoverpage(in, out, d, lsbfirst, lines, errors);
            ++pages;
        }
    }
    // A copy without every page of the input is no recovery of it.
    if (pages == 0 || (ok && pagesleft(in))) ok = false;
    if (in >= 0) tiffCloseFile(in);
    if (tiffCloseFile(out) != 0) ok = false;
    if (!ok) {
        removefile(outpath);
        return 0;
    }
    if (errorpermille) *errorpermille = lines > errors ? static_cast<unsigned>(std::uint64_t(errors) * 1000 / lines) : 1000;
    return 1;
}

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffRecoverFaxEx(const char* inpath, const char* outpath, int lsbfirst) {
    return recoverfax(inpath, outpath, lsbfirst, nullptr);
}

BXPAGES_API int tiffRecoverFax(const char* path) {
    if (!path) return kRecoverNullPath;
    if (!exists(path)) return kRecoverNoFile;
    std::string first, second;
    unsigned e1 = 0, e2 = 0;
    if (!siblingname(path, "l~", "tif", first)) return kRecoverFailed;
    if (!recoverfax(path, first.c_str(), 1, &e1)) return kRecoverFailed;
    int result = kRecoverFailed;
    if (e1 <= kGoodEnough) {
        if (replacefile(path, first)) result = kRecoverRepaired;
    } else if (siblingname(path, "m~", "tif", second) && recoverfax(path, second.c_str(), 0, &e2)) {
        // The copy that refused fewer lines; when the second is no better,
        // the one that kept more data.
        const std::string* best = &second;
        if (!(e2 < e1)) best = filebytes(first) > filebytes(second) ? &first : &second;
        if (replacefile(path, *best)) result = kRecoverRepaired;
    }
    removefile(first.c_str());
    removefile(second.c_str());
    return result;
}
