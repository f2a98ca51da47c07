// Opening, saving and closing annotated documents: images with the
// annotation file beside them, annotation files, templates, blank pages and
// no-file annotations, each an image handle with an annotation session.
#include <cstring>
#include <string>

#include "engine.h"
#include "images.h"
#include "names.h"
#include "texts.h"
#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "vad32qq.h"
#include "vad32qq/host.h"
#include "w32/file.h"
#include "w32/handle.h"

using namespace vad32qq;

namespace {

constexpr const char* blank_page = "&1728x2200x204x196x1x1x";
constexpr const char* blank_name = "Blank File";
// an_AnnotationClose: the session had no annotation file open, or no file at all.
constexpr std::int16_t no_annotation_file = -5, no_file_record = -10;

// Tests by opening for reading, so a file that is there but cannot be opened counts as missing.
// Sharing both read and write lets the test succeed on a file another handle holds open, as long
// as that holder shares reading.
bool exists(const std::string& name) {
    const w32::HANDLE h = w32::CreateFileA(name.c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE,
                                           nullptr, w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == w32::INVALID_HANDLE_VALUE) return false;
    w32::CloseHandle(h);
    return true;
}

// Copies a rewritten name into the caller's buffer; false when it would not fit.
bool rewrite(char* buffer, const std::string& name) {
    if (!names::fits(name, QQ_NAME_BUFFER)) return false;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return true;
}

void error(const std::string& text) {
    host().message(0, text, vad32qq::text(101), icon::stop);
}

// Releases a handle that failed during its open, with its session.
std::int16_t failopen(std::int16_t h, std::int32_t code) {
    // The record must be read before release gives the handle up. The session is shut down only
    // when no other handle uses it, and the code is set last so that nothing done here can replace
    // it. The result is -1 on every path, so callers can return it directly.
    if (image* im = find(h)) {
        if (im->format >= 0) ViCloseImage(im->format);
        if (im->session >= 0 && !sessionshared(h, im->session)) an_AnnotationShutdown(im->session, 0);
    }
    release(h);
    setlasterror(code);
    return -1;
}

_ann_env_struct geometry(std::uint32_t window, std::uint16_t page) {
    _ann_env_struct env{};
    // A value that is not a live window becomes 0, and the scroll and client fields then stay
    // zero.
    env.hWnd = host().iswindow(window) ? window : 0;
    env.curPage = page;
    clientrect rc;
    if (env.hWnd && host().client(env.hWnd, rc)) {
        // The client rectangle's origin serves as the scroll position and its extent as the size:
        // left 40, top 200, right 680, bottom 680 gives hScroll 40, vScroll 200, width 640 and
        // height 480.
        env.vScroll = static_cast<std::int16_t>(rc.top);
        env.hScroll = static_cast<std::int16_t>(rc.left);
        env.clientWidth = static_cast<std::int16_t>(rc.right - rc.left);
        env.clientHeight = static_cast<std::int16_t>(rc.bottom - rc.top);
    }
    env.scaledWidth = env.clientWidth;
    env.scaledHeight = env.clientHeight;
    env.aspect = 100;
    env.scale = 100;
    return env;
}

// Completes the environment the session was started with. The image sizes and resolution are asked
// through the handle, so this has to run after openbase has bound an image to it.
void handgeometry(const image& im, std::int16_t h, std::uint32_t window) {
    _ann_env_struct env = geometry(window, 0);
    env.imageWidth = static_cast<std::int16_t>(qq_GetTrueImgWidth(h));
    env.imageHeight = static_cast<std::int16_t>(qq_GetTrueImgHeight(h));
    env.resolution = qq_GetHzDPI(h);
    an_UpdateAnnotationEnv(im.session, 0, &env);
}

// Declared ahead because openbase hands out its address, while its definition needs selectpage,
// which itself calls openbase.
extern const ulvimaging::pager_s pager;

// Opens a base image reference (with its page inside the file) as the
// handle's format image and shows that page; from then on the handle pages
// through its session.
bool openbase(std::int16_t h, image& im, const std::string& reference, std::uint16_t pageinfile) {
    const std::int16_t format = ViOpenImage(reference.c_str());
    // The new image is opened before the old one is closed, so a failed open leaves the handle
    // with the image it had. Callers that must not close the current image set format to -1 first.
    if (format < 0) return false;
    if (im.format >= 0) ViCloseImage(im.format);
    im.format = format;
    ulvimaging::bindslot(h, format);
    ulvimaging::setpager(h, &pager);
    // References starting with '&' have no file behind them, so no page is selected inside one.
    if (reference[0] != '&') ViSetPage(format, static_cast<std::int16_t>(pageinfile));
    return true;
}

// The base image reference of a page from the session, "" when none.
std::string basepage(std::int16_t session, std::int16_t page, std::uint16_t& pageinfile) {
    pageinfile = 0;
    return engine::blocktext(an_GetBasePage(session, page, &pageinfile));
}

// The session's page count; -1 (the base image's) when it has none.
int sessionpages(std::int16_t h) {
    const image* im = find(h);
    const int n = im && im->session >= 0 ? an_NumberOfPages(im->session) : 0;
    return n > 0 ? n : -1;
}

// A page of the session selected through the handle (the kit's qq_SetPage):
// its base image is shown, from the file open already or from another one,
// and the record's page follows, so that the annotations the views show and
// take, a save's reopen and a paste are that page's. The session hears of
// the page when a view shows it (qqAnnUpdateEnv).
std::int16_t selectpage(std::int16_t h, std::int16_t page) {
    image* im = annotated(h);
    if (!im) return -1;
    // Pages count from 0: a session of three pages accepts 0 to 2, and other values are refused
    // before anything on the handle changes.
    if (page < 0 || page >= an_NumberOfPages(im->session)) {
        setlasterror(err_page);
        return -1;
    }
    std::uint16_t pageinfile = 0;
    const std::string reference = basepage(im->session, page, pageinfile);
    if (reference.empty()) {
        setlasterror(err_basepage);
        return -1;
    }
    // When the page lies in the file already shown, only the page inside it is switched; another
    // reference goes through openbase. References starting with '&' have nothing to switch.
    if (im->format >= 0 && reference == im->reference) {
        if (reference[0] != '&' && ViSetPage(im->format, static_cast<std::int16_t>(pageinfile)) < 0) return -1;
    } else if (!openbase(h, *im, reference, pageinfile)) {
        setlasterror(err_open);
        return -1;
    }
    // The record is updated only once the base image has been selected, so the early returns above
    // leave page and reference as they were. The result is the page selected before, not the new
    // one.
    const auto previous = static_cast<std::int16_t>(im->page);
    im->page = static_cast<std::uint16_t>(page);
    im->reference = reference;
    return previous;
}

const ulvimaging::pager_s pager{sessionpages, selectpage};

// Needs a started session, since the highlight defaults are asked from the engine. The rectangle's
// defaults are filled in here, with the size field set to the structure's own size.
void tooldefaults(image& im) {
    im.rectbase = _ann_base_record_struct{};
    im.rectbase.type = ANN_TYPE_RECT;
    im.rectbase.opaque = 1;
    im.rect = _ann_rect_record_struct{};
    im.rect.size = sizeof im.rect;
    im.rect.width = 1;
    im.rect.dwRop = ANN_SRCAND;
    an_GetRectDefaultObj(im.session, &im.hilitebase, &im.hilite);
}

// Takes over the handle in first: it is released on every path, and the document ends up on a new
// handle opened over the template's base image. Callers must use the returned handle and forget
// the one they passed.
std::int16_t opencover(std::uint32_t parent, const std::string& name, std::int16_t consent, std::int16_t mode,
                       std::int16_t first) {
    const std::string base = names::coverbase(name);
    char nested[QQ_NAME_BUFFER] = {};
    if (exists(base)) {
        if (!rewrite(nested, base)) return failopen(first, err_coverbase);
    } else {
        // Without the base image the template can go onto a blank page. Mode 1 accepts that
        // silently; other modes ask first, and a missing question text counts as a refusal.
        if (mode != 1) {
            const std::string question = textf(164, base), caption = text(165);
            if (question.empty() || caption.empty() ||
                host().ask(0, question, caption, buttons::okcancel, icon::question) != answer::ok)
                return failopen(first, err_coverbase);
        }
        std::strcpy(nested, blank_page);
    }
    // Mode 1 keeps the nested open from looking for an .ANO file beside the base image. The nested
    // buffer is writable because the open may rewrite the name in it.
    const std::int16_t h = qq_AnnOpenFile(parent, nested, consent, 1);
    // The last error is read as an argument, before failopen runs and sets it, so the nested
    // open's own code survives.
    if (h < 0) return failopen(first, exists(base) ? err_coverbase : qq_GetLastError());
    // The first handle and its session are no longer needed, as the nested open made its own.
    // Passing 0 also clears the last error.
    failopen(first, 0);
    image* im = find(h);
    std::uint16_t tempcopy = 0;
    const std::int16_t r = qqOpenCoverPage(im->session, 0, name.c_str(), 0, &tempcopy);
    if (r < 0) {
        // A template that cannot be read fails the open with its code.
        qq_AnnCloseFile(h, 0);
        setlasterror(r);
        return -1;
    }
    // Read by qq_AnnCloseFile, which keeps the base image of a template even when it was opened as
    // a temporary copy.
    im->cover = true;
    return h;
}

}  // namespace

