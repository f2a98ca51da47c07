/*
 * Picks the next control for Tab or Shift+Tab from the current one; None means this table names no
 * target.
 */
#include "bxform/taborder.h"

namespace bxform {

FormControl tabTarget(FormControl from, bool backward, bool hasAttachments, bool sms) {
    using C = FormControl;
    switch (from) {
    case C::ToButton: return backward ? C::Body : C::ToBox;
    case C::Subject:
        if (backward) return C::CcBox;
        return hasAttachments ? C::AttachButton : C::Body;
    case C::Attachments: return backward ? C::AttachButton : C::Body;
    case C::Body:
        if (!backward) return C::None;
        if (hasAttachments) return C::Attachments;
        // SMS skips the subject: backward from the body leads to CcBox.
        return sms ? C::CcBox : C::Subject;
    default: return C::None;
    }
}

}  // namespace bxform
