/*
 * Keeps a list of the entries in one folder that match a pattern, sorted by creation time as the
 * search delivers them. Entries hold bare names, and full paths are rebuilt from folder_ when
 * needed. first() and next() move a cursor inside list_, and getpath(), getentry(), deletefile()
 * and remove() work on the entry under it. refresh(), contains() and containspath() move the same
 * cursor, so a walk in progress has to start again after them.
 */
#include "ulvhlps/dirfilelist.h"

#include <cstring>
#include <string>

#include "chars.h"
#include "filenames.h"
#include "fileio.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/path.h"
#include "w32/time.h"

namespace ulvhlps {

using namespace w32;

namespace {

constexpr int kDefaultMaximum = 10000;
constexpr int kYieldEvery = 130;

// Earlier creation first; equal times go behind the ones listed.
bool createdfirst(const dirfileentry& node, const dirfileentry& added) {
    return CompareFileTime(&node.created, &added.created) <= 0;
}

void setname(dirfileentry& e, std::string_view name) { chars::copycut(e.name, 260, name); }

dirfileentry entryof(const WIN32_FIND_DATAW& data) {
    dirfileentry e{};
    setname(e, filenames::narrow(data.cFileName));
    e.created = data.ftCreationTime;
    e.accessed = data.ftLastAccessTime;
    e.written = data.ftLastWriteTime;
    return e;
}

// Adds a separator only where one is missing: "logs" and "logs/" both give "logs/a.txt". An empty
// folder gives the bare name.
std::string pathof(const string_c& folder, const char* name) {
    std::string f = folder.getstring() ? folder.getstring() : "";
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f += '/';
    return f + name;
}

}  // namespace

dirfilelist_c::dirfilelist_c(const char* folder, const char* pattern, int maximum) {
    if (!folder || !pattern) return;
    // Stored before the returns below, so add() knows the folder even when nothing gets listed.
    folder_.assign(folder);
    if (maximum < 0) maximum = kDefaultMaximum;
    if (maximum == 0) return;
    auto* io = fileio::direct();
    WIN32_FIND_DATAW data;
    std::u16string search = filenames::join(filenames::widen(folder), filenames::widen(pattern));
    HANDLE h = io->FindFirstFileW(search.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    int found = 0;
    // The maximum counts entries as the search delivers them, not after sorting: with 100 matches
    // and a maximum of 10, the list gets the first ten found, which need not be the ten oldest. A
    // failed insertion also ends the loop, and the search is still closed.
    do {
        if (!list_.insertsorted(entryof(data), createdfirst)) break;
        // Long listings leave the processor to others now and then.
        if (++found % kYieldEvery == 0) {
            Sleep(1);
            Sleep(0);
        }
    } while (found < maximum && io->FindNextFileW(h, &data));
    io->FindClose(h);
}

dirfilelist_c::~dirfilelist_c() { list_.clear(); }

int dirfilelist_c::refresh() {
    list_.first();
    // next() is called only after an entry that stays, since removing one already changes what is
    // current. The break ends the loop at the last entry.
    while (const dirfileentry* e = list_.current()) {
        if (!hlp_files::doesfileexist(pathof(folder_, e->name).c_str())) {
            list_.removecurrent();
        } else if (!list_.next()) {
            break;
        }
    }
    return 1;
}

int dirfilelist_c::first() { return list_.first(); }
int dirfilelist_c::next() { return list_.next(); }

int dirfilelist_c::getpath(char* buffer, int size) {
    const dirfileentry* e = list_.current();
    if (!e || !buffer || size <= 0) return 0;
    std::string p = pathof(folder_, e->name);
    // The path is handed out whole or not at all: "logs/a.txt" has 10 characters and needs a size
    // of 11.
    if (p.size() + 1 > static_cast<std::size_t>(size)) return 0;
    std::memcpy(buffer, p.c_str(), p.size() + 1);
    return 1;
}

int dirfilelist_c::getentry(dirfileentry* entry) { return list_.getcurrent(entry); }

// The result tells only whether there was a current entry, not whether a file was deleted. The
// entry stays listed until remove() or refresh() takes it out.
int dirfilelist_c::deletefile() {
    const dirfileentry* e = list_.current();
    if (!e) return 0;
    std::string p = pathof(folder_, e->name);
    if (hlp_files::doesfileexist(p.c_str())) fileio::direct()->DeleteFileW(filenames::widen(p.c_str()).c_str());
    return 1;
}

int dirfilelist_c::isempty() { return list_.count() <= 0; }

int dirfilelist_c::clear() {
    list_.clear();
    return 0;
}

int dirfilelist_c::add(const char* path) {
    if (!path) return 0;
    // Only the name part counts, and it is looked up in this list's folder: with folder "logs",
    // "other/a.txt" means "logs/a.txt".
    const char* name = hlp_path::getfilename(path);
    std::string candidate = pathof(folder_, name);
    std::u16string wide = filenames::widen(candidate.c_str());
    auto* io = fileio::direct();
    WIN32_FIND_DATAW data;
    HANDLE h = io->FindFirstFileW(wide.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        // Something of that name may still be there (the search can fail
        // for other reasons): then it is listed without times.
        if (!hlp_files::doesfileexist(candidate.c_str())) return 0;
        dirfileentry e{};
        setname(e, name);
        return list_.add(e);
    }
    io->FindClose(h);
    dirfileentry e = entryof(data);
    // The caller's spelling of the name replaces the one the search reported.
    setname(e, name);
    return list_.insertsorted(e, createdfirst);
}

int dirfilelist_c::containspath(const char* path) {
    if (!path) return 0;
    // Compares against the rebuilt path, so the folder must be spelled as it was given to the
    // constructor. On a match the cursor stays on the entry found.
    for (int more = list_.first(); more; more = list_.next())
        if (chars::comparenocase(pathof(folder_, list_.current()->name).c_str(), path) == 0) return 1;
    return 0;
}

int dirfilelist_c::contains(const char* name) {
    if (!name) return 0;
    for (int more = list_.first(); more; more = list_.next())
        if (chars::comparenocase(list_.current()->name, name) == 0) return 1;
    return 0;
}

int dirfilelist_c::remove() { return list_.removecurrent(); }
int dirfilelist_c::count() { return list_.count(); }
const char* dirfilelist_c::getfolder() { return folder_.getstring(); }

}  // namespace ulvhlps
