// Path pieces: file names, extensions and trailing separators, in the
// caller's buffer. Narrow paths are ANSI text, wide ones UTF-16.
//
// Contract:
// - '/' and '\' both separate (paths stored by Windows clients); separators
//   this module adds are '/'. The root folder "/" takes the place of a drive.
// - The file name is the text after the last separator (the whole path when
//   it has none); the extension is the text after the last dot of the file
//   name.
// - A null path does nothing (or gives 0 or null). Forms with a size never
//   write past it; results that do not fit are cut at a character boundary
//   (with-size forms of the operations that grow a path refuse instead: 0).
#pragma once

#include "w32/types.h"

namespace ulvhlps {

struct hlp_path {
    // Appends one separator unless the path already ends with one; an empty
    // path becomes "/". Returns 1, or 0 (nothing changed) for a null path or,
    // in the sized form, when the result would not fit in size characters.
    // The unsized form needs room for one more character.
    static int addbackslash(char* path);
    static int addbackslashw(w32::WCHAR* path);
    static int addbackslash(char* path, int size);
    static int addbackslashw(w32::WCHAR* path, int size);

    // Removes one trailing separator, if any ("/" becomes "").
    static void removebackslash(char* path);
    static void removebackslashw(w32::WCHAR* path);

    // Reduces the path to the folder of its last component, keeping the
    // separator: a trailing separator goes first, then everything after the
    // last separator; a path without one gets "/" appended instead
    // ("/dir/file.txt" -> "/dir/", "/dir/" -> "/", "dir" -> "dir/"). The
    // unsized form needs room for one more character; the sized one returns
    // 0 (nothing changed) when that would not fit.
    static void removefilename(char* path);
    static void removefilenamew(w32::WCHAR* path);
    static int removefilename(char* path, int size);
    static int removefilenamew(w32::WCHAR* path, int size);

    // Changes the file name and/or the extension of the path in a buffer of
    // size characters. With a name: the file name becomes the name; when the
    // path had a separator, the extension (given with its dot) is appended
    // behind it. Otherwise the path is cut at the dot of its extension (the
    // dot goes too when the extension starts with one) and the extension is
    // appended. Does nothing for a null buffer or a size of 0 or less; a
    // longer result is cut.
    static void changefilenameandext(char* path, int size, const char* name, const char* ext);
    static void changefilenameandextw(w32::WCHAR* path, int size, const w32::WCHAR* name, const w32::WCHAR* ext);

    // When the file name has a dot: keeps the path up to and including that
    // dot and appends the extension of the name (the text after its last
    // dot, or the whole name). The unsized form needs room for the result;
    // the sized one returns 0 (nothing changed) when it would not fit.
    // Returns 1 when the extension was changed.
    static int changeextension(char* path, const char* name);
    static int changeextensionw(w32::WCHAR* path, const w32::WCHAR* name);
    static int changeextension(char* path, int size, const char* name);
    static int changeextensionw(w32::WCHAR* path, int size, const w32::WCHAR* name);

    // 0 for a null path. Without a name (or when the path has no extension):
    // 1 exactly when the path has an extension. Otherwise 1 when the
    // extensions of path and name (or the whole name when it has no dot)
    // are equal ignoring case.
    static int isextension(const char* path, const char* name);
    static int isextensionw(const w32::WCHAR* path, const w32::WCHAR* name);

    // Pointers into the path: its file name; its extension (the file name
    // itself when it has no dot). Null for a null path.
    static const char* getfilename(const char* path);
    static const w32::WCHAR* getfilenamew(const w32::WCHAR* path);
    static char* getfilename(char* path);
    static w32::WCHAR* getfilenamew(w32::WCHAR* path);
    static const char* getextension(const char* path);
    static const w32::WCHAR* getextensionw(const w32::WCHAR* path);
    static char* getextension(char* path);
    static w32::WCHAR* getextensionw(w32::WCHAR* path);
};

}  // namespace ulvhlps
