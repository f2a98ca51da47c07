// Burning annotations into fax files: every page of the base image loaded as
// a two-colour (one-bit) bitmap, the page's annotations drawn into it by a
// temporary session in black and white, the bitmap written by the kit's fax
// file writer. A page without annotations whose file codes it as the output
// does is copied without decoding.
//
// A merge that stops early (a page of more than two colours, a writer error)
// returns 4 and leaves no output: each output file is written in the work
// file of its w32::userfile::Target and put in place only when every page
// was written, so existing files of those names are kept. The session stays
// dirty. A file replaced keeps its mode; a new one takes the document's
// within the umask. An output that is one of the document's own files is
// refused (3, last error -23) before anything is written.
#include <QImage>
#include <QTransform>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine.h"
#include "images.h"
#include "names.h"
#include "texts.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "vad32an_pagedraw.h"
#include "vad32qq.h"
#include "vad32qq/host.h"
#include "w32/userfile.h"

using namespace vad32qq;

namespace {

constexpr std::int16_t merge_done = 0, merge_cancelled = 1, merge_noopen = 3, merge_stopped = 4;

// A page is written at standard resolution for a given vertical resolution
// of 91..109, else when its file gives it 191..209 x 91..109: the kit shows
// such a page at fine spacing (and reports twice its vertical resolution),
// so its own resolution comes from the file.
bool standardflag(std::int16_t handle, std::int16_t vdpi, bool given) {
    if (given) return vdpi >= 91 && vdpi <= 109;
    const int hdpi = qq_GetHzDPI(handle), own = ulvimaging::filevdpi(handle);
    return own >= 91 && own <= 109 && hdpi >= 191 && hdpi <= 209;
}

constexpr std::int32_t err_memory = -30;  // the kit's: out of memory

bool pagehasobjects(std::int16_t session, std::int16_t page) {
    _ann_base_record_struct base{};
    for (std::uint32_t o = an_GetFirstBase(session, &base); o; o = an_GetNextBase(session, &base))
        if (base.page == page && vad32an::burntIn(base)) return true;
    return false;
}

// Copies one object of the image's session into the drawing session.
void copyobject(std::int16_t from, std::int16_t to, std::uint32_t dc, std::uint32_t object,
                const _ann_base_record_struct& base) {
    switch (base.type) {
    case ANN_TYPE_RECT:
    case ANN_TYPE_HILITE:
    case ANN_TYPE_WHITEOUT: {
        _ann_rect_record_struct r{};
        if (an_GetRectObj(from, object, &r) == 0) an_AddRectObj(to, dc, &base, &r);
        break;
    }
    case ANN_TYPE_CIRCLE: {
        _ann_circ_record_struct r{};
        if (an_GetCircObj(from, object, &r) == 0) an_AddCircObj(to, dc, &base, &r);
        break;
    }
    case ANN_TYPE_ARROW: {
        _ann_arow_record_struct r{};
        if (an_GetArowObj(from, object, &r) == 0) an_AddArowObj(to, dc, &base, &r);
        break;
    }
    case ANN_TYPE_BITMAP: {
        _ann_bmp_record_struct r{};
        if (an_GetBmpObj(from, object, &r) == 0)
            an_AddBmpObj(to, dc, &base, &r);
        break;
    }
    case ANN_TYPE_POSTIT: {
        _ann_post_record_struct r{};
        if (an_GetPostObj(from, object, &r) != 0) break;
        std::vector<char> text(static_cast<std::size_t>(r.textLength) + 2, '\0');
        an_GetPostStringProperty(from, object, text.data(),
                  static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 0x7FFF)));
        an_AddPostObj(to, dc, &base, &r, text.data());
        break;
    }
    default: break;
    }
}

