// The view annotation operations: each names a view, takes the session of
// the view's image and calls the engine's matching function, with a device
// context of the view window where the call may draw. A bad view (not
// 0..29 in use) answers -1, or 0 where the result is an object handle.
#include "viewops.h"

#include "vad32qq/view.h"

using namespace vad32qq;

namespace vad32qq::ops {

// Turns a view number into the view's record and its session, and passes the call on to the engine
// function behind each export. Most exports go through plain() or drawing(), which differ only in
// whether a device context is held around the call. Those two test the view but not the session,
// so for a view whose image has none the engine receives the negative number; translating and
// deleting stop at that case themselves. Slot 30 is turned away here, before viewAt() would look
// at it, and callers must test `v` before they use the rest.
target resolve(std::int16_t index) {
    target t;
    if (index < 0 || index >= view_count) return t;
    t.v = viewAt(index);
    if (t.v) t.session = sessionOf(*t.v);
    return t;
}

// Deletes the selected objects one after the other and stops at the first failure, whose result it
// answers. With three selected and the second failing, the first is gone and the third is not
// tried. An empty selection answers 0.
std::int16_t deleteselection(std::int16_t session, std::uint32_t dc) {
    std::int16_t result = 0;
    // The iterators want a record to fill; only the handles they answer are used here.
    _ann_base_record_struct base{};
    std::uint32_t object = an_GetFirstSelectedBase(session, &base);
    while (object) {
        // The deletion changes the selection: read on before it.
        const std::uint32_t next = an_GetNextSelectedBase(session, &base);
        result = an_DeleteAnnotation(session, dc, object);
        if (result != 0) break;
        object = next;
    }
    return result;
}

}  // namespace vad32qq::ops

namespace {

// The failure answer of calls with a status result; calls that answer an object handle pass 0
// instead.
constexpr std::int16_t bad = -1;

// A call without a device context; `fail` for a bad view.
template <typename R, typename F>
R plain(std::int16_t view, R fail, F call) {
    // R is named at each call and cannot be deduced from the lambda, so `fail` and the engine's
    // answer end up in the same type. For a bad view the lambda is not run.
    const ops::target t = ops::resolve(view);
    return t.v ? static_cast<R>(call(t.session)) : fail;
}

// A call with a device context of the view window.
template <typename R, typename F>
R drawing(std::int16_t view, R fail, F call) {
    // The view is tested before a device context is asked for, since the context belongs to the
    // view's window.
    const ops::target t = ops::resolve(view);
    if (!t.v) return fail;
    // The engine call runs inside withdc() and its answer is passed back out, so capturing the
    // target by reference is enough.
    return static_cast<R>(ops::withdc(*t.v, [&](std::uint32_t dc) { return call(t.session, dc); }));
}

}  // namespace

// ---- created object and tool defaults ----------------------------------------------

VAD32QQ_API std::uint32_t qq_ViewGetCreatedAnnProperties(std::int16_t view, _ann_base_record_struct* base) {
    return plain<std::uint32_t>(view, 0, [&](std::int16_t s) { return an_GetCreatedBase(s, base); });
}

// `type` is an untyped pointer handed straight through: nothing here checks that the record fits
// the object.
VAD32QQ_API std::int16_t qq_ViewSetCreatedAnnProperties(std::int16_t view, std::uint32_t object,
                                                        const _ann_base_record_struct* base, const void* type,
                                                        const char* text) {
    return drawing<std::int16_t>(view, bad, [&](std::int16_t s, std::uint32_t dc) {
        return an_SetCreatedAnnProperties(s, dc, object, base, type, text);
    });
}

VAD32QQ_API std::int16_t qq_ViewGetPostItDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                           _ann_post_record_struct* post) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetPostDefaultObj(s, base, post); });
}

