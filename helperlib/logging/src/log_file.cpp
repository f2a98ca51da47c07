/*
 * Appends event rows to a CSV file shared by threads and processes, and moves its content to a
 * backup once it passes the limit. Starting only settles the path; the first write creates the
 * shared objects and opens the file. Rows are written under a shared lock and rotation runs under
 * an exclusive one. In generation v203 a rotating process also puts its id into a shared flag, and
 * writers wait on an event until it is cleared; v197 relies on the lock alone.
 */
#include "ulvlog/log_file.h"

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "csv_row.h"
#include "params.h"
#include "safe_open.h"
#include "text16.h"
#include "ulvlog/log_config.h"
#include "ulvlog/service.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/mapping.h"
#include "w32/process.h"
#include "w32/stdstreams.h"
#include "w32/sync.h"
#include "w32/text.h"
#include "w32/time.h"

using namespace ulvlog::text16;
using w32::DWORD;
using w32::HANDLE;
using w32::INVALID_HANDLE_VALUE;

namespace {

// Every wait of the rotation agreement is bounded: a writer waits at most
// this long for another process's rotation before it writes anyway.
constexpr DWORD kWaitSliceMs = 100;
constexpr w32::ULONGLONG kWaitTotalMs = 10000;

std::atomic<const char*> g_refusalMark{nullptr};

// Signal 0 sends nothing and only tests that the process exists; EPERM means it exists but belongs
// to another user. An id of 0 would address the caller's own process group, so it is ruled out
// first.
bool processalive(std::uint32_t pid) { return pid != 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Object names cannot hold path separators freely, so "/var/log/a.txt" becomes "|var|log|a.txt".
std::u16string sharedname(const std::u16string& path) {
    std::u16string out = path;
    for (auto& c : out)
        if (c == u'/' || c == u':' || c == u'\\') c = u'|';
    return out;
}

// ".ulv_log.txt" appended when the file-name part holds no '.'.
std::u16string withlogextension(const std::u16string& name) {
    // Only the file name is searched, so the dot in "/v1.2/app" does not count and the result is
    // "/v1.2/app.ulv_log.txt".
    if (filenamepart(name).find(u'.') != std::u16string_view::npos) return name;
    return name + u".ulv_log.txt";
}

// A path that is not absolute puts its file name into the default log folder.
std::u16string absolutelogpath(const std::u16string& path) {
    if (path.starts_with(u"/")) return path;
    // Folders in a relative path are dropped: "sub/a.txt" becomes a.txt in the default log folder.
    return joinpath(ulv_log_config_c::defaultlogfolder(), filenamepart(path));
}

}  // namespace

ulv_log_file::ulv_log_file() : mailslot_(INVALID_HANDLE_VALUE), file_(INVALID_HANDLE_VALUE) {}

ulv_log_file::~ulv_log_file() { close(); }

std::u16string ulv_log_file::flagname(const std::u16string& path) { return u"Global\\" + sharedname(path); }

std::u16string ulv_log_file::backupname(const std::u16string& path) {
    std::size_t dot = path.rfind(u'.');
    std::size_t name = path.size() - filenamepart(path).size();
    // A last dot that lies in a folder name is no extension, so ".bak" is appended instead.
    if (dot == std::u16string::npos || dot < name) return path + u".bak";
    std::u16string out = path.substr(0, dot + 1) + u"bak";
    // Only three characters after the dot are replaced: "a.txt" gives "a.bak", and "a.html" gives
    // "a.bakl".
    if (path.size() > dot + 4) out += path.substr(dot + 4);
    return out;
}

int ulv_log_file::initfromformat(const std::vector<ulvlog::Param>& params, const ulv_log_config_c& config,
                                 ulvlog::Generation generation) {
    using ulvlog::findparam;
    const auto* source = findparam(params, u"%source");
    const auto* name = findparam(params, u"%csvlogname");
    const auto* path = findparam(params, u"%csvlogpath");
    if (!source || (!name && !path)) return 0;
    // A full path leaves nothing for a name or a product place to decide, so giving both is an
    // error.
    if (path && (name || findparam(params, u"%productdirectory") || findparam(params, u"%productregistry"))) return 0;
    generation_ = generation;
    source_ = cut(source->text, 255);
    // The limit is in bytes of the file; 0 turns rotation off.
    if (const auto* limit = findparam(params, u"%csvlimit")) limit_ = static_cast<DWORD>(limit->number);
    if (const auto* usefile = findparam(params, u"%usefile"); usefile && generation == ulvlog::Generation::v203)
        useFile_ = usefile->number != 0;
    path_ = path ? withlogextension(path->text) : config.getlogpath(source_, withlogextension(name->text));
    path_ = absolutelogpath(path_);
    return finishinit();
}

int ulv_log_file::initwide(const std::u16string& source, const std::u16string& csvLogName, DWORD limit,
                           ulvlog::Generation generation) {
    generation_ = generation;
    source_ = cut(source, 255);
    limit_ = limit;
    std::u16string name = csvLogName;
    if (!name.starts_with(u"path://")) {
        // An HKLM key named by registrykey.ini beside the module may say
        // where the logs go.
        ulv_log_config_c moduleconfig;
        std::u16string key, folder;
        // Keys of the current user are passed over, so this folder can come only from the machine
        // root; a key without a prefix is read there too.
        if (moduleconfig.getregistrykeyini(&key) && !lowered(trimmed(key)).starts_with(u"hkcu\\") &&
            ulv_log_config_c::getregistryvalue(key, u"logdir", ulvlog::kSettingString, &folder))
            name = u"path://" + joinpath(folder, name);
    }
    name = withlogextension(name);
    path_ = name.starts_with(u"path://") ? name.substr(7) : joinpath(ulv_log_config_c::defaultlogfolder(), name);
    path_ = absolutelogpath(path_);
    return finishinit();
}

int ulv_log_file::finishinit() {
    pathUtf8_ = w32::text::utf16ToUtf8(path_);
    // The shared objects are named after the path, so the next write has to set them up for the
    // path just settled.
    sharedReady_.store(false, std::memory_order_release);
    return 1;
}

void ulv_log_file::ensuresharedobjects() {
    // The release store below pairs with this acquire load: a thread that sees true also sees the
    // views and handles made before it. The second test, under the lock, keeps two threads from
    // creating them twice.
    if (sharedReady_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(sharedLock_);
    if (sharedReady_.load(std::memory_order_relaxed)) return;
    if (generation_ == ulvlog::Generation::v203) createsharedobjects();
    sharedReady_.store(true, std::memory_order_release);
}

void ulv_log_file::createsharedobjects() {
    // Each object may be refused (another user made its file first): the log
    // goes on without what it gives, never waits for it.
    servicesMapping_ = w32::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, w32::PAGE_READWRITE, 0,
                                               ulvlog::service::kFlagsSize, ulvlog::service::kFlagsName);
    if (servicesMapping_)
        servicesView_ = static_cast<const volatile std::uint32_t*>(
            w32::MapViewOfFile(servicesMapping_, w32::FILE_MAP_READ, 0, 0, ulvlog::service::kFlagsSize));
    std::u16string shared = sharedname(path_);
    // Four bytes hold the id of the rotating process, or 0. The name comes from the log's path, so
    // processes writing the same path meet at the same flag.
    flagMapping_ = w32::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, w32::PAGE_READWRITE, 0, 4,
                                           (u"Global\\" + shared).c_str());
    if (flagMapping_) flagView_ = static_cast<std::uint32_t*>(w32::MapViewOfFile(flagMapping_, w32::FILE_MAP_WRITE, 0, 0, 4));
    // A manual-reset event stays set until it is reset, so one SetEvent releases all waiting
    // writers.
    event_ = w32::CreateEventW(nullptr, w32::TRUE, w32::FALSE, (u"Global\\ev_" + shared).c_str());
    if (!flagView_ || !event_) {
        // Without both there is no agreement: rotate under the file lock only.
        if (flagView_) w32::UnmapViewOfFile(flagView_);
        if (flagMapping_) w32::CloseHandle(flagMapping_);
        if (event_) w32::CloseHandle(event_);
        flagView_ = nullptr;
        flagMapping_ = event_ = nullptr;
    }
}

