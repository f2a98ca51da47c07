/*
 * Passes the tool default records of one kit view to and from the viewer's settings code. Arrow,
 * circle, rectangle and highlight records go straight through to the kit. Bitmap and note records
 * exist in a viewer and an engine form, so they are copied byte for byte through a local of the
 * engine's type.
 */
#include "tooldefaults.h"

#include <cstring>
#include <string>

#include "vad32qq/view.h"

namespace viewerui {

// The viewer's bitmap and note records have the engine's layouts.
static_assert(sizeof(viewer::ViewerBmpRecord) == sizeof(_ann_bmp_record_struct));
// Only the sizes are compared. A field reordered in one struct of a pair would still compile and
// land in the wrong place, so change both together.
static_assert(sizeof(viewer::ViewerPostRecord) == sizeof(_ann_post_record_struct));

namespace {
// Copies the bytes instead of casting the reference, which keeps clear of the aliasing rules. It
// reads sizeof(To) bytes from the source, so it may be used only for pairs covered by the asserts
// above.
template <typename To, typename From>
To same(const From& from) {
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}
}  // namespace

void ToolDefaultsOfView::setArrowDefaults(const _ann_base_record_struct& b, const _ann_arow_record_struct& r) {
    qq_ViewSetArowDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::setBmpDefaults(const _ann_base_record_struct& b, const viewer::ViewerBmpRecord& r) {
    const auto bmp = same<_ann_bmp_record_struct>(r);
    qq_ViewSetBmpDefaultProperties(view_, &b, &bmp);
}
void ToolDefaultsOfView::setCircleDefaults(const _ann_base_record_struct& b, const _ann_circ_record_struct& r) {
    qq_ViewSetCircDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::setRectDefaults(const _ann_base_record_struct& b, const _ann_rect_record_struct& r) {
    qq_ViewSetRectDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::setHiliteDefaults(const _ann_base_record_struct& b, const _ann_rect_record_struct& r) {
    qq_ViewSetHiliteDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::setNoteDefaults(const _ann_base_record_struct& b, const viewer::ViewerPostRecord& r) {
    // The note's default text stays the view's.
    char text[256] = {};
    // The setter takes text and record together, so the current text is read first and handed
    // back. The zeroed buffer is a valid empty string if the call writes nothing.
    qq_ViewGetPostItDefaultStringProperty(view_, text, std::int16_t(sizeof text));
    const auto post = same<_ann_post_record_struct>(r);
    qq_ViewSetPostItDefaultProperties(view_, &b, &post, text);
}
void ToolDefaultsOfView::getArrowDefaults(_ann_base_record_struct& b, _ann_arow_record_struct& r) {
    qq_ViewGetArowDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::getBmpDefaults(_ann_base_record_struct& b, viewer::ViewerBmpRecord& r) {
    auto bmp = same<_ann_bmp_record_struct>(r);
    // The local starts as a copy of r, and r is replaced only on a result of 0 or more, so a
    // failed read leaves the caller's values as they were.
    if (qq_ViewGetBmpDefaultProperties(view_, &b, &bmp) >= 0) r = same<viewer::ViewerBmpRecord>(bmp);
}
void ToolDefaultsOfView::getCircleDefaults(_ann_base_record_struct& b, _ann_circ_record_struct& r) {
    qq_ViewGetCircDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::getRectDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) {
    qq_ViewGetRectDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::getHiliteDefaults(_ann_base_record_struct& b, _ann_rect_record_struct& r) {
    qq_ViewGetHiliteDefaultProperties(view_, &b, &r);
}
void ToolDefaultsOfView::getNoteDefaults(_ann_base_record_struct& b, viewer::ViewerPostRecord& r) {
    auto post = same<_ann_post_record_struct>(r);
    // Same rule as getBmpDefaults: a negative result leaves the caller's record untouched.
    if (qq_ViewGetPostItDefaultProperties(view_, &b, &post) >= 0) r = same<viewer::ViewerPostRecord>(post);
}

}  // namespace viewerui
