// Recovery: every line decoded and coded again into a copy, and the copy
// put in the place of the original once whole (the writer of users' files:
// renamed onto a regular file, written into a file with other names, a
// link's file written and the link kept), so the original is never gone
// before the whole copy is there.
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
#include "w32/text.h"

namespace bxpages {

namespace {

constexpr int kMaxLinesPerPage = 100000;
constexpr unsigned kGoodEnough = 10;  // refused lines per thousand
constexpr unsigned kNoise = 1000;     // as many refused lines as delivered

bool exists(const char* path) { return ulvhlps::hlp_files::doesfileexist(path) == 1; }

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
    int k = 0;
    unsigned misfits = 0;  // lines whose codes gave another width than 1728 pixels
    for (; ok && k < kMaxLinesPerPage && reader.readline(line, sizeof line) == kFaxLineBytes; ++k) {
        ok = writecodedline(*fo, &writer, line, kFaxLineBytes, 1);
        ++lines;
        if (reader.lastpixels() != kFaxPixels) ++misfits;
    }
    if (!writer.flush()) ok = false;
    if (!ok) fo->writeerror = true;
    // Lines of another width are damaged too: they count as refused when
    // copies are compared (noise read in the other bit order is mostly such).
    errors += static_cast<unsigned>(reader.errorlines()) + misfits;
    // A page that cannot be read (its width, its coding) or of which no line
    // decodes in this bit order is not recovered: the copy fails.
    return ok && !reader.failed() && k > 0;
}

// Sizes compare as the file helpers give them (0xFFFFFFFF when unknown).
w32::DWORD filebytes(const std::string& path) { return ulvhlps::hlp_files::getfilesize(path.c_str()); }

}  // namespace

namespace {

// Recovers inpath into the file at work (a work file of the output).
bool recoverinto(const char* inpath, const char* work, int lsbfirst, unsigned* errorpermille) {
    int out = -1, in = -1;
    if (tiffCreateFile(work, &out) != 0) return false;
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
    if (!ok) return false;
    if (errorpermille) *errorpermille = lines > errors ? static_cast<unsigned>(std::uint64_t(errors) * 1000 / lines) : 1000;
    return true;
}

}  // namespace

int recoverfax(const char* inpath, const char* outpath, int lsbfirst, unsigned* errorpermille) {
    if (!inpath || !outpath || !exists(inpath)) return 0;
    outputfile_c out(outpath, inpath, {inpath});
    if (!out.ok()) return 0;
    const std::string work = w32::text::utf8ToAnsi(out.workutf8());
    return recoverinto(inpath, work.c_str(), lsbfirst, errorpermille) && out.commit() ? 1 : 0;
}

namespace {

// Recovers inpath into out's work file in the bit order asked; when that
// copy fails or refuses more than kGoodEnough lines in a thousand, a second
// copy in the other order is made and the better of the two stays in the
// work file: the one that refused fewer lines, else the larger (the second
// when both are as large). False when neither copy was made or both are
// noise.
bool recoverbetter(const char* inpath, outputfile_c& out, int lsbfirst) {
    const std::string first = w32::text::utf8ToAnsi(out.workutf8());
    unsigned e1 = 0, e2 = 0;
    // A copy that refused as many lines as it delivered is noise (a page
    // read in the other bit order, stray zeros taken for EOLs), no recovery.
    const bool firstok = recoverinto(inpath, first.c_str(), lsbfirst, &e1) && e1 < kNoise;
    if (firstok && e1 <= kGoodEnough) return true;
    // Both copies are work files of the output: the other goes with the
    // work folder.
    const std::string second =
        w32::text::utf8ToAnsi(out.scratch("m~" + out.workutf8().substr(out.workutf8().rfind('/') + 1)));
    const bool secondok = recoverinto(inpath, second.c_str(), lsbfirst ? 0 : 1, &e2) && e2 < kNoise;
    if (!firstok && !secondok) return false;
    const bool takesecond = !firstok || (secondok && (e2 < e1 || filebytes(first) <= filebytes(second)));
    return !takesecond || sys()->MoveFileExA(second.c_str(), first.c_str(), w32::MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffRecoverFaxEx(const char* inpath, const char* outpath, int lsbfirst) {
    if (!inpath || !outpath || !exists(inpath)) return 0;
    outputfile_c out(outpath, inpath, {inpath});
    if (!out.ok()) return 0;
    return recoverbetter(inpath, out, lsbfirst) && out.commit() ? 1 : 0;
}

BXPAGES_API int tiffRecoverFax(const char* path) {
    if (!path) return kRecoverNullPath;
    if (!exists(path)) return kRecoverNoFile;
    outputfile_c out(path, path);
    if (!out.ok()) return kRecoverFailed;
    return recoverbetter(path, out, 1) && out.commit() ? kRecoverRepaired : kRecoverFailed;
}
