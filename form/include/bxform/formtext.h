// The texts the main window shows that the core composes: the window title,
// the SMS counter, a recipient's item in its box, the entries typed into a
// recipient box, and the reason shown when an attachment cannot be opened.
#pragma once

#include <string>
#include <vector>

#include "bxform/formresources.h"
#include "bxform/recipients.h"

namespace bxform {

// The title: the subject (its first 100 characters and "..." beyond; string
// 138 when empty) with string 137 in fax mode, string 139 in SMS mode, then
// " <address>" or " [name <address>]".
std::u16string windowTitle(const CFormResources& res, int sms, const std::u16string& subject,
                           const std::u16string& senderName, const std::u16string& senderEmail);

// "n/parts" for a body of n UTF-16 characters (a line break counts once):
// 160 characters a part, 0 parts for an empty body.
std::u16string smsCounterText(std::size_t characters);
// The body's length as the counter counts it: CR LF and lone CR or LF are one.
std::size_t smsLength(const std::u16string& body);

// 'Last, First' 0123; or 'First' 0123; or 0123;
std::u16string recipientItemText(const CRecipData& r);

// The entries of a recipient box's typing box, split at ";" (each at most
// 511 characters); a text ending in ";" gives an empty last entry.
std::vector<std::u16string> splitTypedEntries(const std::u16string& text);
// What the typing box takes: control characters and "1234567890#*+- ,();.".
bool isTypingChar(char16_t c);

// White space cut at both ends.
std::u16string trimmed(const std::u16string& text);

// The string that says why opening a file failed, by the opener's result.
w32::UINT openErrorTextId(int result);
// The opener's result for an errno-style failure of the desktop opener.
inline constexpr int kOpenNoAssociation = 31;
inline constexpr int kOpenFileNotFound = 2;

// The signature dialog's Save: the edited text, trimmed, replaces the page's
// signature when it differs (an empty result always does). True when the
// page's signature was set (the page is then modified).
bool saveSignature(std::u16string& pageSignature, const std::u16string& edited);

// The file dialog's filter, in Qt's "Name (*.a *.b);;..." form.
std::u16string attachmentFilter();

}  // namespace bxform