// `size` is passed on as given, so it must not exceed the room in `buffer`.
VAD32QQ_API std::int16_t qq_ViewGetPostItDefaultStringProperty(std::int16_t view, char* buffer, std::int16_t size) {
    return plain<std::int16_t>(view, bad,
                               [&](std::int16_t s) { return an_GetPostDefaultStringProperty(s, buffer, size); });
}

// The note text travels beside the record as a separate argument. No device context is taken, in
// contrast to qq_ViewSetCreatedAnnProperties, because this changes a default and not an object on
// the page.
VAD32QQ_API std::int16_t qq_ViewSetPostItDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                           const _ann_post_record_struct* post, const char* text) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_SetPostDefaultObj(s, base, post, text); });
}

// Asks the session directly in any tool mode; rectangle and highlight defaults, by contrast, may
// be answered from a copy in the image.
VAD32QQ_API std::int16_t qq_ViewGetArowDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                         _ann_arow_record_struct* arow) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetArowDefaultObj(s, base, arow); });
}

// Acts on the session of the view's image, so other views that show the same image get the same
// arrow default.
VAD32QQ_API std::int16_t qq_ViewSetArowDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                         const _ann_arow_record_struct* arow) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_SetArowDefaultObj(s, base, arow); });
}

VAD32QQ_API std::int16_t qq_ViewGetBmpDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                        _ann_bmp_record_struct* bmp) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetBmpDefaultObj(s, base, bmp); });
}

// Goes straight to the engine, with no copy kept in the image and no look at the view's current
// mode.
VAD32QQ_API std::int16_t qq_ViewSetBmpDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                        const _ann_bmp_record_struct* bmp) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_SetBmpDefaultObj(s, base, bmp); });
}

VAD32QQ_API std::int16_t qq_ViewGetCircDefaultProperties(std::int16_t view, _ann_base_record_struct* base,
                                                         _ann_circ_record_struct* circ) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetCircDefaultObj(s, base, circ); });
}

// Like the arrow and bitmap defaults, held by the session alone.
VAD32QQ_API std::int16_t qq_ViewSetCircDefaultProperties(std::int16_t view, const _ann_base_record_struct* base,
                                                         const _ann_circ_record_struct* circ) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_SetCircDefaultObj(s, base, circ); });
}

// ---- iterators -------------------------------------------------------------------

#define QQ_VIEW_ITERATOR(name, engine)                                                          \
    VAD32QQ_API std::uint32_t name(std::int16_t view, _ann_base_record_struct* base) {          \
        return plain<std::uint32_t>(view, 0, [&](std::int16_t s) { return engine(s, base); }); \
    }
// The functions made here differ only in the engine call. The position of the walk is not an
// argument, so it lives in the session, and two views of one image share it. A bad view answers 0,
// the value that also ends the walk in deleteselection(), so a loop written that way simply stops.
QQ_VIEW_ITERATOR(qq_ViewAnnGetFirstSelectedBase, an_GetFirstSelectedBase)
QQ_VIEW_ITERATOR(qq_ViewAnnGetNextSelectedBase, an_GetNextSelectedBase)
QQ_VIEW_ITERATOR(qq_ViewAnnGetPrevSelectedBase, an_GetPrevSelectedBase)
QQ_VIEW_ITERATOR(qq_ViewAnnGetLastSelectedBase, an_GetLastSelectedBase)
QQ_VIEW_ITERATOR(qq_ViewAnnGetFirstBase, an_GetFirstBase)
QQ_VIEW_ITERATOR(qq_ViewAnnGetLastBase, an_GetLastBase)
QQ_VIEW_ITERATOR(qq_ViewAnnGetNextBase, an_GetNextBase)
QQ_VIEW_ITERATOR(qq_ViewAnnGetPrevBase, an_GetPrevBase)
#undef QQ_VIEW_ITERATOR

VAD32QQ_API std::uint32_t qq_ViewAnnGetIndexBase(std::int16_t view, std::uint32_t object,
                                                 _ann_base_record_struct* base) {
    // The object is named by its handle. The answer is a handle too, hence 0 and not -1 for a bad
    // view.
    return plain<std::uint32_t>(view, 0, [&](std::int16_t s) { return an_GetIndexBase(s, object, base); });
}