// Returns a handle, or -1 with the handle given back. The name buffer is both input and output: it
// may receive the .DCX twin, the .ANO file or the blank page's name, so it must hold
// QQ_NAME_BUFFER characters. A null or empty name opens a session with no file.
VAD32QQ_API std::int16_t qq_AnnOpenFile(std::uint32_t parent, char* name, std::int16_t consent, std::int16_t mode) {
    host().removeselectionbox(-1);
    const std::int16_t h = take();
    if (h < 0) return -1;
    const std::string given = name ? name : "";
    std::string nm = given;
    std::int32_t pending = 0;

    if (!nm.empty() && names::hasextension(nm, "PCL")) {
        const std::string dcx = names::withextension(nm, ".DCX");
        if (!rewrite(name, dcx)) return failopen(h, err_session);
        // This build converts no PCL: a missing twin is reported, the open goes on.
        if (!exists(dcx)) pending = err_session;
        nm = dcx;
    }
    const bool cover = !nm.empty() && qqIsCoverPageFile(nm.c_str());
    // An annotation file beside the image can be opened in its place. Mode 1 never looks for it,
    // mode 0 asks the user, and other modes take it without asking. For "page.tif" with "page.ANO"
    // beside it, a yes in mode 0 continues with "page.ANO", in the caller's buffer too.
    if (!nm.empty() && !cover && mode != 1 && !names::hasextension(nm, "ANO")) {
        const std::string ano = names::withextension(nm, ".ANO");
        if (exists(ano)) {
            bool take = mode != 0;
            if (mode == 0) {
                const std::string question = textf(106, ano);
                take = !question.empty() &&
                       host().ask(parent, question, given, buttons::yesno, icon::question) == answer::yes;
            }
            if (take) {
                if (!rewrite(name, ano)) return failopen(h, err_session);
                nm = ano;
            }
        }
    }

    image* im = find(h);
    // Set to -1 before the steps below can fail, because failopen closes whatever image a
    // non-negative format names.
    im->format = -1;
    im->marker = QQ_ANNOTATED_MARKER;
    im->statusoff = qq_DisableStatusDlg(-1) == 1;
    im->opened = nm;
    // No image is open yet, so this environment carries only the window's geometry; handgeometry
    // sends the image's part once openbase has succeeded.
    const _ann_env_struct env = geometry(parent, 0);
    im->session = an_AnnotationInit(&env);
    if (im->session < 0) {
        error(nm.empty() ? text(108) : textf(107, nm));
        return failopen(h, err_session);
    }
    // A no-file annotation stops here with a session and tool defaults but no format image, so
    // format stays -1.
    if (nm.empty()) {
        tooldefaults(*im);
        return h;
    }
    if (cover) return opencover(parent, nm, consent, mode, h);

    // What the reader tells the user reaches the host before any view is open.
    engine::bindhosts();
    const std::int16_t r = an_AnnotationOpen(im->session, 0, nm.c_str(), static_cast<std::uint16_t>(consent),
                                             &im->tempcopy);
    if (r < 0) return failopen(h, r);
    // The caller sees a readable name for a blank page, while the record's opened field keeps the
    // '&' reference.
    if (nm[0] == '&' && name) std::strcpy(name, blank_name);
    // Without consent the user decides whether to work on a temporary copy. A refusal undoes the
    // open, and the last error is then 0 unless a .DCX twin was missing.
    if (im->tempcopy && !consent) {
        const std::string question = text(113) + "\n" + nm + "\n" + text(114);
        if (host().ask(0, question, "Warning", buttons::yesno, icon::question) != answer::yes)
            return failopen(h, pending);
    }
    im->pages = static_cast<std::uint16_t>(an_NumberOfPages(im->session));
    std::uint16_t pageinfile = 0;
    const std::string reference = basepage(im->session, 0, pageinfile);
    if (reference.empty()) {
        error(textf(112, nm));
        return failopen(h, err_basepage);
    }
    im->reference = reference;
    if (!openbase(h, *im, reference, pageinfile)) return failopen(h, err_open);
    handgeometry(*im, h, parent);
    tooldefaults(*im);
    // Set after the open has succeeded, so a caller can get a valid handle and still find the
    // missing .DCX twin in the last error.
    if (pending) setlasterror(pending);
    return h;
}

