// The Group 4 road of page processing: each page read as a 1-bit bitmap,
// the header and footer bands laid over it, and written as a Group 4 page.
#include <tiffio.h>

#include <string>
#include <vector>

#include "faxtiff/bitmap.h"
#include "handles.h"
#include "processroads.h"
#include "tiffread.h"
#include "w32/text.h"

namespace bxpages {

namespace {

constexpr unsigned short kGroup4 = 4;  // TIFF Compression: CCITT Group 4

// A page of the input as a bitmap. libtiff walks the input; a fax page of
// 1728 pixels is decoded by the page reader, as every other road reads it
// (lines without EOLs, a page libtiff's codec refuses fails), any other
// page through libtiff.
class roadpage : public Bitmap_1bpp {
public:
    bool open(const char* path) {
        tifin_ = opentiffread(path);
        if (!tifin_) SetError(std::string("Bitmap_1bpp::CreateBitmapFromTiff():  Can't open ") + path + " for reading");
        return tifin_ != nullptr;
    }
    // The next directory after page number `pages` (see nextdirectory).
    int next(enginecursor& engine, int pages) { return nextdirectory(tifin_, engine, pages); }

    // Page `index` of the input, libtiff's current directory.
    bool read(enginecursor& engine, int index) {
        if (!enginepage(tifin_, engine, index)) return CreateBitmapFromTiff(nullptr);
        tiffpagereader_c reader;
        tifffile_s* f = slot(engine.handle);
        reader.bind(engine.handle, f);
        // The page's own lines, top first, set bit white.
        std::vector<std::uint8_t> lines;
        std::uint8_t line[kFaxLineBytes];
        std::uint32_t rows = 0;
        while (rows < f->length && reader.readline(line, sizeof line) == kFaxLineBytes) {
            lines.insert(lines.end(), line, line + kFaxLineBytes);
            ++rows;
        }
        ClearMemory(false);
        InitMemory(false);
        if (reader.failed() || rows == 0) {
            SetError("Bitmap_1bpp::CreateBitmapFromTiff():  Can't read the page of " + std::to_string(kFaxPixels) +
                     " x " + std::to_string(f->length) + " pixels");
            return false;
        }
        fillheaders(kFaxPixels, rows);
        readresolution();
        // Bitmap rows are bottom first, set bit black.
        pixels_.assign(infoheader_.sizeimage, 0);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint8_t* from = lines.data() + std::size_t(r) * kFaxLineBytes;
            std::uint8_t* to = pixels_.data() + std::size_t(rows - 1 - r) * kFaxLineBytes;
            for (int i = 0; i < kFaxLineBytes; ++i) to[i] = static_cast<std::uint8_t>(~from[i]);
        }
        return true;
    }
};

}  // namespace

int group4road(const char* input, const std::u16string& temp, const tiffop_s* ops, tiffprogress_f progress) {
    roadpage page;
    Bitmap_1bpp header, footer;
    for (int i = 0; i < kMaxOps && ops[i].op != TIFFOP_END; ++i) {
        if (ops[i].op != TIFFOP_HEADER && ops[i].op != TIFFOP_FOOTER) continue;
        Bitmap_1bpp& band = ops[i].op == TIFFOP_HEADER ? header : footer;
        const auto* rt = reinterpret_cast<const rendertext_s*>(ops[i].param);
        if (!band.RenderText(rt, 1, 1, 1)) {
            progress(band.GetErrorMsg());
            return 0;
        }
    }
    if (!page.open(input)) {
        progress(page.GetErrorMsg());
        return 0;
    }
    enginecursor engine;
    engine.open(input);
    const std::string out = w32::text::utf16ToUtf8(temp);
    int index = 0, next = 0;
    do {
        // A page that cannot be read is a fax lost: the run fails.
        if (!page.read(engine, index)) {
            progress(page.GetErrorMsg());
            return 0;
        }
        // A band that does not fit the page is reported and left off.
        if (!page.Superimpose(header, IBitmap1bpp::Top)) progress(page.GetErrorMsg());
        if (!page.Superimpose(footer, IBitmap1bpp::Bottom)) progress(page.GetErrorMsg());
        if (!(index == 0 ? page.SaveAsTiff(out.c_str(), kGroup4) : page.SaveAsTiff_NextPage(kGroup4))) {
            progress(page.GetErrorMsg());
            return 0;
        }
        ++index;
    } while ((next = page.next(engine, index)) > 0);
    // Every page of the input, or the run fails (a directory that could not
    // be read ends the walk early). The page object closes the output when
    // it goes, before the rename.
    return next == 0 ? 1 : 0;
}

}  // namespace bxpages
