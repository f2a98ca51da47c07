// The tool defaults of a kit view, as the profile's round trip sees them
// (the six tools' records set on and read from the view).
#pragma once

#include <cstdint>

#include "viewer/settings.h"

namespace viewerui {

// Adapts a kit view to the settings code's IToolDefaultsView interface, so that code can set and
// read tool defaults without calling the kit itself. Each call acts directly on the view and no
// record is cached here, so a getter reports what the view holds at that moment.
class ToolDefaultsOfView : public viewer::IToolDefaultsView {
public:
    // The handle is kept by value and is neither opened nor closed here, so the view must stay
    // open for as long as this object is used.
    explicit ToolDefaultsOfView(std::int16_t view) : view_(view) {}
    void setArrowDefaults(const _ann_base_record_struct&, const _ann_arow_record_struct&) override;
    void setBmpDefaults(const _ann_base_record_struct&, const viewer::ViewerBmpRecord&) override;
    void setCircleDefaults(const _ann_base_record_struct&, const _ann_circ_record_struct&) override;
    void setRectDefaults(const _ann_base_record_struct&, const _ann_rect_record_struct&) override;
    void setHiliteDefaults(const _ann_base_record_struct&, const _ann_rect_record_struct&) override;
    void setNoteDefaults(const _ann_base_record_struct&, const viewer::ViewerPostRecord&) override;
    void getArrowDefaults(_ann_base_record_struct&, _ann_arow_record_struct&) override;
    void getBmpDefaults(_ann_base_record_struct&, viewer::ViewerBmpRecord&) override;
    void getCircleDefaults(_ann_base_record_struct&, _ann_circ_record_struct&) override;
    void getRectDefaults(_ann_base_record_struct&, _ann_rect_record_struct&) override;
    void getHiliteDefaults(_ann_base_record_struct&, _ann_rect_record_struct&) override;
    void getNoteDefaults(_ann_base_record_struct&, viewer::ViewerPostRecord&) override;

private:
    std::int16_t view_;
};

}  // namespace viewerui