VAD32QQ_API std::int16_t qq_ViewAnnGetCurrentProcess(std::int16_t view) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetCurrentProcess(s); });
}

// ---- type records of objects ------------------------------------------------------

VAD32QQ_API std::int16_t qq_ViewAnnGetArowObj(std::int16_t view, std::uint32_t object, _ann_arow_record_struct* arow) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetArowObj(s, object, arow); });
}

VAD32QQ_API std::int16_t qq_ViewAnnGetPostObj(std::int16_t view, std::uint32_t object, _ann_post_record_struct* post) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetPostObj(s, object, post); });
}

// As with the default text, `size` goes to the engine unchecked and must match the buffer.
VAD32QQ_API std::int16_t qq_ViewAnnGetPostStringProperty(std::int16_t view, std::uint32_t object, char* buffer,
                                                         std::int16_t size) {
    return plain<std::int16_t>(view, bad,
                               [&](std::int16_t s) { return an_GetPostStringProperty(s, object, buffer, size); });
}

// Highlights are rectangle-family objects: the engine tells them apart by type.
VAD32QQ_API std::int16_t qq_ViewAnnGetHiliteObj(std::int16_t view, std::uint32_t object,
                                                _ann_rect_record_struct* rect) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetRectObj(s, object, rect); });
}

VAD32QQ_API std::int16_t qq_ViewAnnGetCircObj(std::int16_t view, std::uint32_t object, _ann_circ_record_struct* circ) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetCircObj(s, object, circ); });
}

// Makes the same engine call as qq_ViewAnnGetHiliteObj and does not look at the object's type. A
// caller that must tell the two apart needs the type in the base record.
VAD32QQ_API std::int16_t qq_ViewAnnGetRectObj(std::int16_t view, std::uint32_t object, _ann_rect_record_struct* rect) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetRectObj(s, object, rect); });
}

VAD32QQ_API std::int16_t qq_ViewAnnGetBmpObj(std::int16_t view, std::uint32_t object, _ann_bmp_record_struct* bmp) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_GetBmpObj(s, object, bmp); });
}

// Base and arrow record go over in one engine call under one device context, so the object is not
// changed in two steps.
VAD32QQ_API std::int16_t qq_ViewAnnSetArowObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_arow_record_struct* arow) {
    return drawing<std::int16_t>(
        view, bad, [&](std::int16_t s, std::uint32_t dc) { return an_SetArowObj(s, dc, object, base, arow); });
}

// Record and text are both replaced through the same call; the text is not part of the post
// record.
VAD32QQ_API std::int16_t qq_ViewAnnSetPostObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_post_record_struct* post, const char* text) {
    return drawing<std::int16_t>(
        view, bad, [&](std::int16_t s, std::uint32_t dc) { return an_SetPostObj(s, dc, object, base, post, text); });
}

// Shares an_SetRectObj with rectangles. Nothing here fills in base->type, so the caller's record
// has to carry the highlight type itself.
VAD32QQ_API std::int16_t qq_ViewAnnSetHiliteObj(std::int16_t view, std::uint32_t object,
                                                const _ann_base_record_struct* base,
                                                const _ann_rect_record_struct* rect) {
    return drawing<std::int16_t>(
        view, bad, [&](std::int16_t s, std::uint32_t dc) { return an_SetRectObj(s, dc, object, base, rect); });
}

VAD32QQ_API std::int16_t qq_ViewAnnSetCircObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_circ_record_struct* circ) {
    return drawing<std::int16_t>(
        view, bad, [&](std::int16_t s, std::uint32_t dc) { return an_SetCircObj(s, dc, object, base, circ); });
}