VAD32QQ_API std::int16_t qq_AnnOpenFileWithBaseImage(std::uint32_t parent, const char* annotation,
                                                     const char* baseimage, std::int16_t consent,
                                                     std::int16_t mode) {
    // A local copy, because qq_AnnOpenFile may rewrite the name it is given and the arguments here
    // are const. Both names are checked against its size before either is copied in.
    char buffer[QQ_NAME_BUFFER] = {};
    const std::string ano = annotation ? annotation : "", base = baseimage ? baseimage : "";
    if (!names::fits(ano, sizeof buffer) || !names::fits(base, sizeof buffer)) {
        setlasterror(err_session);
        return -1;
    }
    // Without an annotation file the base image is opened as an ordinary document, under the same
    // consent and mode.
    if (!exists(ano)) {
        std::strcpy(buffer, base.c_str());
        return qq_AnnOpenFile(parent, buffer, consent, mode);
    }
    std::strcpy(buffer, ano.c_str());
    const std::int16_t h = qq_AnnOpenFile(parent, buffer, consent, mode);
    if (h < 0) return h;
    image* im = find(h);
    for (int i = 0; i < im->pages; ++i) {
        // Each page of the session is pointed at the page of the same number in the given base
        // image: with "scan.tif", page 2 becomes "scan.tif;2".
        const std::string ref = base + ";" + std::to_string(i);
        an_SetBasePage(ref.c_str(), im->session, static_cast<std::int16_t>(i));
    }
    im->reference = base;
    if (!openbase(h, *im, base, 0)) {
        // The close comes first because it can set a last error of its own, which would hide
        // err_open.
        qq_AnnCloseFile(h, 0);
        setlasterror(err_open);
        return -1;
    }
    handgeometry(*im, h, parent);
    return h;
}

