// ShellExecute: a program file is started directly, anything else is handed
// to the desktop's opener; never through a shell.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "copy_out.h"
#include "spawn.h"
#include "w32/error.h"
#include "w32/process.h"
#include "w32/text.h"

namespace w32 {

namespace {

// The HINSTANCE carries a small number, not a module. Going through INT_PTR widens it to pointer
// size before the cast.
HINSTANCE result(INT code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); }

HINSTANCE fail(INT code, DWORD error) {
    SetLastError(error);
    return result(code);
}

// An empty verb means open. Only ASCII letters are folded, so "OPEN" matches.
bool isOpenVerb(std::u16string_view verb) {
    if (verb.empty()) return true;
    if (verb.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        const char16_t c = verb[i] >= u'A' && verb[i] <= u'Z' ? static_cast<char16_t>(verb[i] + 32) : verb[i];
        if (c != u"open"[i]) return false;
    }
    return true;
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT) {
    if (!isOpenVerb(text::view(operation))) return fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    std::string path = detail::fromCaller(file);
    const std::string folder = detail::fromCaller(directory);
    if (path.empty()) return fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
    if (!folder.empty()) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);
    }
    // A relative file belongs to the given directory, not to the current folder: "a/b" with "/x"
    // becomes "/x/a/b".
    if (path.front() != '/') path = folder.empty() ? detail::absolutePath(path) : folder + "/" + path;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOTDIR ? fail(SE_ERR_PNF, ERROR_PATH_NOT_FOUND) : fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);

    detail::SpawnRequest request;
    request.directory = folder;
    // A startable program gets the split parameters as its arguments. Any other file goes to
    // xdg-open with its path alone, and the parameters are not used.
    if (detail::checkProgram(path) == 0) {
        request.program = path;
        request.argv.push_back(path);
        for (const std::u16string& a : detail::splitArguments(text::view(parameters)))
            request.argv.push_back(text::utf16ToUtf8(a));
    } else {
        request.program = detail::findInPath("xdg-open");
        if (request.program.empty()) return fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
        request.argv = {request.program, path};
    }
    pid_t pid = 0;
    // Errors without a code of their own return SE_ERR_FNF, while GetLastError still gives the
    // exact one.
    if (DWORD err = detail::spawn(request, &pid)) {
        if (err == ERROR_BAD_EXE_FORMAT) return fail(ERROR_BAD_FORMAT, err);
        if (err == ERROR_ACCESS_DENIED) return fail(SE_ERR_ACCESSDENIED, err);
        if (err == ERROR_NOT_ENOUGH_MEMORY) return fail(SE_ERR_OOM, err);
        return fail(SE_ERR_FNF, err);
    }
    // The caller gets no process handle to wait on, so without this the ended child would stay a
    // zombie.
    detail::reapLater(pid, detail::openPidfd(pid));
    // Callers of ShellExecute take a result above 32 as success; the number has no further
    // meaning.
    return result(42);
}

}  // namespace w32
