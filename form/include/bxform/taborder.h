// Where Tab and Shift+Tab move the focus in the main window. The boxes'
// typing boxes pass a Tab on after committing, so they follow the window's
// order; the controls below decide themselves.
#pragma once

namespace bxform {

enum class FormControl { None, ToButton, ToBox, CcButton, CcBox, Subject, AttachButton, Attachments, Body };

// The control that takes the focus, None for the window's own order (or, in
// the body, for Tab: it types a tab character, see tabTypesIntoBody).
FormControl tabTarget(FormControl from, bool backward, bool hasAttachments, bool sms);
// A plain Tab in the body is typed as a character.
inline bool tabTypesIntoBody(FormControl from, bool backward) { return from == FormControl::Body && !backward; }

}  // namespace bxform
