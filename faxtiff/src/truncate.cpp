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
    copyinput_c in;
    copyoutput_c out(output, input);
    tiffpageinfo_s d{};
    bool ok = in.open(input) && out.create() && in.first(d);
    if (ok) {
        tiffpagereader_c reader;
        for (std::uint32_t n = 1;; ++n) {
            if (n >= first && n <= last) {
                if (!in.load(reader, d, progress)) {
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
            if (n >= last) break;
            if (!in.next(d)) {
                ok = in.ended();
                break;
            }
        }
    }
    // The input is closed first: the output may name it.
    in.close();
    return ok && out.commit() ? 1 : 0;
}