// Draws the page's objects onto `unturned`, the page's image unturned (the
// image of `bitmap` or a copy of it), through a temporary session of its
// geometry, and turns the page with them clockwise by `rotation` degrees
// (0, 90, 180, 270), as every turned page is drawn: in black and white into
// a one-bit image, else in colour. The objects are copied without drawing
// (the session's client is empty meanwhile) and then drawn once each, a
// band of rows at a time. 0 drawn, 1 no session, 2 the drawing needed more
// memory than there is.
int drawturned(std::int16_t session, std::int16_t page, QImage& unturned, std::uint32_t bitmap,
               std::int16_t rotation, std::int16_t resolution) {
    if (unturned.width() > 0x7FFF || unturned.height() > 0x7FFF) return 1;
    std::vector<std::pair<std::uint32_t, _ann_base_record_struct>> drawn;
    _ann_base_record_struct base{};
    if (session >= 0)
        for (std::uint32_t o = an_GetFirstBase(session, &base); o; o = an_GetNextBase(session, &base))
            if (base.page == page && vad32an::burntIn(base)) drawn.push_back({o, base});
    if (drawn.empty() && rotation == 0) return 0;
    const auto w = static_cast<std::int16_t>(unturned.width()), h = static_cast<std::int16_t>(unturned.height());
    _ann_env_struct env{};
    env.hBitmap = bitmap;
    env.curPage = static_cast<std::uint16_t>(page);
    env.clientWidth = w;
    env.imageWidth = w;
    env.imageHeight = h;
    env.scaledWidth = w;
    env.scaledHeight = h;
    env.aspect = 100;
    env.scale = 100;
    env.resolution = resolution;
    const std::int16_t temp = an_AnnotationInit(&env);
    if (temp < 0) return 1;
    for (const auto& [object, record] : drawn) copyobject(session, temp, 0, object, record);
    const int r = vad32an::drawTurnedPageObjects(temp, unturned, rotation) == 0 ? 0 : 2;
    an_AnnotationShutdown(temp, 0);
    return r;
}

// Draws the page's objects into the bitmap, which shows the page turned
// clockwise by `rotation` degrees: onto the page turned back, then turned
// again with them (drawturned). 0 drawn, 1 no session or bitmap, 2 the
// drawing needed more memory than there is.
int drawinto(std::int16_t session, std::int16_t page, std::uint32_t bitmap, std::int16_t rotation,
             std::int16_t resolution) {
    if (session < 0) return 0;
    QImage* target = ulvimaging::bitmapimage(bitmap);
    if (!target) return 1;
    if (rotation != 90 && rotation != 180 && rotation != 270) rotation = 0;
    if (rotation == 0) return drawturned(session, page, *target, bitmap, 0, resolution);
    QImage unturned = target->transformed(QTransform().rotate(360 - rotation));
    if (unturned.isNull()) return 2;
    const int r = drawturned(session, page, unturned, bitmap, rotation, resolution);
    if (r == 0) *target = std::move(unturned);
    return r;
}

// The page copied as its file codes it, when it has no objects to burn in,
// is shown unturned, and the output codes its pages alike at the resolution
// the page is written with.
bool undecoded(std::int16_t handle, std::int16_t session, std::int16_t page, std::int16_t type, std::int16_t hdpi,
               std::int16_t vdpi, bool given, ulvimaging::codedpage_s& out) {
    if (pagehasobjects(session, page) || qq_SetPage(handle, page) < 0 || qq_GetRotation(handle) != 0) return false;
    // The writer keeps its last resolution for one the file does not give.
    const int h = hdpi ? hdpi : qq_GetHzDPI(handle), v = vdpi ? vdpi : qq_GetVertDPI(handle);
    return h > 0 && v > 0 && ulvimaging::codedpage(handle, out) &&
           ulvimaging::codedfits(out, type, h, v, standardflag(handle, vdpi, given), qq_GetTrueImgHeight(handle));
}

}  // namespace

VAD32QQ_API std::int16_t qqAnnDrawIntoBitmap(std::int16_t session, std::int16_t page, std::uint32_t bitmap,
                                             std::int16_t rotation) {
    return drawinto(session, page, bitmap, rotation, 0) == 0 ? 0 : 1;
}

