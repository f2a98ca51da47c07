// New files that appear in a folder only when they are whole: a file is
// written under a hidden work name, made the user's alone (mode 0600) and
// then renamed to a unique name without replacing any file, so that a writer
// cut short (killed, or failing midway) leaves no file under such a name,
// only hidden work files, which removeunfinishedfiles takes away later.
//
// Contract:
// - The folder must be private to the user (as the private temp folder,
//   w32::folders::userTemp(), is: the user's own, mode 0700): the work file
//   is made and renamed by name, so in a folder that others may write to
//   they could replace it between the write and the rename, or take the
//   names first.
// - The work name is workprefix (which must begin with '.'), the process id,
//   '-', a number and '.' ext, created exclusively with mode 0600; write may
//   replace that file (with one rename) but keeps its name, and anything it
//   makes beside it should begin with the work name too (or be the work
//   folder w32::userfile makes for it: '.' and the work name).
// - The final name is that of hlp_files::getuniquefilename: [at most three
//   characters of prefix], eight upper-case hexadecimal digits, '.', ext.
// - Every makecompletefile holds a shared lock (flock) on the folder while it
//   works; removeunfinishedfiles takes it exclusively without waiting, so it
//   removes nothing while any writer of the folder, in any process, is at
//   work. A writer waits at most 2 s for a removal to end.
// - Paths are UTF-8.
#pragma once

#include <functional>
#include <string>

namespace ulvhlps {

// Makes a new file in folder (a private one, see above) through write(work
// path), which answers true when the file is whole. The new file's path, or
// empty when write failed or the file could not be placed (nothing of it is
// left then).
std::string makecompletefile(const std::string& folder, const char* workprefix, const char* prefix,
                             const char* ext, const std::function<bool(const std::string& work)>& write);

// Removes the regular files of the effective user directly in folder whose
// names begin with workprefix, and the user's work folders named '.' and
// workprefix with the files in them (never following a link). The number removed;
// -1, with nothing removed, when a writer of the folder is at work or the
// folder cannot be opened.
int removeunfinishedfiles(const std::string& folder, const char* workprefix);

}  // namespace ulvhlps
