// The service's registration with the session bus: the per-user activation
// file $XDG_DATA_HOME/dbus-1/services/org.ulv.Bxfaxapi.service, whose Exec
// line starts this program with -automation. The file is written whole
// (a temporary file beside it, then renamed).
#pragma once

#include <string>

namespace bxfaxapi {

inline constexpr const char* kServiceName = "org.ulv.Bxfaxapi";

std::string activationFilePath();
// The file's text for the program at `programPath`.
std::string activationFileText(const std::string& programPath);
bool writeActivationFile(const std::string& programPath);
// True also when there was none.
bool removeActivationFile();

}  // namespace bxfaxapi
