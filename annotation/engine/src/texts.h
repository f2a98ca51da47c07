// The module's texts: 101 the message box caption, 200 a probe text, 202 to
// 208 messages (%-formats as written). English is built in; a string module
// beside the library ("VO32RUD", else "VAD32STR") may give another language.
#pragma once

#include <string>

namespace vad32an {

// The current text of a number (101, 200, 202..208); "" for another number.
std::string moduleText(int id);

// Where the string modules are looked for; empty (the default) means the
// folder of this library.
void setStringModuleFolder(const std::string& folder);

}  // namespace vad32an