void ulv_log_file::close() {
    // The exchange hands each handle to one caller only. The members are nulled at the end because
    // the destructor calls this again.
    if (HANDLE h = mailslot_.exchange(INVALID_HANDLE_VALUE); h != INVALID_HANDLE_VALUE) w32::CloseHandle(h);
    if (HANDLE h = file_.exchange(INVALID_HANDLE_VALUE); h != INVALID_HANDLE_VALUE) w32::CloseHandle(h);
    if (servicesView_) w32::UnmapViewOfFile(const_cast<const std::uint32_t*>(servicesView_));
    if (servicesMapping_) w32::CloseHandle(servicesMapping_);
    if (flagView_) w32::UnmapViewOfFile(flagView_);
    if (flagMapping_) w32::CloseHandle(flagMapping_);
    if (event_) w32::CloseHandle(event_);
    servicesView_ = nullptr;
    flagView_ = nullptr;
    servicesMapping_ = flagMapping_ = event_ = nullptr;
}

// Only the pointer is kept, so the text must outlive its use in a refusal message.
void ulvlog::setrefusalmark(const char* mark) { g_refusalMark.store(mark); }

// ---- the rows lock --------------------------------------------------------

bool ulv_log_file::lockrows(bool exclusive) {
    HANDLE h = file_.load();
    if (exclusive) {
        // Two layers are needed: rowsLocal_ orders the threads of this process, and the byte lock
        // on the file orders the processes. The local lock is taken even when the byte lock fails,
        // so unlockrows must follow in either case, with the returned value as held.
        rowsLocal_.lock();
        return ulvlog::lockfilebyte(h, true);
    }
    rowsLocal_.lock_shared();
    std::lock_guard<std::mutex> count(rowsCount_);
    // The first thread in takes the byte lock for the whole process and later ones only count
    // themselves, so all of them get the first one's result.
    if (rowsHolders_++ == 0) rowsShared_ = ulvlog::lockfilebyte(h, false);
    return rowsShared_;
}

