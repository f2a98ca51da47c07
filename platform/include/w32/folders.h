// Where things live. ULV_ROOT relocates every machine-wide location (empty
// means "/"); HOME and XDG_* relocate the per-user ones. Tests and demos run
// in such a sandbox and never touch the real machine.
#pragma once

#include <sys/types.h>

#include <string>

#include "w32/types.h"

namespace w32::folders {

// $ULV_ROOT without a trailing slash ("" for the real machine).
ULV_API std::string root();
// root() + "/" + relative (relative without a leading slash).
ULV_API std::string machinePath(const std::string& relative);
// The "Windows folder": bare ini names live here ($ULV_ROOT/etc/ulv).
ULV_API std::string windowsFolder();
// $ULV_ROOT/run/ulv: machine-wide kernel-object names ("Global\..."). Open
// to every user like /tmp: see makeMachineRuntime.
ULV_API std::string machineRuntime();
// $ULV_ROOT/run/ulv-mailslots: the machine's mailslots ("ulv\bxserver"),
// kept apart from machineRuntime() so that no other user can place or swap
// a socket there: see makeMachineFolder.
ULV_API std::string machineMailslots();

// Whether uid may own the machine's shared folders: root, and in a sandbox
// (ULV_ROOT set to a folder) the owner of that folder, who stands in for root
// there.
ULV_API bool isMachineOwner(uid_t uid);
// Creates, or checks, machineRuntime(): a real directory (not a link) owned
// by the machine's owner with mode 01777 (sticky, open to all). The owner
// repairs a wrong mode; for anyone else a folder that is not so is refused
// with ERROR_ACCESS_DENIED. The one place where that folder is made, whoever
// comes first. False with the last error set.
ULV_API bool makeMachineRuntime();
// Creates (mode 0755) or checks a folder that only the machine's owner may
// change: a real directory owned by the machine's owner and writable by
// nobody else. ERROR_ACCESS_DENIED when it is not so (nothing is repaired:
// what others could write there may have been replaced).
ULV_API bool makeMachineFolder(const std::string& path);
// The same check without creating or repairing anything.
ULV_API bool isMachineFolder(const std::string& path);

// $HOME (from the passwd database when unset). A HOME that is another
// user's (the folder, or the nearest one above it that exists, belongs to
// neither the user nor root, as root's across su without "-") gives way to
// the home folder the passwd database gives (below $ULV_ROOT) when that is
// not another's, so that nothing of the user's is made in another account's
// home.
ULV_API std::string home();
// $XDG_CONFIG_HOME or ~/.config (another user's XDG_CONFIG_HOME as HOME).
ULV_API std::string userConfig();
// $XDG_DATA_HOME or ~/.local/share (another user's XDG_DATA_HOME as HOME):
// where the user's data of every program lives (the session bus's
// activation files too).
ULV_API std::string userDataHome();
// userDataHome() + "/ulv": the suite's per-user data (phone books,
// libraries).
ULV_API std::string userData();
// The user's private runtime folder for the suite: $XDG_RUNTIME_DIR/ulv.
// Without XDG_RUNTIME_DIR a folder that no other user can make first or
// hold: $ULV_ROOT/run/user/$UID/ulv when that session folder is there and
// the user's alone, else $XDG_CACHE_HOME (~/.cache)/ulv/run-<host name>,
// whose folders above must belong to root or the user and be open to others
// only when sticky (those already there are checked before any folder is
// made). Created on demand with mode 0700; refused (empty
// string, ERROR_ACCESS_DENIED) when it is not a directory of the user's
// alone (see userRuntimePath for the name to give in the error).
ULV_API std::string userRuntime();
// The folder userRuntime() makes or checks, without making or checking it:
// the name an error gives when userRuntime() refuses it.
ULV_API std::string userRuntimePath();
// userRuntime() + "/tmp": what Windows writes "beside the program" or in the
// temp folder goes here.
ULV_API std::string userTemp();

// The user's lock folder, where the user's writers of one file take turns
// whatever their environment: a place found from the user id alone (no
// variable, nothing of the home), that no other user can hold. For root
// $ULV_ROOT/run/ulv-locks (below a folder only root may change); for
// another user locks.<uid> in machineRuntime() (the package makes those of
// lp and nobody at boot; one another user made first is refused). Created
// on demand with mode 0700; empty with the last error set
// (ERROR_ACCESS_DENIED when it is not the user's alone) and, in *why, the
// folder and the reason, when it cannot be had.
ULV_API std::string userLocks(std::string* why = nullptr);

// The folder of the running program (dirname of /proc/self/exe).
ULV_API std::string programFolder();

// Creates a folder and its missing parents with the given mode (existing
// ones are left as they are). False with the last error set on failure.
ULV_API bool makeDirs(const std::string& path, unsigned mode = 0755);
// The same for folders other users must pass (the machine's): each folder
// made is exactly 0755, whatever the umask.
ULV_API bool makeOpenDirs(const std::string& path);
// Whether no other user can change what lies at path, or at the nearest
// folder above it that exists (where the missing ones would be made): no
// name on the way to it is one that anyone but the effective user and root
// may replace, also before a link on the way is followed, and every folder
// it really lies in is theirs, open to others only when sticky. A regular
// file at path must be theirs too and writable by its owner alone; anything
// else that is not a folder (a FIFO, a device) is refused.
ULV_API bool othersCannotChange(const std::string& path);
// Creates or checks a private folder: a real directory (not a link) owned by
// the effective user, whose mode is forced to 0700.
ULV_API bool makePrivateDir(const std::string& path);

}  // namespace w32::folders
