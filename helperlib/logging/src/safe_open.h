// Opening log files safely, and the lock byte that keeps rows and rotations
// of every process apart.
#pragma once

#include <string>

#include "w32/types.h"

namespace ulvlog {

// CreateFile with sharing read, write and delete. For every writer no
// folder on the way may be one that another user may change
// (w32::folders::othersCannotChange): another user's folder, or one open to
// others without the sticky bit, is refused. For a privileged writer
// (effective user root) the folder must be reached without symbolic links
// (each component opened with O_NOFOLLOW, so "//", "." and ".." are fine)
// and the file must be a plain file with one name (not a link) of its own
// (not another user's), checked before and after the open, and a file it
// makes has mode 0600; one of its
// own that others may open is narrowed to the owner. For other writers a
// file they own loses write access for others. INVALID_HANDLE_VALUE with the last error set on failure (access
// denied for a refused link or folder). A refusal also says why in
// *refusal, when given (left as it was on any other failure).
w32::HANDLE openlogfile(const std::string& path, w32::DWORD access, w32::DWORD disposition,
                        std::string* refusal = nullptr);

// A lock on one byte of the file far beyond any data (an OFD lock, so per
// handle and released when its process dies): shared for rows, exclusive
// for the header and rotations. Waits at most 10 s; false when not taken.
bool lockfilebyte(w32::HANDLE file, bool exclusive);
void unlockfilebyte(w32::HANDLE file);

}  // namespace ulvlog
