// Files and folders: existence, sizes, creating and deleting, the temporary
// folder, and names for new files and folders that do not exist yet.
//
// Contract:
// - Narrow paths are ANSI text and are converted to UTF-16; both twins make
//   the same wide calls. '/' and '\' both separate; separators these
//   functions add are '/'.
// - The existence checks, sizes, setfilelength, createdirectory,
//   deletedirectorytree (narrow), gettemppath and the existence checks
//   inside the unique-name functions make their calls through the
//   process's replaceable file-call object (the registered one, else the
//   default); the others call the system directly.
// - Outputs hold size characters including the terminator and are never
//   written past. A path output that cannot hold the whole path makes the
//   function fail (0, output untouched), since a cut path names another
//   file; name outputs are cut.
// - Unique names are only formed: nothing reserves them. A caller that
//   creates the file opens it with CREATE_NEW (O_EXCL) and asks for another
//   name when that fails with ERROR_FILE_EXISTS; a folder is created with
//   createdirectory, which fails when the name was taken meanwhile.
// - Deleting never follows a symbolic link: a link is removed as itself and
//   what it points to stays as it is.
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_files {
    // 1 when a directory search for the path finds an entry: a file or a
    // folder of that name, or any match of a pattern with wildcards.
    static int doesfileexist(const char* path);
    static int doesfileexistw(const w32::WCHAR* path);
    // doesfileexist of folder + "/*.*" (no separator added when the folder
    // ends with one; a trailing '\' is taken as the separator), which finds
    // "." in every existing folder.
    static int doesdirectoryexist(const char* folder);
    static int doesdirectoryexistw(const w32::WCHAR* folder);

    // The low 32 bits of the size of an existing file, 0xFFFFFFFF (-1) when
    // it cannot be opened or sized.
    static w32::DWORD getfilesize(const char* path);
    static w32::DWORD getfilesizew(const w32::WCHAR* path);
    // Opens the existing file for reading and writing without sharing and
    // makes it n bytes long (mode 0), its size s less n (1), s plus n (2) or
    // leaves it at s (other modes). 1 on success; the file is closed on
    // every path.
    static int setfilelength(const char* path, w32::LONG n, int mode);
    static int setfilelengthw(const w32::WCHAR* path, w32::LONG n, int mode);
    // Free bytes of the file system that holds the path, -1 on failure.
    static w32::LONGLONG getdiskfreespace(const char* path);
    static w32::LONGLONG getdiskfreespacew(const w32::WCHAR* path);

    // Creates the single folder (one trailing separator removed; no missing
    // parents). Non-zero on success, 0 when it exists or cannot be made.
    static int createdirectory(const char* folder);
    static int createdirectoryw(const w32::WCHAR* folder);
    // Deletes the files of the folder (not its subfolders, not read-only
    // files; symbolic links are removed as themselves). With remove set, then
    // removes the folder itself, ignoring failure. 1 when the folder could be
    // listed, else 0 (nothing removed; also for a link to a folder); 0 for
    // null or empty text, which would name the current folder. Deletes
    // relative to the folder held open, so nothing renamed or linked
    // meanwhile leads it elsewhere (so does deletedirectorytree, except
    // through a replacement of the file calls, which it asks by path).
    static int deletefiles(const char* folder, int remove);
    static int deletefilesw(const w32::WCHAR* folder, int remove);
    // Deletes the folder with its files (read-only ones too) and subfolders,
    // leaving every entry whose name begins with a dot (and so the folders
    // that hold one). A symbolic link is removed, never entered; a folder
    // path that is itself a link removes only the link. 1; 0 for null or
    // empty text.
    static int deletedirectorytree(const char* folder);
    static int deletedirectorytreew(const w32::WCHAR* folder);

    // The temporary folder with its trailing '/' (else the Windows folder,
    // else the current folder); 1 when one of them could be read and fits.
    static int gettemppath(char* buffer, int size);
    static int gettemppathw(w32::WCHAR* buffer, int size);
    // A unique path in the temporary folder (getuniquefilename without
    // prefix) whose extension is ext, else that of name, else "TMP".
    static int gettempfilename(char* out, int size, const char* ext, const char* name);
    static int gettempfilenamew(w32::WCHAR* out, int size, const w32::WCHAR* ext, const w32::WCHAR* name);

    // The path of the module (null: the program, whose path is read once and
    // kept) with its file name replaced by name and/or its extension by ext
    // (hlp_path::changefilenameandext), so that getmodulepath("bxclient.ini",
    // null, ...) names the file beside the program. The module path is read
    // through the process's replaceable module calls. 0 for a null output, a
    // size below 1, neither name nor extension, a module path that cannot
    // be read, or a result that does not fit.
    static int getmodulepath(const char* name, const char* ext, char* out, int size, w32::HMODULE module);
    static int getmodulepathw(const w32::WCHAR* name, const w32::WCHAR* ext, w32::WCHAR* out, int size,
                              w32::HMODULE module);

    // A new file name in folder: [at most three characters of prefix],
    // eight upper-case hexadecimal digits of a number taken from the local
    // time (milliseconds since the start of the month, the day of month
    // counting from 1) plus a per-module counter raised atomically at every
    // call, '.', and the extension of ext (after its last dot, or the whole
    // of it); a module never starts two calls at the same number (a start
    // at or below the last one becomes the last one plus one). The number
    // grows by one while an entry of that name exists.
    // Writes the name and/or the path (folder, '/' unless folder is empty or
    // ends with one, name; a trailing '\' of the folder becomes that '/'). 0 when folder or ext is null or both
    // outputs are null.
    static int getuniquefilename(const char* folder, const char* ext, char* name, int namesize, char* path,
                                 int pathsize, const char* prefix = nullptr);
    static int getuniquefilenamew(const w32::WCHAR* folder, const w32::WCHAR* ext, w32::WCHAR* name, int namesize,
                                  w32::WCHAR* path, int pathsize, const w32::WCHAR* prefix = nullptr);
    // When the path exists, replaces it with the first of base + "1", "2",
    // ... + extension that does not; without longnames the number takes the
    // place of the base's last characters once base and number reach nine
    // characters. 1 (also when the path did not exist); 0 for null, a size
    // of 0 or less, a path without separator or without a dot in its file
    // name, or a result that does not fit.
    static int makefilenameunique(char* path, int size, int longnames = 0);
    static int makefilenameuniquew(w32::WCHAR* path, int size, int longnames = 0);
    // A folder name under parent that does not exist: the wanted name (or
    // "dir") with the characters barred in file names made '_', cut to 8
    // characters without longnames; when taken, the name (cut to 6) with the
    // numbers 00..99, or with longnames the whole name with 00..9999 ("%02d");
    // when every try exists, the last one. The name output holds
    // 16 characters (cut); the folder is not created. 0 when parent is null
    // or both outputs are null.
    static int getuniquefoldername(const char* parent, const char* wanted, char* name, char* path, int pathsize,
                                   int longnames);
    static int getuniquefoldernamew(const w32::WCHAR* parent, const w32::WCHAR* wanted, w32::WCHAR* name,
                                    w32::WCHAR* path, int pathsize, int longnames);

    // Polls doesfileexist, handling the thread's window messages for 500 ms
    // between checks (pumpmessages), until the path exists (1) or ms
    // milliseconds have passed; then one more check decides.
    static int waitforfile(const char* path, w32::DWORD ms);
    static int waitforfilew(const w32::WCHAR* path, w32::DWORD ms);
};

}  // namespace ulvhlps
