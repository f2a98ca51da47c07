/*
 * Shows the automation object's messages on a console, one line each on standard error.
 */
#include <cstdio>

#include "bxfaxapi/apiui.h"
#include "w32/text.h"

namespace bxfaxapi {
namespace {
// One line: the text's line breaks become blanks.
void line(const std::u16string& text) {
    std::string s = w32::text::utf16ToUtf8(text);
    // Each break character is replaced on its own, so "\r\n" becomes two blanks.
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    // The text is an argument and not the format, so a % in it prints as it stands.
    std::fprintf(stderr, "bxfaxapi: %s\n", s.c_str());
}
}  // namespace

void ConsoleApiUi::warning(const std::u16string& text) { line(text); }

void ConsoleApiUi::versionBox(const std::u16string& name, const std::u16string& version,
                              const std::u16string& description) {
    line(name + u" - " + version + u" - " + description);
}

void ConsoleApiUi::gatewayWarning(const std::u16string& caption, const std::u16string& text) {
    line(caption + u": " + text);
}

}  // namespace bxfaxapi
