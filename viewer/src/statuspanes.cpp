/*
 * Builds status bar texts: a page counter from a format string and a clock from a local time.
 * Neither function keeps state.
 */
#include "viewer/statuspanes.h"

#include <cctype>

namespace viewer {

std::u16string pageText(const std::u16string& format, int page, int count) {
    std::u16string out;
    int used = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // The first %d takes the page, the second the count; a third stays as typed. "%d of %d"
        // with 3 and 12 gives "3 of 12".
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd' && used < 2) {
            const std::string n = std::to_string(used++ == 0 ? page : count);
            out.append(n.begin(), n.end());
            ++i;
        } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string clockText(const std::tm& local) {
    char time[32] = {}, half[8] = {};
    // Lower-cased separately, so the clock reads like 03:05pm.
    if (!std::strftime(time, sizeof time, "%m/%d/%y %I:%M", &local)) return {};
    std::strftime(half, sizeof half, "%p", &local);
    std::string suffix = half;
    for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
    return std::string(time) + suffix;
}

}  // namespace viewer
