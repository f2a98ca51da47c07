// The annotation clipboard of the views: copy and cut put the selected
// annotations on the clipboard as one block (qqlibs/clipblock.h); paste
// takes a picture (a stamp whose image is a side file beside the document),
// else text (a new note), else a block, whose objects land 10 pixels lower
// and further right each time it is pasted; the flush at exit asks about
// blocks of this process only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "images.h"
#include "qqlibs/clipblock.h"
#include "texts.h"
#include "ulvimaging/imaging.h"
#include "vad32qq/clipboard.h"
#include "vad32qq/view.h"
#include "viewops.h"
#include "w32/text.h"

using namespace vad32qq;
namespace clip = qqlibs::clip;

namespace {

constexpr std::int32_t kInset = 25;     // pasted pictures and notes start at (25, 25)
constexpr std::int32_t kCascade = 10;   // each paste of a block moves its objects
constexpr std::int32_t kEdgeGap = 5;    // objects cut back from the page's far edges
constexpr int kSideFileNumbers = 32767;

void debugtext(const char* text) { std::fputs(text, stderr); }

// The page a view shows: its size in image pixels (unrotated), current page
// and rotation (0, 90, 180 or 270).
struct pageinfo {
    std::int32_t width = 0, height = 0;
    std::uint16_t page = 0;
    std::int16_t rotation = 0;
    std::string document;  // the opened name, else the base image reference
};

pageinfo pageof(const view& v) {
    pageinfo p;
    p.width = qq_GetTrueImgWidth(v.image);
    p.height = qq_GetTrueImgHeight(v.image);
    if (const image* im = find(v.image)) {
        p.page = im->page;
        const auto r = im->rotation;
        p.rotation = r == 90 || r == 180 || r == 270 ? static_cast<std::int16_t>(r) : 0;
        p.document = im->opened.empty() ? im->reference : im->opened;
    }
    return p;
}

bool sideways(std::int16_t rotation) { return rotation == 90 || rotation == 270; }

// ---- copy ------------------------------------------------------------------------

// The selection as the block carries it; objects whose records cannot be
// read are left out.
std::vector<clip::ClipObject> selection(std::int16_t session) {
    std::vector<clip::ClipObject> out;
    _ann_base_record_struct base{};
    for (std::uint32_t o = an_GetFirstSelectedBase(session, &base); o; o = an_GetNextSelectedBase(session, &base)) {
        clip::ClipObject c;
        c.base = base;
        c.base.viewMode = 0;
        auto take = [&](const auto& record, std::int16_t result) {
            if (result != 0) return false;
            const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
            c.typeRecord.assign(p, p + sizeof record);
            return true;
        };
        bool ok = false;
        switch (base.type) {
            case ANN_TYPE_RECT:
            case ANN_TYPE_HILITE:
            case ANN_TYPE_WHITEOUT: {
                _ann_rect_record_struct r{};
                ok = take(r, an_GetRectObj(session, o, &r));
                break;
            }
            case ANN_TYPE_CIRCLE: {
                _ann_circ_record_struct r{};
                ok = take(r, an_GetCircObj(session, o, &r));
                break;
            }
            case ANN_TYPE_ARROW: {
                _ann_arow_record_struct r{};
                ok = take(r, an_GetArowObj(session, o, &r));
                break;
            }
            case ANN_TYPE_BITMAP: {
                _ann_bmp_record_struct r{};
                ok = take(r, an_GetBmpObj(session, o, &r));
                break;
            }
            case ANN_TYPE_POSTIT: {
                _ann_post_record_struct r{};
                ok = take(r, an_GetPostObj(session, o, &r));
                if (ok) {
                    std::vector<char> text(std::size_t(r.textLength) + 1, 0);
                    const std::int16_t n = an_GetPostStringProperty(
                        session, o, text.data(), static_cast<std::int16_t>(std::min<std::size_t>(text.size(), 0x7FFF)));
                    c.text.assign(text.data(), std::size_t(std::max<std::int16_t>(n, 0)));
                }
                break;
            }
            default: break;
        }
        if (ok) out.push_back(std::move(c));
    }
    return out;
}

struct copyresult {
    std::int16_t count = 0;
    bool placed = false;
};

copyresult copyselection(std::int16_t session) {
    Clipboard& cb = clipboard();
    const std::vector<clip::ClipObject> objects = selection(session);
    copyresult r;
    r.count = static_cast<std::int16_t>(std::min<std::size_t>(objects.size(), 0x7FFF));
    if (objects.empty()) {
        if (!cb.clear()) debugtext("qq_ViewCopyToClipboard:  couldn't open clipboard\n");
        return r;
    }
    const std::vector<std::uint8_t> block = clip::encode(objects);
    if (block.empty()) {
        cb.clear();
        return r;
    }
    r.placed = cb.setdata(clip::kMimeType, block);
    if (!r.placed) debugtext("qq_ViewCopyToClipboard:  couldn't open clipboard\n");
    return r;
}

// ---- paste -------------------------------------------------------------------------

// "%s%s%s%04d.STP": the document's folder, the first four characters of its
// file name and a number.
std::string sidefilename(const std::string& document, int number) {
    std::string name = document;
    const std::size_t semi = name.find(';');  // a reference "file;page"
    if (semi != std::string::npos) name.resize(semi);
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.resize(dot);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return folder + file.substr(0, 4) + digits + ".STP";
}

// A side file being made: its folder (opened once), its name there, and the
// file made, so that a side file that came to nothing is removed from that
// folder and only when it is still the file made.
struct sidefile {
    int folder = -1;
    std::string base;
    dev_t dev = 0;
    ino_t ino = 0;
    sidefile() = default;
    sidefile(const sidefile&) = delete;
    sidefile& operator=(const sidefile&) = delete;
    ~sidefile() {
        if (folder >= 0) ::close(folder);
    }
    void remove() const {
        struct stat st {};
        if (folder >= 0 && ::fstatat(folder, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev &&
            st.st_ino == ino)
            ::unlinkat(folder, base.c_str(), 0);
    }
};

// Creates the first free side file (never one that exists) in the
// document's folder; -1 when none.
int createsidefile(const std::string& document, std::string& path, sidefile& made) {
    const std::string first = sidefilename(document, 0);
    const std::size_t slash = first.rfind('/');
    made.folder = ::open(slash == std::string::npos ? "." : first.substr(0, slash + 1).c_str(),
                         O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (made.folder < 0) return -1;
    for (int n = 0; n < kSideFileNumbers; ++n) {
        path = sidefilename(document, n);
        made.base = slash == std::string::npos ? path : path.substr(slash + 1);
        const int fd = ::openat(made.folder, made.base.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0) {
                made.dev = st.st_dev;
                made.ino = st.st_ino;
            }
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// The picture box (window coordinates) of a w x h picture on the page: as
// it is within a third of the page each way, else scaled down to fit.
void picturebox(std::int32_t w, std::int32_t h, const pageinfo& p, std::int32_t box[4]) {
    std::int64_t wlimit = p.width / 3, hlimit = p.height / 3;
    if (sideways(p.rotation)) std::swap(wlimit, hlimit);
    wlimit = std::max<std::int64_t>(wlimit, 1);
    hlimit = std::max<std::int64_t>(hlimit, 1);
    std::int64_t bw = w, bh = h;
    if (w > wlimit || h > hlimit) {
        const std::int64_t sx = std::int64_t(w) * 100 / wlimit, sy = std::int64_t(h) * 100 / hlimit;
        if (sx > sy) {
            bw = wlimit;
            bh = std::int64_t(h) * 100 / sx;
        } else {
            bw = std::int64_t(w) * 100 / sy;
            bh = hlimit;
        }
    }
    box[0] = kInset;
    box[1] = kInset;
    box[2] = static_cast<std::int32_t>(bw + kInset);
    box[3] = static_cast<std::int32_t>(bh + kInset);
}

// Keeps an edge inside the page: first by moving the object to the near
// edge, then by cutting it.
void keepwithin(std::int32_t& low, std::int32_t& high, std::int32_t limit) {
    if (high <= limit) return;
    high -= low;
    low = 0;
    if (high > limit) high = limit - 1;
}

std::uint32_t pasteimage(std::int16_t index, view& v, std::int16_t session, std::uint32_t dc) {
    const pageinfo p = pageof(v);
    QImage picture;
    if (p.document.empty() || !clipboard().image(picture) || picture.isNull()) return 0;  // no folder to keep it in
    std::string path;
    sidefile made;
    const int fd = createsidefile(p.document, path, made);
    if (fd < 0) return 0;
    bool written = false;
    {
        QFile file;
        if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            written = picture.save(&file, "BMP") && file.flush();
            file.close();
        } else {
            ::close(fd);
        }
    }
    _ann_base_record_struct base{};
    _ann_bmp_record_struct bmp{};
    an_GetBmpDefaultObj(session, &base, &bmp);
    if (!written || path.size() >= sizeof bmp.reference) {
        made.remove();  // an empty side file is worth nothing
        return 0;
    }
    base.type = ANN_TYPE_BITMAP;
    base.page = p.page;
    base.opaque = 0;
    bmp.size = sizeof bmp;
    std::memset(bmp.reference, 0, sizeof bmp.reference);
    std::memcpy(bmp.reference, path.data(), path.size());
    bmp.tempImage = 0;
    bmp.rotation = p.rotation;

    std::int32_t box[4];
    picturebox(picture.width(), picture.height(), p, box);
    std::int32_t out[4] = {};
    an_TranslateRect(session, box[0], box[1], box[2], box[3], out, 1);
    base.left = out[0];
    base.top = out[1];
    base.right = out[2];
    base.bottom = out[3];
    keepwithin(base.left, base.right, p.width);
    keepwithin(base.top, base.bottom, p.height);

    qq_ViewSetMode(index, QQ_MODE_STAMP);
    const std::uint32_t object = an_AddBmpObj(session, dc, &base, &bmp);
    qq_ViewSetMode(index, QQ_MODE_PICK);
    notify(v, QQN_SELCOUNT, static_cast<std::uintptr_t>(index), 1);
    return object;
}

// Clipboard text as a note holds it: its code page, CR LF line ends.
std::string notetext(const std::string& utf8) {
    const unsigned acp = w32::text::ansiCodePage();
    const unsigned cp = acp == w32::CP_UTF8 || acp == w32::CP_UTF7 ? 1252u : acp;
    const std::string bytes = w32::text::fromWide(w32::text::utf8ToUtf16(utf8), cp);
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c != '\0') {
            out += c;
        }
    }
    return out;
}

std::uint32_t pastetext(std::int16_t index, view& v, std::int16_t session, std::uint32_t dc) {
    const pageinfo p = pageof(v);
    _ann_base_record_struct base{};
    _ann_post_record_struct post{};
    an_GetPostDefaultObj(session, &base, &post);
    base.type = ANN_TYPE_POSTIT;
    base.page = p.page;
    base.left = kInset;
    base.top = kInset;
    base.right = sideways(p.rotation) ? p.height / 3 : p.width / 3;
    base.bottom = sideways(p.rotation) ? p.width / 3 : p.height / 3;
    post.rotation = p.rotation;
    std::string utf8;
    if (!clipboard().text(utf8)) return 0;
    const std::string text = notetext(utf8);
    qq_ViewSetMode(index, QQ_MODE_TEXT);
    const std::uint32_t object = an_AddPostObj(session, dc, &base, &post, text.c_str());
    qq_ViewSetMode(index, QQ_MODE_PICK);
    notify(v, QQN_SELCOUNT, static_cast<std::uintptr_t>(index), 1);
    return object;
}

void store32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Adds the block's objects to the page, each shifted by the cascade, and
// puts the shifted block back while the clipboard still holds this one.
void pasteblock(std::int16_t index, view& v, std::int16_t session, std::uint32_t dc) {
    Clipboard& cb = clipboard();
    std::vector<std::uint8_t> original;
    if (!cb.data(clip::kMimeType, original)) return;
    const clip::Decoded decoded = clip::decode(original.data(), original.size());
    if (decoded.error != clip::DecodeError::None) {
        debugtext("qq_ViewAnnPaste:  bad annotation block\n");
        return;
    }
    const pageinfo p = pageof(v);
    std::vector<std::uint8_t> shifted = original;
    const std::uint32_t n = load32(original.data() + 4);
    std::size_t at = clip::kHeaderSize, k = 0;
    std::int32_t o = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t length = load32(original.data() + at);
        std::uint8_t* raw = shifted.data() + at + 4;
        const std::uint16_t type = static_cast<std::uint16_t>(raw[4] | raw[5] << 8);
        at += 4 + std::size_t(length);
        if (k >= decoded.block.objects.size() || decoded.block.objects[k].base.type != type ||
            clip::recordLength(decoded.block.objects[k]) != length)
            continue;  // a record of a type that is not pasted
        clip::ClipObject object = decoded.block.objects[k++];
        _ann_base_record_struct& b = object.base;
        b.page = p.page;
        b.left += kCascade;
        b.top += kCascade;
        b.right += kCascade;
        b.bottom += kCascade;
        if (b.bottom >= p.height || b.right >= p.width) {
            const std::int32_t w = b.right - b.left, h = b.bottom - b.top;
            b.left = b.top = o;
            b.right = o + w;
            b.bottom = o + h;
            if (b.bottom >= p.height) b.bottom = p.height - kEdgeGap;
            if (b.right >= p.width) b.right = p.width - kEdgeGap;
            o += kCascade;
        }
        raw[6] = static_cast<std::uint8_t>(b.page);
        raw[7] = static_cast<std::uint8_t>(b.page >> 8);
        store32(raw + 8, std::uint32_t(b.left));
        store32(raw + 12, std::uint32_t(b.top));
        store32(raw + 16, std::uint32_t(b.right));
        store32(raw + 20, std::uint32_t(b.bottom));

        const void* record = object.typeRecord.data();
        switch (type) {
            case ANN_TYPE_RECT:
            case ANN_TYPE_HILITE:
            case ANN_TYPE_WHITEOUT:
                an_AddRectObj(session, dc, &b, static_cast<const _ann_rect_record_struct*>(record));
                break;
            case ANN_TYPE_CIRCLE:
                an_AddCircObj(session, dc, &b, static_cast<const _ann_circ_record_struct*>(record));
                break;
            case ANN_TYPE_ARROW:
                an_AddArowObj(session, dc, &b, static_cast<const _ann_arow_record_struct*>(record));
                break;
            case ANN_TYPE_BITMAP:
                an_AddBmpObj(session, dc, &b, static_cast<const _ann_bmp_record_struct*>(record));
                break;
            case ANN_TYPE_POSTIT:
                an_AddPostObj(session, dc, &b, static_cast<const _ann_post_record_struct*>(record),
                              object.text.c_str());
                break;
            default: break;
        }
    }
    std::vector<std::uint8_t> now;
    if (cb.data(clip::kMimeType, now) && now == original) cb.setdata(clip::kMimeType, shifted);
    notify(v, QQN_SELCOUNT, static_cast<std::uintptr_t>(index), 1);
}

}  // namespace

