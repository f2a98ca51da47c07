// The service's registration with the session bus: the per-user activation
// file $XDG_DATA_HOME/dbus-1/services/org.ulv.Bxfaxapi.service (the user's
// own data folder: w32::folders::userDataHome), whose Exec
// line starts this program with -automation. The file is written whole
// through the writer of users' files (built beside it and renamed; a link is
// followed and kept; a new file is 0666 within the umask).
#pragma once

#include <string>

namespace bxfaxapi {

inline constexpr const char* kServiceName = "org.ulv.Bxfaxapi";

std::string activationFilePath();
// The file's text for the program at `programPath`.
std::string activationFileText(const std::string& programPath);
// False with *error (when given) naming the file or folder and why.
bool writeActivationFile(const std::string& programPath, std::string* error = nullptr);
// True also when there was none; false with *error (when given) saying why
// the file is still there.
bool removeActivationFile(std::string* error = nullptr);

}  // namespace bxfaxapi