VAD32QQ_API std::uint32_t qqAnnLoadMergedBitmap(std::int16_t handle, std::int16_t page) {
    const image* im = find(handle);
    if (!im) return 0;
    qq_SetPage(handle, page);
    const std::int16_t scale = qq_GetScale(handle), stretch = qq_GetStretch(handle),
                       level = qq_GetCompressionOptions(handle);
    qq_SetScalingOptions(handle, 100, 100);
    qq_SetCompressionOptions(handle, 1);
    qq_palette_s palette{};
    palette.version = 0x300;
    palette.count = 2;
    palette.entries[0] = {0, 0, 0, 0};
    palette.entries[1] = {255, 255, 255, 0};
    // The page is loaded unturned and turned with its objects as the kit
    // shows it, with or without a view; notes at the page's resolution, as
    // a view shows them. Without its annotations a page would be burnt in
    // as if it had none.
    const std::int16_t turn = qq_SetRotation(handle, 0);
    std::uint32_t bitmap = qq_LoadBitmap(handle, &palette);
    if (turn > 0) qq_SetRotation(handle, turn);
    if (QImage* unturned = ulvimaging::bitmapimage(bitmap)) {
        const int r = drawturned(im->session, page, *unturned, bitmap, static_cast<std::int16_t>(turn > 0 ? turn * 90 : 0),
                                 qq_GetHzDPI(handle));
        if (r != 0) {
            qq_DeleteBitmap(bitmap);
            bitmap = 0;
            if (r == 2) qq_SetLastError(err_memory);
        }
    }
    qq_SetScalingOptions(handle, scale > 0 ? scale : 100, stretch > 0 ? stretch : 100);
    qq_SetCompressionOptions(handle, level >= 0 ? level : 1);
    return bitmap;
}