VAD32QQ_API std::int16_t qq_AnnOpenSharedFile(std::uint32_t, std::int16_t image, std::int16_t page) {
    vad32qq::image* src = annotated(image);
    if (!src) return -1;
    host().removeselectionbox(-1);
    const std::int16_t h = take();
    if (h < 0) return -1;
    vad32qq::image* im = find(h);
    *im = *src;
    // The copied format still belongs to the source handle. Without this reset openbase would
    // close the source's image when it opens the new one.
    im->format = -1;
    im->page = static_cast<std::uint16_t>(page);
    std::uint16_t pageinfile = 0;
    const std::string reference = basepage(im->session, page, pageinfile);
    if (reference.empty()) {
        error(textf(112, im->opened));
        // Only the new handle is given up on failure; the session is the source's and must stay
        // running.
        release(h);
        setlasterror(err_basepage);
        return -1;
    }
    im->reference = reference;
    if (!openbase(h, *im, reference, pageinfile)) {
        release(h);
        setlasterror(err_open);
        return -1;
    }
    return h;
}

VAD32QQ_API std::int16_t qq_AnnSaveImageEx(std::int16_t handle, const char* annotation, std::uint16_t flags,
                                           std::int16_t cleardirty) {
    image* im = annotated(handle);
    if (!im) return -1;
    const bool wasopen = im->format >= 0;
    std::int16_t scale = 100, stretch = 100, level = 1;
    // Scaling and compression are read while the image is open, since it is closed for the save
    // and the reopened one needs them put back.
    if (wasopen) {
        scale = qq_GetScale(handle);
        stretch = qq_GetStretch(handle);
        level = qq_GetCompressionOptions(handle);
        ViCloseImage(im->format);
        im->format = -1;
    }
    const std::int16_t saved =
        an_AnnotationSave(im->session, 0, annotation, flags);
    bool reopenfailed = false;
    if (wasopen) {
        std::uint16_t pageinfile = 0;
        // The reference is asked from the session again after the save instead of being taken from
        // the record, so the handle shows what the session now names as this page's base.
        const std::string reference = basepage(im->session, static_cast<std::int16_t>(im->page), pageinfile);
        if (reference.empty()) {
            // The handle stays: its format image closed, last error -20; a
            // save that succeeded still counts as saved.
            error(textf(112, annotation ? annotation : ""));
            if (saved == 0 && cleardirty) an_ClearViewDirtyFlag(im->session);
            setlasterror(err_basepage);
            return -1;
        }
        im->reference = reference;
        if (openbase(handle, *im, reference, pageinfile)) {
            qq_SetScalingOptions(handle, scale, stretch);
            qq_SetCompressionOptions(handle, level);
        } else {
            error(textf(111, reference));
            reopenfailed = true;
        }
    }
    // The dirty flag follows the save alone: it is cleared after a successful save even if the
    // image could not be reopened.
    if (saved == 0 && cleardirty && find(handle)) an_ClearViewDirtyFlag(im->session);
    // A failed reopen is reported ahead of a failed save. If both fail, the last error is err_open
    // and the save's code is not passed on.
    if (reopenfailed) {
        setlasterror(err_open);
        return -1;
    }
    if (saved != 0) {
        setlasterror(saved);
        return -1;
    }
    return 0;
}