VAD32QQ_API std::int16_t qq_ViewCopyAnnotations(std::int16_t view) {
    const ops::target t = ops::resolve(view);
    if (!t.v) return -1;
    const copyresult r = copyselection(t.session);
    return r.placed ? r.count : 0;
}

VAD32QQ_API std::int16_t qq_ViewCutAnnotations(std::int16_t view) {
    const ops::target t = ops::resolve(view);
    if (!t.v) return -1;
    const copyresult r = copyselection(t.session);
    if (!r.placed) return 0;  // nothing is deleted that is not on the clipboard
    if (t.session >= 0) ops::withdc(*t.v, [&](std::uint32_t dc) { return ops::deleteselection(t.session, dc); });
    notify(*t.v, QQN_SELCOUNT, static_cast<std::uintptr_t>(view), 0);
    return r.count;
}

VAD32QQ_API std::uint32_t qq_ViewAnnPaste(std::int16_t view) {
    const ops::target t = ops::resolve(view);
    if (!t.v || t.session < 0) return 0;
    Clipboard& cb = clipboard();
    return ops::withdc(*t.v, [&](std::uint32_t dc) -> std::uint32_t {
        if (cb.hasimage()) return pasteimage(view, *t.v, t.session, dc);
        if (cb.hastext()) return pastetext(view, *t.v, t.session, dc);
        if (cb.hasformat(clip::kMimeType)) pasteblock(view, *t.v, t.session, dc);
        return 0;
    });
}

VAD32QQ_API std::int16_t qq_FlushClipboard(void) {
    Clipboard& cb = clipboard();
    std::vector<std::uint8_t> block;
    if (!cb.data(clip::kMimeType, block) || !clip::isOwnBlock(block.data(), block.size())) return 0;
    if (host().ask(0, text(115), text(104), buttons::yesno, icon::question) == answer::yes) return 2;
    cb.clear();
    return 1;
}