// The same path as the highlight setter: the name of the export adds no type, and `base` reaches
// the engine as given.
VAD32QQ_API std::int16_t qq_ViewAnnSetRectObj(std::int16_t view, std::uint32_t object,
                                              const _ann_base_record_struct* base,
                                              const _ann_rect_record_struct* rect) {
    return drawing<std::int16_t>(
        view, bad, [&](std::int16_t s, std::uint32_t dc) { return an_SetRectObj(s, dc, object, base, rect); });
}

// The records are passed by pointer and not looked at here, so a null one goes on to the engine as
// it is.
VAD32QQ_API std::int16_t qq_ViewAnnSetBmpObj(std::int16_t view, std::uint32_t object,
                                             const _ann_base_record_struct* base, const _ann_bmp_record_struct* bmp) {
    return drawing<std::int16_t>(
        view, bad, [&](std::int16_t s, std::uint32_t dc) { return an_SetBmpObj(s, dc, object, base, bmp); });
}

// ---- note text of the note being edited -------------------------------------------

VAD32QQ_API std::int16_t qq_ViewAnnCopySelectedNoteText(std::int16_t view) {
    // The text reaches the clipboard through the host registered in viewclip_qt.cpp, so an object
    // installed with setclipboard() receives it in place of the system clipboard.
    return drawing<std::int16_t>(view, bad,
                                 [&](std::int16_t s, std::uint32_t dc) { return an_CopySelectedNoteText(s, dc); });
}

// A bad view answers -1, which is nonzero: a caller must not read every nonzero answer as yes.
VAD32QQ_API std::int16_t qq_ViewAnnIsNoteTextSelected(std::int16_t view) {
    return plain<std::int16_t>(view, bad, [&](std::int16_t s) { return an_IsNoteTextSelected(s); });
}

// Uses the same clipboard route as copying. The context is needed because the note loses text and
// may be drawn again.
VAD32QQ_API std::int16_t qq_ViewAnnCutSelectedNoteText(std::int16_t view) {
    return drawing<std::int16_t>(view, bad,
                                 [&](std::int16_t s, std::uint32_t dc) { return an_CutSelectedNoteText(s, dc); });
}

// The text comes from clipboard().text(), so what is pasted is whatever the installed or default
// clipboard offers at that moment.
VAD32QQ_API std::int16_t qq_ViewAnnPasteNoteText(std::int16_t view) {
    return drawing<std::int16_t>(view, bad, [&](std::int16_t s, std::uint32_t dc) { return an_PasteNoteText(s, dc); });
}

// ---- adding objects ------------------------------------------------------------------

VAD32QQ_API std::uint32_t qq_ViewAnnAddCircObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_circ_record_struct* circ) {
    // Answers the handle of the new object, or 0 for a bad view. The handle can be given to the
    // get, set and delete calls of a view that shows the same image.
    return drawing<std::uint32_t>(view, 0,
                                  [&](std::int16_t s, std::uint32_t dc) { return an_AddCircObj(s, dc, base, circ); });
}

// Adds through the rectangle-family call, which qq_ViewAnnAddHiliteObj uses as well; base->type
// must therefore be set by the caller.
VAD32QQ_API std::uint32_t qq_ViewAnnAddRectObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_rect_record_struct* rect) {
    return drawing<std::uint32_t>(view, 0,
                                  [&](std::int16_t s, std::uint32_t dc) { return an_AddRectObj(s, dc, base, rect); });
}

VAD32QQ_API std::uint32_t qq_ViewAnnAddArowObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_arow_record_struct* arow) {
    return drawing<std::uint32_t>(view, 0,
                                  [&](std::int16_t s, std::uint32_t dc) { return an_AddArowObj(s, dc, base, arow); });
}

VAD32QQ_API std::uint32_t qq_ViewAnnAddBmpObj(std::int16_t view, const _ann_base_record_struct* base,
                                              const _ann_bmp_record_struct* bmp) {
    return drawing<std::uint32_t>(view, 0,
                                  [&](std::int16_t s, std::uint32_t dc) { return an_AddBmpObj(s, dc, base, bmp); });
}

