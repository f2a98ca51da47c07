// The reason the last write of a user's file on this thread failed, for the
// writers built on userfile that refuse a write themselves (what
// userfile::lastFailure() then gives).
#pragma once

#include <string>

namespace w32::userfile::detail {

void tellFailure(std::string text);

}  // namespace w32::userfile::detail