void ulv_log_file::unlockrows(bool exclusive, bool held) {
    HANDLE h = file_.load();
    if (exclusive) {
        if (held) ulvlog::unlockfilebyte(h);
        rowsLocal_.unlock();
        return;
    }
    {
        std::lock_guard<std::mutex> count(rowsCount_);
        // With three threads writing, only the step from 1 to 0 releases the byte lock; releasing
        // it earlier would let another process rotate under the remaining writers.
        if (--rowsHolders_ == 0 && rowsShared_) {
            ulvlog::unlockfilebyte(h);
            rowsShared_ = false;
        }
    }
    rowsLocal_.unlock_shared();
}

// ---- writing ---------------------------------------------------------------

HANDLE ulv_log_file::openlogforrows(DWORD access) {
    std::string refusal;
    HANDLE h = ulvlog::openlogfile(pathUtf8_, access, w32::OPEN_ALWAYS, &refusal);
    // A refusal is reported once per log object; later failures return the invalid handle
    // silently.
    if (h != INVALID_HANDLE_VALUE || refusal.empty() || refusalSaid_.exchange(true)) return h;
    // Without a word the program's rows would go nowhere. The error stays
    // the caller's to read.
    const DWORD error = w32::GetLastError();
    const char* mark = g_refusalMark.load();
    w32::stdstreams::writeError(std::string(mark ? mark : "") + "ulvlog: the log " + pathUtf8_ +
                                " is refused, its rows are not written: " + refusal + "\n");
    w32::SetLastError(error);
    return h;
}

bool ulv_log_file::openlog() {
    if (file_.load() != INVALID_HANDLE_VALUE) return true;
    std::lock_guard<std::mutex> guard(openLock_);
    // Another thread may have opened the log while this one waited for the lock.
    if (file_.load() != INVALID_HANDLE_VALUE) return true;
    // Append access puts rows at the end of the file, and read access lets rotate copy the log
    // through this same handle.
    HANDLE h = openlogforrows(w32::GENERIC_READ | w32::FILE_APPEND_DATA);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The header goes into an empty file once, also when another process
    // opens the same new file at the same moment.
    bool held = ulvlog::lockfilebyte(h, true);
    w32::LARGE_INTEGER size{};
    if (w32::GetFileSizeEx(h, &size) && size.QuadPart == 0) {
        DWORD done = 0;
        const std::string& header = ulvlog::csvheader();
        w32::WriteFile(h, header.data(), static_cast<DWORD>(header.size()), &done, nullptr);
    }
    if (held) ulvlog::unlockfilebyte(h);
    // Published only after the header is in, so no other thread of this process can put a row
    // before it.
    file_.store(h);
    return true;
}

int ulv_log_file::write(int type, int level, const void* data, DWORD size, const std::u16string& text) {
    ensuresharedobjects();
    if (!useFile_) {
        // The service receives only the type and the text; level and data are not passed on, and
        // the result is 1 regardless.
        writeviaservice(type, text);
        return 1;
    }
    // A log that cannot open (no folder, a link refused) reports it with
    // the system's error; the next event tries again.
    if (!openlog()) return 0;
    writerow(type, level, data, size, text);
    return 1;
}

void ulv_log_file::writerow(int type, int level, const void* data, DWORD size, const std::u16string& text) {
    w32::SYSTEMTIME now{};
    ulvlog::detail::now(&now);
    bool earlier = generation_ == ulvlog::Generation::v197;
    // Only v197 writes the event's real level; v203 puts 1 in that column.
    std::u16string row = ulvlog::formatrow(now, earlier ? level : 1, w32::GetCurrentProcessId(),
                                           w32::GetCurrentThreadId(), type, source_, text);
    std::string bytes = w32::text::utf16ToUtf8(row);
    if (earlier && data && size) bytes += ulvlog::hexdump(data, size);
    if (earlier) {
        // This generation checks the size after every row when a limit is set, so the row that
        // passes the limit goes into the backup.
        writebytes(bytes);
        if (limit_) checksize();
        return;
    }
    // The size is looked at only when the counter reaches 1024, 2048 and so on, so the file can
    // grow past the limit between checks.
    if (limit_ && (rowCounter_.fetch_add(1) + 1) % 1024 == 0) checksize();
    waitforrotation();
    ulvlog::detail::pause("write");
    writebytes(bytes);
}