// Needs the text as its own argument, like the setter for notes, since the record alone does not
// hold it.
VAD32QQ_API std::uint32_t qq_ViewAnnAddPostObj(std::int16_t view, const _ann_base_record_struct* base,
                                               const _ann_post_record_struct* post, const char* text) {
    return drawing<std::uint32_t>(
        view, 0, [&](std::int16_t s, std::uint32_t dc) { return an_AddPostObj(s, dc, base, post, text); });
}

// No highlight type is written here: a base record left with the rectangle type goes to the engine
// exactly as from qq_ViewAnnAddRectObj.
VAD32QQ_API std::uint32_t qq_ViewAnnAddHiliteObj(std::int16_t view, const _ann_base_record_struct* base,
                                                 const _ann_rect_record_struct* rect) {
    return drawing<std::uint32_t>(view, 0,
                                  [&](std::int16_t s, std::uint32_t dc) { return an_AddRectObj(s, dc, base, rect); });
}

// ---- members that do more ------------------------------------------------------------

VAD32QQ_API std::int16_t qq_ViewAnnTranslateRect(std::int16_t view, std::int32_t left, std::int32_t top,
                                                 std::int32_t right, std::int32_t bottom, std::int32_t* out,
                                                 std::uint16_t towindow) {
    const ops::target t = ops::resolve(view);
    // Here a missing session counts as a failure too, so `out` is not written and the caller can
    // tell from -1.
    if (!t.v || t.session < 0) return bad;
    // Any nonzero flag is folded to the engine's code 2 and zero to 1, so `towindow` 5 acts like
    // 1. The engine's answer is not looked at, and the function answers 0 once the call was made.
    an_TranslateRect(t.session, left, top, right, bottom, out, towindow ? 2 : 1);
    return 0;
}

VAD32QQ_API std::int16_t qq_ViewAnnDeleteAnnotation(std::int16_t view, std::uint32_t object) {
    const ops::target t = ops::resolve(view);
    // Without a session there is nothing to delete from, so no device context is taken.
    if (!t.v || t.session < 0) return bad;
    return ops::withdc(*t.v, [&](std::uint32_t dc) { return an_DeleteAnnotation(t.session, dc, object); });
}

VAD32QQ_API std::int16_t qq_ViewAnnDeleteSelected(std::int16_t view) {
    const ops::target t = ops::resolve(view);
    if (!t.v || t.session < 0) return bad;
    // One device context covers the whole run of deletions and is given back after the last one,
    // also when the run stops early. With nothing selected the answer is 0.
    return ops::withdc(*t.v, [&](std::uint32_t dc) { return ops::deleteselection(t.session, dc); });
}

VAD32QQ_API std::int16_t qq_ViewAnnChangeAnnotationViewMode(std::int16_t view, std::uint16_t mode,
                                                            std::uint16_t redraw) {
    const ops::target t = ops::resolve(view);
    if (!t.v) return bad;
    // A view showing thumbnails answers 0 without calling the engine or storing the mode, so
    // qq_ViewGetAnnotationViewMode goes on giving the earlier one.
    if (t.v->thumbnails) return 0;
    const std::int16_t r = ops::withdc(
        *t.v, [&](std::uint32_t dc) { return an_ChangeAnnotationViewMode(t.session, dc, mode, redraw); });
    // The view keeps the mode it was asked for whatever the engine answered.
    t.v->annviewmode = mode;
    return r;
}

// Answers from the view's record without asking the engine, so it works without a session. It
// gives the mode last requested, even if the engine refused it; values up to 32767 survive the
// signed result unchanged.
VAD32QQ_API std::int16_t qq_ViewGetAnnotationViewMode(std::int16_t view) {
    const ops::target t = ops::resolve(view);
    return t.v ? static_cast<std::int16_t>(t.v->annviewmode) : bad;
}