VAD32QQ_API std::int16_t qq_AnnSaveImage(std::int16_t handle, const char* annotation, std::uint16_t flags) {
    return qq_AnnSaveImageEx(handle, annotation, flags, 1);
}

VAD32QQ_API std::int16_t qq_AnnCloseFile(std::int16_t handle, std::int16_t save) {
    image* im = annotated(handle);
    if (!im) return -1;
    // The image is closed before the optional save, as in qq_AnnSaveImageEx, but is not reopened.
    // If the save fails, the handle and session stay, with no format image.
    if (im->format >= 0) {
        ViCloseImage(im->format);
        im->format = -1;
    }
    if (save) {
        std::string target = engine::blocktext(an_GetAnnotationFileName(im->session));
        if (target.empty()) {
            // No annotation file: the one beside the base image. Without a
            // base image there is nothing to name the file after.
            if (im->reference.empty()) {
                setlasterror(err_noname);
                return -1;
            }
            // For a base image "page.tif" the annotations go to "page.ano" beside it.
            target = names::withextension(im->reference, ".ano");
        }
        const std::int16_t r =
            an_AnnotationSave(im->session, 0, target.c_str(), 0);
        if (r != 0) {
            setlasterror(r);
            return -1;
        }
    }
    host().removeselectionbox(-1);
    // What the rest needs is copied out here, because the record must not be read once the handle
    // is released. Whether the session is shared is also asked before the release.
    const std::int16_t session = im->session;
    const bool temp = im->tempcopy != 0, cover = im->cover;
    const std::string reference = im->reference;
    std::int16_t closed = 0, shutdown = 0;
    const bool shared = sessionshared(handle, session);
    release(handle);
    // The session ends with the last handle that uses it; closing an earlier one leaves it running
    // for the others.
    if (!shared && session >= 0) {
        closed = an_AnnotationClose(session);
        shutdown = an_AnnotationShutdown(session, 0);
        // An image read from a temporary copy (no annotation file): the
        // base image is that copy. A template's base image is never deleted.
        if (closed == no_annotation_file && temp && !cover && !reference.empty() && reference[0] != '&')
            w32::DeleteFileA(reference.c_str());
    }
    // Closing a document that has no annotation file (an image, a blank
    // page, a no-file annotation) is no failure.
    if (closed != 0 && closed != no_annotation_file && closed != no_file_record) {
        setlasterror(closed);
        return -1;
    }
    if (shutdown != 0) {
        setlasterror(err_session);
        return -1;
    }
    return 0;
}

