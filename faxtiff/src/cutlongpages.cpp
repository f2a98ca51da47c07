// tiffCutLongPages: a fax file copied into a new one with its long pages
// cut into pages of a given length ("CutPagesPercentage" says how much
// longer than that a page may be before it is cut).
#include <cstdio>
#include <cstdlib>

#include "cutplan.h"
#include "faxtiff/bxpagecut.h"
#include "handles.h"
#include "pagecopy.h"
#include "pagewriter.h"
#include "w32/error.h"
#include "w32/system.h"

using namespace bxpages;

namespace {

constexpr int kDefaultPercentage = 50;

// The percentage from the environment (at most three characters), or 50
// with a text to the callback. A value too long for the four-character
// buffer counts as unreadable.
int cutpercentage(tiffprogress_f progress) {
    char value[4] = {};
    w32::SetLastError(0);
    const w32::DWORD n = w32::GetEnvironmentVariableA("CutPagesPercentage", value, sizeof value);
    if (n == 0 || n >= sizeof value) {
        const w32::DWORD error = n == 0 ? w32::GetLastError() : w32::ERROR_INSUFFICIENT_BUFFER;
        char text[160];
        std::snprintf(text, sizeof text,
                      "Error returning 'CutPagesPercentage' environment variable [err. 0x%08x].  The default value "
                      "(50%%) will be used",
                      static_cast<unsigned>(error));
        progress(text);
        return kDefaultPercentage;
    }
    const int p = std::atoi(value);
    if (p > 100 || p < 0) {
        progress("CutPagesPercentage's exceeded limits. The default value (50%%) will be used");
        return kDefaultPercentage;
    }
    return p;
}

// Writes the pieces of one decoded page, each filled up with white lines to
// `length`; all-white pieces are dropped. A piece that cannot be appended
// abandons the rest of the page.
void cutpage(copyoutput_c& out, const tiffpagereader_c& reader, const tiffpageinfo_s& page, bool fine,
             std::uint32_t length, tiffprogress_f progress) {
    progress("processing...");
    const auto lines = static_cast<std::uint32_t>(reader.pagelines());
    std::vector<bool> dark(lines);
    for (std::uint32_t k = 0; k < lines; ++k) dark[k] = darkline(reader.page() + std::size_t(k) * kFaxLineBytes);
    for (const auto& [first, end] : cutpieces(dark, length)) {
        if (end > first) {
            bool white = true;
            for (std::uint32_t k = first; white && k < end; ++k)
                white = whiteline(reader.page() + std::size_t(k) * kFaxLineBytes);
            if (white) {
                progress("white page found, will not save...");
            } else {
                progress("saving...");
                if (!out.appendpage(page)) return;
                const std::uint32_t before = fillbefore(end - first, length);
                const std::uint32_t after = length - (end - first) - before;
                writewhitelines(out.handle(), before, fine);
                writepagelines(out.handle(), &reader, fine, static_cast<int>(first), static_cast<int>(end));
                writewhitelines(out.handle(), after, fine);
            }
        }
        progress("processing...");
    }
}

}  // namespace

BXPAGES_API int tiffCutLongPages(const char* input, const char* output, std::uint32_t length,
                                 tiffprogress_f progress) {
    if (!input || !output || length <= 20) return 0;
    progress = progressor(progress);
    const auto percentage = static_cast<std::uint32_t>(cutpercentage(progress));
    copyinput_c in;
    copyoutput_c out(output, input);
    tiffpageinfo_s d{};
    bool ok = in.open(input) && out.create() && in.first(d);
    if (ok) {
        tiffpagereader_c reader;
        do {
            const tiffpageinfo_s page = writtenpageinfo(d);
            const bool fine = d.yres > 100;
            if (!in.load(reader, d, progress)) {
                ok = false;
                break;
            }
            const auto lines = static_cast<std::uint32_t>(reader.pagelines());
            if (lines <= length * (100 + percentage) / 100) {
                progress("saving...");
                if (!out.appendpage(page)) {
                    ok = false;
                    break;
                }
                writepagelines(out.handle(), &reader, fine, 0, -1);
            } else {
                cutpage(out, reader, page, fine, length, progress);
            }
            progress("ready...");
        } while (in.next(d));
        if (ok && !in.ended()) ok = false;
    }
    // The input is closed first: the output may name it.
    in.close();
    return ok && out.commit() ? 1 : 0;
}
