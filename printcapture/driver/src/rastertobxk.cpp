// rastertobxk: the fax printer's CUPS filter. 8-bit gray raster pages in,
// one printed-job stream out (see bxprint/jobstream.h): each page fitted
// into the converter's page and dithered band by band.
//
//   rastertobxk job user title copies options [file]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <cups/raster.h>

#include "bxprint/bandrender.h"
#include "bxprint/events.h"
#include "bxprint/jobstream.h"
#include "bxprint/pagefit.h"
#include "bxprint/settings.h"

namespace {

using namespace bxprint;

constexpr int kBandLines = 64;

// The raster comes through a pipe from the renderer, some 4 MB a page, and
// libcups asks for it a line at a time: it is read here in large pieces,
// and the pipe is widened so that the renderer rarely waits for the filter.
struct RasterInput {
    int fd = 0;
    std::vector<unsigned char> buf;
    std::size_t pos = 0, end = 0;
};

ssize_t readRaster(void* ctx, unsigned char* out, std::size_t length) {
    auto& in = *static_cast<RasterInput*>(ctx);
    if (in.pos == in.end) {
        // A request as large as the buffer goes straight through.
        unsigned char* to = length >= in.buf.size() ? out : in.buf.data();
        const std::size_t room = length >= in.buf.size() ? length : in.buf.size();
        ssize_t n;
        while ((n = read(in.fd, to, room)) < 0 && (errno == EINTR || errno == EAGAIN)) {
            // An input left non-blocking by whoever made it is waited for as
            // a blocking one is: an empty pipe is no end of the stream.
            pollfd ready{in.fd, POLLIN, 0};
            if (errno == EAGAIN && poll(&ready, 1, -1) < 0 && errno != EINTR) return -1;
        }
        if (n <= 0 || to == out) return n;
        in.pos = 0;
        in.end = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(length, in.end - in.pos);
    std::memcpy(out, in.buf.data() + in.pos, n);
    in.pos += n;
    return static_cast<ssize_t>(n);
}

// False once the job stream cannot be written (the peer gone, a full disk);
// then nothing more is written.
bool g_writeFailed = false;
bool writeOut(const std::string& s) {
    if (!g_writeFailed && std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) g_writeFailed = true;
    return !g_writeFailed;
}

bool isGray8(const cups_page_header2_t& h, bool& inverted) {
    inverted = h.cupsColorSpace == CUPS_CSPACE_K;
    return h.cupsBitsPerPixel == 8 && h.cupsBitsPerColor == 8 &&
           (h.cupsColorSpace == CUPS_CSPACE_W || h.cupsColorSpace == CUPS_CSPACE_SW ||
            h.cupsColorSpace == CUPS_CSPACE_K);
}

int run(int argc, char** argv) {
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job user title copies options [file]\n", argv[0]);
        return 1;
    }
    int fd = 0;
    if (argc == 7 && (fd = open(argv[6], O_RDONLY | O_CLOEXEC)) < 0) {
        events::error("cannot open the raster file %s: %s", argv[6], std::strerror(errno));
        return 1;
    }
    // A peer that hangs up (cupsd cancelling the job, the backend gone)
    // fails the job with its reason instead of killing the filter.
    signal(SIGPIPE, SIG_IGN);
    events::start();
    const RenderSettings settings = readRenderSettings();
    events::info("rastertobxk: threshold %u, bounds %u/%u, contrast %d, invert %d", settings.threshold,
                 settings.lowerBound, settings.upperBound, settings.contrast, settings.invertPixels);
    const bool landscapeJob = optionsLandscape(argv[5]);

    RasterInput input;
    input.fd = fd;
    try {
        input.buf.resize(std::size_t(1) << 18);
    } catch (const std::bad_alloc&) {
        events::error("rastertobxk: out of memory");
        return 1;
    }
    fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // only a pipe takes it; the default size is no error
    cups_raster_t* ras = cupsRasterOpenIO(readRaster, &input, CUPS_RASTER_READ);
    if (!ras) {
        events::error("the input is not a CUPS raster stream");
        return 1;
    }
    static char outbuf[1 << 16];
    std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);

