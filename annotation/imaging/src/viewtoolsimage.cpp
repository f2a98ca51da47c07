// A view's image items as the tools read them, from the layer's image record.
#include "images.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "viewtools.h"

namespace vad32qq::tools {

void imagestate(toolview& v) {
    const image* im = find(v.image);
    if (!im) {
        v.session = -1;
        return;
    }
    v.session = im->marker == QQ_ANNOTATED_MARKER ? im->session : std::int16_t{-1};
    v.page = im->page;
    // The kit's scaling is what the view shows; the record's until it has one.
    const std::int16_t scale = qq_GetScale(v.image), stretch = qq_GetStretch(v.image);
    v.scale = scale > 0 ? static_cast<std::uint16_t>(scale) : im->scale;
    v.vscale = scale > 0 && stretch > 0 ? static_cast<std::uint16_t>(scale * stretch / 100) : im->vscale;
    v.rotation = im->rotation;
    v.hdpi = qq_GetHzDPI(v.image);
    v.vdpi = qq_GetVertDPI(v.image);
    vi_viewinfo_s info{};
    v.vpercent = im->format >= 0 && ViGetViewInfo(im->format, &info) >= 0 ? info.vpercent : std::int16_t{100};
}

}  // namespace vad32qq::tools
