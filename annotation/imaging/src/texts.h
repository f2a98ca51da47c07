// The layer's texts from its resource module vad32qqres.res beside the
// library (the program folder).
#pragma once

#include <string>

namespace vad32qq {

// The text of a number, "" when the module or the text is missing.
std::string text(unsigned id);
// printf of a text with one string argument ("%s"); "" when the text is missing.
std::string textf(unsigned id, const std::string& argument);

}  // namespace vad32qq
