// Unstripify: every page copied as one strip, its coded data as it is. The
// new file is a work file of the given one, put in its place once every
// page was copied (a link's file written and the link kept, a file with
// other names written into).
#include <algorithm>
#include <cstring>
#include <string>

#include "codecpage.h"
#include "faxtiff/repair.h"
#include "handles.h"
#include "outputpath.h"
#include "pagecheck.h"
#include "pagereader.h"
#include "sysio.h"
#include "ulvhlps/filehelpers.h"
#include "w32/text.h"

namespace bxpages {

namespace {

// Whether libtiff reads the page's strips joined into one as it reads them
// apart. A strip that ends within a line (its last bytes lost) is read up
// to its end and the next strip from its EOL; joined, that line's codes run
// on into the next strip's EOL and libtiff loses the line after it. Rows
// libtiff cannot read apart are not compared.
bool joinsalike(tifffile_s& f) {
    codecpage_c apart, joined;
    if (!apart.open(f) || !joined.open(f, true)) return false;
    std::uint8_t a[kFaxLineBytes], b[kFaxLineBytes];
    for (;;) {
        if (apart.readrow(a) != 1) return true;
        if (joined.readrow(b) != 1 || std::memcmp(a, b, sizeof a) != 0) return false;
    }
}

bool copypage(int in, int out, tiffpageinfo_s d) {
    if (!bilevelpage(d)) return false;
    // Without a FillOrder tag the data is most significant bit first; the
    // engine would write such a page as FillOrder 2.
    if (d.fillorder == 0) d.fillorder = 1;
    tifffile_s* fi = slot(in);
    if (!fi) return false;
    // Group 4 and two-dimensional Group 3 strips each start from a white
    // reference line (Group 4 strips end with their own end-of-block code):
    // joined as they are, the strips after the first would be lost. Strips
    // of lines without EOLs each begin on a byte boundary: joined, their
    // padding bits would sit inside the lines. Only modified Huffman strips
    // with EOLs join, and only when joined they read as they do apart.
    if (fi->strips.size() > 1) {
        if (referencecoded(d)) return false;
        tiffpagereader_c reader;
        reader.bind(in, fi);
        if (reader.withouteols() || !joinsalike(*fi)) return false;
    }
    // A strip that runs past the end of the file (a file cut short) would
    // be copied as what is left of it, under a byte count that hides the
    // loss from every reader.
    if (stripspastend(*fi)) return false;
    const std::uint32_t total = fi->databytes;  // the strips' total, bounded by the file's size
    if (total == 0) return false;  // a page without data is no page
    if (tiffAppendPage(out, &d) != 0) return false;
    tifffile_s* fo = slot(out);
    if (!fo) return false;
    fo->written = 0;
    fo->lines = d.length;
    std::uint8_t buf[256];
    std::uint32_t copied = 0;
    while (copied < total) {
        const long want = static_cast<long>(std::min<std::uint32_t>(sizeof buf, total - copied));
        const long n = readstrips(*fi, buf, want);
        if (n <= 0) break;
        if (!writeall(fo->file, buf, static_cast<std::size_t>(n))) {
            fo->writeerror = true;
            return false;
        }
        fo->written += static_cast<std::uint32_t>(n);
        copied += static_cast<std::uint32_t>(n);
    }
    return true;
}

}  // namespace

}  // namespace bxpages

using namespace bxpages;

BXPAGES_API int tiffUnstripify(const char* path) {
    if (!path || ulvhlps::hlp_files::doesfileexist(path) != 1) return 0;
    bxpages::outputfile_c work(path, path);
    if (!work.ok()) return 0;
    const std::string temp = w32::text::utf8ToAnsi(work.workutf8());
    int out = -1, in = -1;
    if (tiffCreateFile(temp.c_str(), &out) != 0) return 0;
    setacceptg4(out, 1);
    bool ok = tiffOpenFile(path, &in) == 0;
    if (ok) {
        setacceptg4(in, 1);
        tiffpageinfo_s d{};
        int pages = 0;
        for (int r = tiffFindFirstPage(in, &d); ok && r == 0; r = tiffFindNextPage(in, &d)) {
            ok = copypage(in, out, d);
            ++pages;
        }
        if (pages == 0 || (ok && pagesleft(in))) ok = false;
        tiffCloseFile(in);
    }
    if (tiffCloseFile(out) != 0) ok = false;
    return ok && work.commit() ? 1 : 0;
}