VAD32QQ_API std::int16_t qq_AnnMergeFileEx(std::int16_t handle, const char* output, std::int16_t type,
                                           std::int16_t first, std::int16_t last, std::int16_t hdpi,
                                           std::int16_t vdpi, std::int16_t perpage, std::int16_t option1,
                                           std::int16_t option2, std::int16_t option3, std::int16_t option4) {
    image* im = annotated(handle);
    if (!im || !output || !*output) return merge_noopen;
    std::string target = output;
    for (char& c : target)
        if (c == '\\') c = '/';
    w32::userfile::Options options;
    options.source = im->opened;
    options.ownFiles = engine::ownfiles(im->session);
    options.ownFiles.push_back(im->opened);
    std::vector<std::unique_ptr<w32::userfile::Target>> outputs;
    auto place = [&](const std::string& file) {
        outputs.push_back(std::make_unique<w32::userfile::Target>(file, options));
        if (outputs.back()->fault() == w32::userfile::Fault::ownfile) setlasterror(err_ownimage);
        return outputs.back()->ok();
    };
    if (!place(target)) return merge_noopen;
    const std::int16_t pages = qq_GetNumberOfPages(handle);
    if (pages <= 0) return merge_noopen;
    if (first < 0) first = 0;
    if (last >= pages) last = static_cast<std::int16_t>(pages - 1);
    if (first > last) return merge_noopen;  // no page to write
    const bool onefileperpage = perpage || type == 3 || type == 10;
    // One file a page names its later pages after the first: beside a
    // device or FIFO those would be new files in its folder (/dev).
    if (onefileperpage && last > first && outputs.back()->kind() == w32::userfile::Kind::stream) return merge_noopen;
    const bool given = vdpi != 0;

    std::uint32_t dialog = 0;
    if (!im->statusoff) dialog = host().progressbegin("Merge Status", "Merging...");
    bool cancelled = dialog && host().progresscancelled(dialog);

    const std::int16_t remembered = qq_SetPage(handle, 0);
    auto setresolution = [&] {
        qq_FaxSetFileResolutionEx(hdpi ? hdpi : qq_GetHzDPI(handle), vdpi ? vdpi : qq_GetVertDPI(handle));
    };
    setresolution();
    std::string name = target;
    if (qq_FaxOpenFile(outputs.back()->workPath().c_str(), type, 1, 1) != 0) {
        host().progressend(dialog);
        return merge_noopen;
    }
    bool stopped = false, nomemory = false;
    int count = 0;
    std::uint32_t bitmap = 0;
    // Memory that runs out on the way stops the merge like a writer error.
    try {
        for (std::int16_t p = first; p <= last && !cancelled; ++p) {
            ulvimaging::codedpage_s coded;
            const bool copy = undecoded(handle, im->session, p, type, hdpi, vdpi, given, coded);
            qq_SetLastError(0);
            bitmap = copy ? 0 : qqAnnLoadMergedBitmap(handle, p);
            host().progresspage(dialog, p + 1);
            if (!copy && !bitmap) {
                // A page that could not be drawn for want of memory is no colour page.
                nomemory = qq_GetLastError() == err_memory;
                if (!nomemory) host().message(0, text(116), text(102), icon::stop);
                stopped = true;
                break;
            }
            if (onefileperpage && p != first) {
                qq_FaxCloseFile();
                name = names::nextoutput(name);
                if (!place(name) || qq_FaxOpenFile(outputs.back()->workPath().c_str(), type, 1, 1) != 0) {
                    qq_DeleteBitmap(bitmap);
                    qq_SetPage(handle, remembered);
                    host().progressend(dialog);
                    return merge_noopen;
                }
            }
            // Each page at its own resolution: a range that starts after page 0
            // and one file a page set it here.
            qq_SetPage(handle, p);
            setresolution();
            const bool standard = standardflag(handle, vdpi, given);
            if ((copy ? ulvimaging::faxdumpcoded(coded, standard, qq_GetTrueImgHeight(handle))
                      : qq_FaxDumpBitmap(bitmap, p, standard ? 1 : 0, option1, option2, option3, option4, dialog)) != 0) {
                stopped = true;
                nomemory = qq_GetLastError() == err_memory;
            } else
                ++count;
            qq_FaxEndPage();
            if (!onefileperpage && p != last && !stopped) {
                qq_SetPage(handle, static_cast<std::int16_t>(p + 1));
                setresolution();
                qq_FaxBeginNextPage();
            }
            qq_DeleteBitmap(bitmap);
            bitmap = 0;
            if (dialog && host().progresscancelled(dialog)) cancelled = true;
            if (stopped) break;
        }
    } catch (const std::bad_alloc&) {
        if (bitmap) qq_DeleteBitmap(bitmap);
        ulvimaging::faxabandon();
        stopped = nomemory = true;
    }
    const bool closed = qq_FaxCloseFile() == 0 || count == 0;
    if (remembered >= 0) qq_SetPage(handle, remembered);
    host().progressend(dialog);

    // What is not put in place goes with the Targets.
    if (cancelled) return merge_cancelled;
    if (nomemory) qq_SetLastError(err_memory);
    if (stopped || !closed) return merge_stopped;
    if (!onefileperpage && count > 1)
        qq_FaxFinishFile(outputs.back()->workPath().c_str(), static_cast<std::int16_t>(count));
    for (const auto& output : outputs)
        if (!output->commit()) return merge_noopen;
    if (find(handle)) an_ClearViewDirtyFlag(im->session);
    return merge_done;
}

VAD32QQ_API std::int16_t qq_AnnMergeFile(std::int16_t handle, const char* output, std::int16_t type,
                                         std::int16_t first, std::int16_t last, std::int16_t standard,
                                         std::int16_t perpage, std::int16_t option1, std::int16_t option2,
                                         std::int16_t option3, std::int16_t option4) {
    return qq_AnnMergeFileEx(handle, output, type, first, last, 204, standard ? 98 : 196, perpage, option1,
                             option2, option3, option4);
}
