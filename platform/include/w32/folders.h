// Where things live. ULV_ROOT relocates every machine-wide location (empty
// means "/"); HOME and XDG_* relocate the per-user ones. Tests and demos run
// in such a sandbox and never touch the real machine.
#pragma once

#include <string>

#include "w32/types.h"

namespace w32::folders {

// $ULV_ROOT without a trailing slash ("" for the real machine).
ULV_API std::string root();
// root() + "/" + relative (relative without a leading slash).
ULV_API std::string machinePath(const std::string& relative);
// The "Windows folder": bare ini names live here ($ULV_ROOT/etc/ulv).
ULV_API std::string windowsFolder();
// $ULV_ROOT/run/ulv: machine-wide kernel-object names ("Global\...") and the
// server mailslot.
ULV_API std::string machineRuntime();

// $HOME (from the passwd database when unset).
ULV_API std::string home();
// $XDG_CONFIG_HOME or ~/.config.
ULV_API std::string userConfig();
// $XDG_DATA_HOME/ulv or ~/.local/share/ulv: per-user data (phone books, libraries).
ULV_API std::string userData();
// The user's private runtime folder for the suite: $XDG_RUNTIME_DIR/ulv, or
// $TMPDIR/ulv-$UID (default /tmp) when there is no runtime dir. Created on
// demand with mode 0700; refused (empty string, ERROR_ACCESS_DENIED) when it
// exists but is not a directory owned by the user or is open to others.
ULV_API std::string userRuntime();
// userRuntime() + "/tmp": what Windows writes "beside the program" or in the
// temp folder goes here.
ULV_API std::string userTemp();

// The folder of the running program (dirname of /proc/self/exe).
ULV_API std::string programFolder();

// Creates a folder and its missing parents with the given mode (existing
// ones are left as they are). False with the last error set on failure.
ULV_API bool makeDirs(const std::string& path, unsigned mode = 0755);
// Creates or checks a private folder: a real directory (not a link) owned by
// the effective user, whose mode is forced to 0700.
ULV_API bool makePrivateDir(const std::string& path);

}  // namespace w32::folders
