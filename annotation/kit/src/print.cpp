// Printing pages of a reference on a paged device (QPrinter, QPdfWriter).
#include <QPagedPaintDevice>
#include <QPainter>

#include <cstring>
#include <memory>

#include "errors.h"
#include "reference.h"
#include "render.h"
#include "ulvimaging/imaging.h"

namespace ulvimaging {
QPagedPaintDevice* deviceof(std::uint32_t handle);
}

using namespace ulvimaging;

namespace {

// The image a page prints as. A bilevel page stays one bit a pixel (the
// PDF writer keeps such an image lossless, as a 1-bit grey image); other
// pages print as the display pipeline shows them at 100 %.
QImage printimage(const raster_s& page) {
    if (!page.bilevel) return renderpage(page, {100, 100, 1, 0});
    QImage img(page.width, page.height, QImage::Format_Mono);
    if (img.isNull()) return img;
    // A set bit is the page's light colour (white but for some palettes).
    img.setColorTable({page.dark, page.light});
    const std::size_t bytes = static_cast<std::size_t>(page.width + 7) / 8;
    for (int y = 0; y < page.height; ++y)
        std::memcpy(img.scanLine(y), page.bits.data() + static_cast<std::size_t>(y) * page.stride, bytes);
    return img;
}

}  // namespace

ULVIMAGING_API std::int16_t qq_PrintToDC(std::uint32_t printer, const void*, const char* reference,
                                         std::int16_t first, std::int16_t last) {
    QPagedPaintDevice* device = deviceof(printer);
    if (!device) {
        setlasterror(kErrHandle);
        return -1;
    }
    const auto ref = reference ? parsereference(reference) : std::nullopt;
    if (!ref) {
        setlasterror(kErrOpen);
        return -1;
    }
    std::int32_t error = 0;
    std::unique_ptr<Document> doc = Document::open(*ref, &error);
    if (!doc) {
        setlasterror(error);
        return -1;
    }
    if (first < 0) first = 0;
    if (last >= doc->pages()) last = static_cast<std::int16_t>(doc->pages() - 1);
    if (first > last) {
        setlasterror(kErrPage);
        return -1;
    }
    QPainter painter;
    if (!painter.begin(device)) {
        setlasterror(kErrOpen);
        return -1;
    }
    const QRect area = painter.viewport();
    const double ddx = device->logicalDpiX(), ddy = device->logicalDpiY();
    for (int p = first; p <= last; ++p) {
        if (p > first && !device->newPage()) {
            painter.end();
            setlasterror(kErrMemory);
            return -1;
        }
        doc->select(p);
        const raster_s* page = doc->raster();
        if (!page) continue;  // an unreadable page prints empty
        const QImage img = printimage(*page);
        const pageinfo_s& info = doc->info();
        // Physical size, shrunk to the printable area when it is larger.
        const double hd = info.hdpi > 0 ? info.hdpi : 200, vd = info.vdpi > 0 ? info.vdpi : 200;
        double w = img.width() / hd * ddx, h = img.height() / vd * ddy;
        const double fit = std::min({1.0, area.width() / w, area.height() / h});
        w *= fit;
        h *= fit;
        painter.drawImage(QRectF(area.x(), area.y(), w, h), img);
    }
    painter.end();
    return 0;
}