    BandRenderer renderer(settings);
    std::vector<std::uint8_t> gray, bits, rasterLine;
    try {
        gray.assign(std::size_t(kBandLines) * kLinePixels, 255);
        bits.assign(std::size_t(kBandLines) * kLineBytes, 0);
    } catch (const std::bad_alloc&) {
        events::error("rastertobxk: out of memory");
        cupsRasterClose(ras);
        return 1;
    }
    cups_page_header2_t h;
    PageFormat previous;
    int page = 0;
    bool ok = true;
    std::string out;
    while (ok && cupsRasterReadHeader2(ras, &h)) {
        bool inverted = false;
        if (!isGray8(h, inverted)) {
            events::error("rastertobxk: page %d is not 8-bit gray (colour space %u, %u bits)", page + 1,
                          h.cupsColorSpace, h.cupsBitsPerPixel);
            ok = false;
            break;
        }
        const bool landscape = landscapeJob || h.Orientation == CUPS_ORIENT_90 || h.Orientation == CUPS_ORIENT_270;
        const PageFormat fmt = formatOf(h.cupsPageSizeName, h.cupsPageSize[0] > 0 ? h.cupsPageSize[0] : h.PageSize[0],
                                        h.cupsPageSize[1] > 0 ? h.cupsPageSize[1] : h.PageSize[1],
                                        h.HWResolution[1], landscape);
        const PageFit fit = fitPage(static_cast<int>(h.cupsWidth), static_cast<int>(h.cupsHeight), fmt);
        events::info("rastertobxk: page %d: %ux%u at %ux%u dpi, %s, %d lines", page + 1, h.cupsWidth, h.cupsHeight,
                     h.HWResolution[0], h.HWResolution[1], paperTag(fmt.paper), fit.lines);
        ok = writeOut(page == 0 ? documentHeader(fmt) : pageBreak(previous, fmt));
        previous = fmt;
        ++page;
        try {
            rasterLine.resize(h.cupsBytesPerLine);
        } catch (const std::bad_alloc&) {
            events::error("rastertobxk: out of memory");
            ok = false;
            break;
        }
        renderer.startPage();
        unsigned rasterRow = 0;
        // Lines above the taken part of the raster are skipped.
        for (; ok && rasterRow < static_cast<unsigned>(fit.cropTop); ++rasterRow)
            if (cupsRasterReadPixels(ras, rasterLine.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) ok = false;
        for (int line = 0; ok && line < fit.lines;) {
            const int band = fit.lines - line < kBandLines ? fit.lines - line : kBandLines;
            for (int k = 0; ok && k < band; ++k) {
                std::uint8_t* row = gray.data() + std::size_t(k) * kLinePixels;
                const int r = line + k - fit.padTop;
                if (r < 0 || r >= fit.rows) {
                    std::memset(row, 255, kLinePixels);
                    continue;
                }
                if (cupsRasterReadPixels(ras, rasterLine.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
                    ok = false;
                    break;
                }
                ++rasterRow;
                std::memset(row, 255, kLinePixels);
                const std::uint8_t* s = rasterLine.data() + fit.cropLeft;
                if (inverted)
                    for (int x = 0; x < fit.columns; ++x) row[fit.padLeft + x] = static_cast<std::uint8_t>(255 - s[x]);
                else
                    std::memcpy(row + fit.padLeft, s, static_cast<std::size_t>(fit.columns));
            }
            if (!ok) break;
            if (!renderer.render(gray.data(), kLinePixels, band, kLinePixels, bits.data(), kLineBytes)) {
                events::error("rastertobxk: out of memory while rendering page %d", page);
                ok = false;
                break;
            }
            // "<sl216>" and the line's bytes, for each line of the band.
            static constexpr char kTag[] = "<sl216>";
            constexpr std::size_t kRecord = sizeof kTag - 1 + kLineBytes;
            out.resize(std::size_t(band) * kRecord);
            for (int k = 0; k < band; ++k) {
                char* rec = out.data() + std::size_t(k) * kRecord;
                std::memcpy(rec, kTag, sizeof kTag - 1);
                std::memcpy(rec + sizeof kTag - 1, bits.data() + std::size_t(k) * kLineBytes, kLineBytes);
            }
            ok = writeOut(out);
            line += band;
        }
        // The rest of a taller raster.
        for (; ok && rasterRow < h.cupsHeight; ++rasterRow)
            if (cupsRasterReadPixels(ras, rasterLine.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) ok = false;
        if (!ok && !g_writeFailed) events::error("rastertobxk: page %d is cut short", page);
    }
    cupsRasterClose(ras);
    if (fd > 0) close(fd);
    if (ok && page == 0) {
        events::error("rastertobxk: the job has no page");
        ok = false;
    }
    if (ok) ok = writeOut(kDocumentEnd);
    if ((ok && std::fflush(stdout) != 0) || g_writeFailed) {
        events::error("rastertobxk: cannot write the job stream");
        ok = false;
    }
    if (ok) events::info("rastertobxk: %d page(s) done", page);
    events::stop();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
