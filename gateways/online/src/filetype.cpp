/*
 * Maps a file name to the service's type id by searching its lower-cased extension for known
 * fragments.
 */
#include "filetype.h"

#include <string>

namespace onx {

int fileTypeId(std::u16string_view path) {
    std::u16string_view name = path.substr(path.find_last_of(u'/') == std::u16string_view::npos
                                               ? 0
                                               : path.find_last_of(u'/') + 1);
    std::size_t dot = name.find_last_of(u'.');
    std::u16string_view ext = dot == std::u16string_view::npos ? name : name.substr(dot + 1);
    std::string lower;
    // A character outside ASCII becomes '?', which occurs in no fragment.
    for (char16_t c : ext) lower.push_back(c < 0x80 ? static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?');
    struct Needle {
        const char* text;
        int id;
    };
    // The fragments are searched for, not compared: "docx" gives 100 and "html" gives 111. "jpeg"
    // has its own entry because "jpg" does not occur in it.
    static constexpr Needle needles[] = {
        {"tif", 1},   {"fax", 1},   {"doc", 100}, {"pdf", 101}, {"rtf", 102},  {"xls", 103},  {"ppt", 104},
        {"txt", 105}, {"vsd", 106}, {"gif", 107}, {"jpg", 108}, {"jpeg", 108}, {"htm", 111},
    };
    for (const Needle& n : needles)
        if (lower.find(n.text) != std::string::npos) return n.id;
    return 0;
}

}  // namespace onx