// Answers 1 when a changed document was opened as an image and an .ano file already exists beside
// it, which is where a saving close would write if the session has no annotation file. The buffer,
// if given, must hold QQ_NAME_BUFFER characters.
VAD32QQ_API std::int16_t qq_AnnCanCloseFile(std::int16_t handle, char* buffer) {
    const image* im = find(handle);
    if (!im || im->opened.empty() || im->tempcopy || qq_AnnIsViewDirty(handle) != 1) return 0;
    // strncpy leaves no terminator when the name fills the buffer, so the last character is set to
    // 0 explicitly.
    if (buffer) std::strncpy(buffer, im->opened.c_str(), QQ_NAME_BUFFER - 1), buffer[QQ_NAME_BUFFER - 1] = 0;
    // An opened annotation file yields 0, with its own name left in the buffer.
    if (names::hasextension(im->opened, "ANO")) return 0;
    const std::string ano = names::withextension(im->opened, ".ano");
    if (buffer && !rewrite(buffer, ano)) return 0;
    return exists(ano) ? 1 : 0;
}

VAD32QQ_API std::int16_t qq_IsTempFile(std::int16_t handle) {
    const image* im = find(handle);
    if (!im) return 0;
    // The conditional applies to the whole "or": either the open's own flag or the engine's answer
    // of exactly 1 gives 1.
    return im->tempcopy || an_IsTempFile(im->session) == 1 ? 1 : 0;
}

VAD32QQ_API std::int16_t qq_AnnIsAnnotationFile(std::int16_t handle) {
    const image* im = find(handle);
    // Judged by the name actually opened. An image for which the .ANO file was taken at open
    // therefore counts as an annotation file.
    return im && !im->opened.empty() && !im->tempcopy && names::hasextension(im->opened, "ANO") ? 1 : 0;
}

VAD32QQ_API std::int16_t qq_AnnGetHandle(std::int16_t handle) {
    const image* im = annotated(handle);
    // Gives the engine's session number, not an image handle; handles made by qq_AnnOpenSharedFile
    // return the same one as their source.
    return im ? im->session : -1;
}

VAD32QQ_API std::int16_t qq_AnnGetBasePage(std::int16_t handle, char* buffer, std::int16_t size,
                                           std::int16_t* pageinfile) {
    image* im = annotated(handle);
    if (!im) return -1;
    std::uint16_t page = 0;
    const std::string reference = basepage(im->session, static_cast<std::int16_t>(im->page), page);
    if (reference.empty()) {
        setlasterror(err_open);
        return -1;
    }
    if (buffer && size > 0) {
        // One character is kept for the terminator: with size 8, a reference of 12 characters
        // gives its first 7 and a 0. A cut name still returns 0, and a null buffer or a size below
        // 1 skips only the copy.
        const std::size_t n = std::min<std::size_t>(reference.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, reference.data(), n);
        buffer[n] = 0;
    }
    if (pageinfile) *pageinfile = static_cast<std::int16_t>(page);
    return 0;
}
