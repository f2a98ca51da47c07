// Internet charset names <-> code page numbers, for the charsets of MIME
// encoded words and content types (the role MLang's charset table plays on
// Windows).
#include <cctype>

#include "w32/text.h"

namespace w32::text {

namespace {

// Two lookups over one constant table translate between charset names and code page numbers. Going
// from a name, the text is trimmed, matched without regard to case and accepted only if the
// converters support the page. Going from a number, pseudo code pages such as CP_ACP are resolved
// first and the first row with that number wins, so row order matters: "sjis" gives 932, but 932
// gives back "shift_jis". Failure is reported as 0 in one direction and as an empty string in the
// other.
struct Charset {
    const char* name;
    UINT codePage;
};

// The first name of each code page is its preferred name.
constexpr Charset kCharsets[] = {
    {"utf-8", 65001}, {"utf8", 65001},
    {"utf-7", 65000},
    {"utf-16", 1200}, {"utf-16le", 1200}, {"unicode", 1200}, {"ucs-2", 1200},
    {"utf-16be", 1201}, {"unicodefffe", 1201},
    {"us-ascii", 20127}, {"ascii", 20127}, {"ansi_x3.4-1968", 20127}, {"iso646-us", 20127}, {"us", 20127},
    {"iso-8859-1", 28591}, {"iso8859-1", 28591}, {"iso_8859-1", 28591}, {"latin1", 28591}, {"l1", 28591},
    {"iso-8859-2", 28592}, {"iso8859-2", 28592}, {"iso_8859-2", 28592}, {"latin2", 28592}, {"l2", 28592},
    {"iso-8859-3", 28593}, {"iso8859-3", 28593}, {"latin3", 28593},
    {"iso-8859-4", 28594}, {"iso8859-4", 28594}, {"latin4", 28594},
    {"iso-8859-5", 28595}, {"iso8859-5", 28595}, {"cyrillic", 28595},
    {"iso-8859-6", 28596}, {"iso8859-6", 28596}, {"arabic", 28596},
    {"iso-8859-7", 28597}, {"iso8859-7", 28597}, {"greek", 28597},
    {"iso-8859-8", 28598}, {"iso8859-8", 28598}, {"iso-8859-8-i", 28598}, {"hebrew", 28598},
    {"iso-8859-9", 28599}, {"iso8859-9", 28599}, {"latin5", 28599},
    {"iso-8859-13", 28603}, {"iso8859-13", 28603},
    {"iso-8859-15", 28605}, {"iso8859-15", 28605}, {"latin-9", 28605}, {"latin9", 28605},
    {"windows-1250", 1250}, {"cp1250", 1250}, {"x-cp1250", 1250},
    {"windows-1251", 1251}, {"cp1251", 1251}, {"x-cp1251", 1251},
    {"windows-1252", 1252}, {"cp1252", 1252}, {"x-ansi", 1252},
    {"windows-1253", 1253}, {"cp1253", 1253},
    {"windows-1254", 1254}, {"cp1254", 1254},
    {"windows-1255", 1255}, {"cp1255", 1255},
    {"windows-1256", 1256}, {"cp1256", 1256},
    {"windows-1257", 1257}, {"cp1257", 1257},
    {"windows-1258", 1258}, {"cp1258", 1258},
    {"windows-874", 874}, {"tis-620", 874}, {"iso-8859-11", 874},
    {"shift_jis", 932}, {"shift-jis", 932}, {"sjis", 932}, {"x-sjis", 932}, {"ms_kanji", 932},
    {"csshiftjis", 932}, {"windows-31j", 932}, {"cp932", 932},
    {"euc-jp", 51932}, {"x-euc-jp", 51932}, {"cseucpkdfmtjapanese", 51932},
    {"iso-2022-jp", 50220}, {"csiso2022jp", 50220},
    {"gb2312", 936}, {"gbk", 936}, {"cp936", 936}, {"csgb2312", 936}, {"x-gbk", 936}, {"chinese", 936},
    {"gb18030", 54936},
    {"big5", 950}, {"cp950", 950}, {"csbig5", 950}, {"x-x-big5", 950},
    {"ks_c_5601-1987", 949}, {"ks_c_5601", 949}, {"cp949", 949}, {"csksc56011987", 949}, {"korean", 949},
    {"euc-kr", 51949}, {"cseuckr", 51949},
    {"iso-2022-kr", 50225}, {"csiso2022kr", 50225},
    {"koi8-r", 20866}, {"cskoi8r", 20866},
    {"koi8-u", 21866},
    {"ibm437", 437}, {"cp437", 437},
    {"ibm850", 850}, {"cp850", 850},
    {"ibm852", 852}, {"cp852", 852},
    {"cp866", 866}, {"ibm866", 866},
    {"macintosh", 10000}, {"mac", 10000},
};

// The size test comes first because the loop indexes both views by a's length. The casts to
// unsigned char are needed because std::tolower is undefined for negative values other than EOF,
// which a plain char above 0x7F can be.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Returns 0 for a blank name, an unlisted name, or a listed one whose code page can't be converted
// here, so callers can't tell these apart. For example, " UTF8 " is trimmed and matches "utf8",
// giving 65001.
UINT codePageFromCharset(std::string_view charset) {
    while (!charset.empty() && std::isspace(static_cast<unsigned char>(charset.front()))) charset.remove_prefix(1);
    while (!charset.empty() && std::isspace(static_cast<unsigned char>(charset.back()))) charset.remove_suffix(1);
    for (const auto& c : kCharsets)
        if (equalsNoCase(charset, c.name)) return isSupportedCodePage(c.codePage) ? c.codePage : 0;
    return 0;
}

// Unlike the reverse lookup, this doesn't ask whether the page can be converted. A page without a
// row, such as 20932, gives an empty string.
std::string charsetFromCodePage(UINT codePage) {
    codePage = resolveCodePage(codePage);
    for (const auto& c : kCharsets)
        if (c.codePage == codePage) return c.name;
    return {};
}

}  // namespace w32::text