bool ulv_log_file::writebytes(const std::string& bytes) {
    // Writers share this lock and so do not hold each other up; it only keeps a rotation from
    // copying and emptying the file during a write.
    bool held = lockrows(false);
    DWORD done = 0;
    bool ok = w32::WriteFile(file_.load(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    unlockrows(false, held);
    return ok;
}

void ulv_log_file::checksize() {
    w32::LARGE_INTEGER size{};
    // A file exactly at the limit stays: with a limit of 1000, 1000 bytes pass and 1001 rotate.
    if (!w32::GetFileSizeEx(file_.load(), &size) || size.QuadPart <= static_cast<w32::LONGLONG>(limit_)) return;
    if (!flagView_) {
        rotate();  // the file lock alone keeps writers out
        return;
    }
    std::atomic_ref<std::uint32_t> flag(*flagView_);
    std::uint32_t holder = flag.load();
    if (holder != 0 && !processalive(holder)) {
        // A process died while rotating: take its flag back.
        if (flag.compare_exchange_strong(holder, 0)) w32::SetEvent(event_);
    }
    std::uint32_t expected = 0;
    // Losing here means another rotation is under way, and this one is left to it.
    if (!flag.compare_exchange_strong(expected, w32::GetCurrentProcessId())) return;
    // Reset only once the flag is ours, so that writers really wait. Afterwards the flag is
    // cleared before the event is set, or a woken writer would still see the rotation and wait
    // again.
    w32::ResetEvent(event_);
    rotate();
    flag.store(0);
    w32::SetEvent(event_);
}

void ulv_log_file::waitforrotation() {
    if (!flagView_) return;
    std::atomic_ref<std::uint32_t> flag(*flagView_);
    w32::ULONGLONG start = w32::GetTickCount64();
    for (;;) {
        std::uint32_t holder = flag.load();
        if (holder == 0 || holder == w32::GetCurrentProcessId()) return;  // own rotations: the rows lock waits
        if (!processalive(holder)) {
            if (flag.compare_exchange_strong(holder, 0)) w32::SetEvent(event_);
            return;
        }
        // After ten seconds the row is written anyway; the rows lock still applies to it.
        if (w32::GetTickCount64() - start >= kWaitTotalMs) return;
        // The short slice makes the loop look at the flag and the holder again, so a missed event
        // or a holder that dies costs about 100 ms rather than the full wait.
        w32::WaitForSingleObject(event_, kWaitSliceMs);
    }
}

void ulv_log_file::rotate() {
    bool held = lockrows(true);
    HANDLE log = file_.load();
    w32::LARGE_INTEGER size{};
    // Another writer may have rotated while this one waited for the lock.
    if (w32::GetFileSizeEx(log, &size) && size.QuadPart > static_cast<w32::LONGLONG>(limit_) &&
        w32::SetFilePointer(log, 0, nullptr, w32::FILE_BEGIN) != w32::INVALID_SET_FILE_POINTER) {
        std::string backup = w32::text::utf16ToUtf8(backupname(path_));
        // CREATE_ALWAYS replaces the previous backup, so one generation of old rows is kept. If
        // the backup cannot be opened, the log is left as it is.
        HANDLE bak = ulvlog::openlogfile(backup, w32::GENERIC_WRITE, w32::CREATE_ALWAYS);
        if (bak != INVALID_HANDLE_VALUE) {
            std::vector<char> block(16384);
            bool copied = true;
            for (;;) {
                DWORD got = 0, put = 0;
                if (!w32::ReadFile(log, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) || got == 0) break;
                // A failed or short write marks the copy incomplete, and the log is then not
                // emptied; a later size check can try again.
                if (!w32::WriteFile(bak, block.data(), got, &put, nullptr) || put != got) {
                    copied = false;
                    break;
                }
            }
            w32::CloseHandle(bak);
            ulvlog::detail::pause("rotate");
            // Emptied through the handle already open (not by opening the
            // name again, which could meet a link put there meanwhile).
            if (copied && w32::SetFilePointer(log, 0, nullptr, w32::FILE_BEGIN) != w32::INVALID_SET_FILE_POINTER &&
                w32::SetEndOfFile(log)) {
                DWORD done = 0;
                // The handle stays open, so openlog will not run its empty-file test again and the
                // header has to be written here, still under the exclusive lock.
                const std::string& header = ulvlog::csvheader();
                w32::WriteFile(log, header.data(), static_cast<DWORD>(header.size()), &done, nullptr);
            }
        }
    }
    unlockrows(true, held);
}
