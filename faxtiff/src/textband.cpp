/*
 * Lays a text out with Pango on an off-screen Cairo surface and packs the pixels into 1-bit rows.
 * The font is first loaded at a trial size, whose metrics give the scale for the wanted cell
 * height; the text is then measured, and painted only if it is low enough. The output is cleared
 * at the start and gets its rows last, so a result other than drawn leaves them empty.
 */
#include "textband.h"

#include <cmath>
#include <memory>

// Before glib, whose TRUE and FALSE are macros.
#include "w32/text.h"

#include <pango/pangocairo.h>

namespace bxpages {

namespace {

template <typename T, void (*F)(T*)>
struct deleter {
    void operator()(T* p) const {
        if (p) F(p);
    }
};
using surface_p = std::unique_ptr<cairo_surface_t, deleter<cairo_surface_t, cairo_surface_destroy>>;
using cairo_p = std::unique_ptr<cairo_t, deleter<cairo_t, cairo_destroy>>;
void unrefobject(void* p) { g_object_unref(p); }
struct gobjectdeleter {
    void operator()(void* p) const {
        if (p) unrefobject(p);
    }
};
using font_p = std::unique_ptr<PangoFontDescription, deleter<PangoFontDescription, pango_font_description_free>>;

// MulDiv: a * b / c rounded half away from zero.
int muldiv(int a, int b, int c) {
    if (c == 0) return -1;
    // The product is taken in 64 bits so that it can't overflow before the division. For 11
    // points, 11 * 96 = 1056, plus 36 is 1092, and / 72 gives 15; a negative size mirrors this.
    const long long p = static_cast<long long>(a) * b;
    const long long r = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(r);
}

}  // namespace

bandresult rendertextband(std::u16string_view text, const char* fontname, int fontsize, int alignment, int limit,
                          textband_s& out) {
    out.height = 0;
    out.lines.clear();
    out.why.clear();
    surface_p surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kBandWidth, kBandLines));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return bandresult::nosurface;
    cairo_p cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return bandresult::nosurface;

    // The sign of fontsize is dropped, so -10 and 10 both give 13 pixels. Size 0 gives an empty
    // cell and is refused.
    const int cell = std::abs(muldiv(fontsize, kBandDotsPerInch, 72));
    if (!fontname || cell == 0) return bandresult::nofont;
    std::unique_ptr<PangoLayout, gobjectdeleter> layout(pango_cairo_create_layout(cr.get()));
    if (!layout) return bandresult::nofont;
    // A bilevel page wants crisp strokes: no grey edges, whole-pixel metrics.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    PangoContext* context = pango_layout_get_context(layout.get());
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);

    // Scale the em size so that ascent plus descent make the cell height.
    font_p desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), fontname);
    pango_font_description_set_weight(desc.get(), PANGO_WEIGHT_NORMAL);
    // A trial size, large so that rounding in the metrics matters little.
    pango_font_description_set_absolute_size(desc.get(), 1000.0 * PANGO_SCALE);
    std::unique_ptr<PangoFont, gobjectdeleter> font(pango_context_load_font(context, desc.get()));
    if (!font) return bandresult::nofont;
    PangoFontMetrics* metrics = pango_font_get_metrics(font.get(), nullptr);
    const double extent = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    pango_font_metrics_unref(metrics);
    if (extent <= 0) return bandresult::nofont;
    // Metrics are in Pango units, hence the second PANGO_SCALE. If the trial font measures 1200
    // pixels and the cell is 16, the em becomes 16 * 1000 / 1200 = 13.33 pixels.
    pango_font_description_set_absolute_size(desc.get(), cell * 1000.0 * PANGO_SCALE * PANGO_SCALE / extent);
    pango_layout_set_font_description(layout.get(), desc.get());

    const std::string utf8 = w32::text::utf16ToUtf8(text);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_width(layout.get(), kBandWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
    pango_layout_set_alignment(layout.get(), alignment == 1   ? PANGO_ALIGN_LEFT
                                             : alignment == 2 ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_CENTER);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout.get(), &w, &h);
    // Pango gives an empty layout the height of one line, so an empty text is set to 0 here.
    out.height = text.empty() ? 0 : h;
    if (out.height >= limit) return bandresult::toohigh;

    // A new surface is all zero, which is black in RGB24, so the background must be painted before
    // the text.
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_move_to(cr.get(), 0, 0);
    pango_cairo_show_layout(cr.get(), layout.get());
    // Pending drawing has to reach the surface's memory before the pixels are read directly.
    cairo_surface_flush(surface.get());

    const int linebytes = kBandWidth / 8;
    // Rows start all white, and the loop only clears the bits of dark pixels.
    out.lines.assign(static_cast<std::size_t>(kBandLines) * linebytes, 0xFF);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < kBandLines; ++y) {
        // RGB24 keeps a pixel in a native 32-bit word whose top byte is unused, so the colours are
        // taken by shifts. Rows are stride bytes apart.
        const auto* px = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        std::uint8_t* line = out.lines.data() + static_cast<std::size_t>(y) * linebytes;
        for (int x = 0; x < kBandWidth; ++x) {
            const std::uint32_t v = px[x];
            const int lum = ((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) / 3;
            // Pixel 10 is in byte 1 under mask 0x80 >> 2 = 0x20.
            if (lum < 128) line[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
        }
    }
    return bandresult::drawn;
}

}  // namespace bxpages
