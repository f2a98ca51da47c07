// tiffTruncate: a range of pages of a fax file copied into a new file.
#include "faxtiff/bxpagecut.h"
#include "handles.h"
#include "pagecopy.h"
#include "pagewriter.h"

using namespace bxpages;

BXPAGES_API int tiffTruncate(const char* input, const char* output, std::uint32_t first, std::uint32_t last,
                             tiffprogress_f progress) {
    if (!input || !output) return 0;
    progress = progressor(progress);
    int in = -1;
    if (tiffOpenFile(input, &in) != 0) return 0;
    copyoutput_c out(output);
    tiffpageinfo_s d{};
    bool ok = out.create() && tiffFindFirstPage(in, &d) == 0;
    if (ok) {
        tiffpagereader_c reader;
        for (std::uint32_t n = 1;; ++n) {
            if (n >= first && n <= last) {
                progress("loading page...");
                reader.bind(in, slot(in));
                if (!decodable(d) || !reader.decodepage() || reader.pagelines() == 0) {
                    ok = false;
                    break;
                }
                progress("saving...");
                if (!out.appendpage(writtenpageinfo(d)) ||
                    !writepagelines(out.handle(), &reader, d.yres > 100, 0, -1)) {
                    ok = false;
                    break;
                }
                progress("ready...");
            }
            // The pages after the range change nothing.
            if (n >= last || tiffFindNextPage(in, &d) != 0) break;
        }
    }
    tiffCloseFile(in);
    // The input is closed first: the output may name it.
    return ok && out.commit() ? 1 : 0;
}
