// Code pages other than UTF-8. Only UTF-8 for now; the full set comes with
// the codec's code-page support.
#include "w32/error.h"
#include "w32/text.h"

namespace w32::text {

UINT ansiCodePage() { return CP_UTF8; }
bool isSupportedCodePage(UINT cp) { return cp == CP_UTF8 || cp == CP_ACP; }
std::u16string toWide(std::string_view bytes, UINT) { return utf8ToUtf16(bytes); }
std::string fromWide(std::u16string_view wide, UINT) { return utf16ToUtf8(wide); }
std::string ansiToUtf8(std::string_view ansi) { return std::string(ansi); }
std::string utf8ToAnsi(std::string_view utf8) { return std::string(utf8); }

}  // namespace w32::text
