#include "setuplog.h"

#include <unistd.h>

#include <cstdarg>
#include <mutex>

#include "ulvlog/log_config.h"
#include "ulvlog/ulvlog.h"
#include "w32/folders.h"
#include "w32/format.h"
#include "w32/text.h"

namespace bxsetup {
namespace {

struct holder {
    std::mutex lock;
    ulv_log_c* log = nullptr;
    bool tried = false;  // opened once already (or failed to)
    std::function<void(int, const std::string&)> sink;
};

holder& h() {
    static holder one;
    return one;
}

void openlocked(holder& s);

void write(int type, int level, const std::string& text) {
    auto& s = h();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.tried) openlocked(s);
    if (s.sink) s.sink(type, w32::text::ansiToUtf8(text));
    if (s.log) ulvlog_log(s.log, type, level, nullptr, 0, "%s", text.c_str());
}

}  // namespace

namespace {

// The log is stopped before the logging library's own state goes: the
// stopper is registered after that state exists.
struct stopper {
    ~stopper() { logstop(); }
};

void openlocked(holder& s) {
    s.tried = true;
    if (s.log) return;
    ulv_log_c* log = nullptr;
    // The machine's owner (root, in the package's maintainer scripts) logs
    // beside the package's other logs, not into a folder it would make under
    // its home; anyone else into the user's own log folder.
    const bool machine = w32::folders::isMachineOwner(geteuid());
    const std::string path = machine ? ulv_log_config_c::machinelogfolder() + "/" + kMachineLogFileName : "";
    if (machine ? ulvlog_start_ex(&log, "%source;%csvlogpath;%locking;%csvlimit", "bxsetuphlp", path.c_str(), 1,
                                  0x500000)
                : ulvlog_start_ex_w(&log, u"%source;%csvlogname;%locking;%csvlimit", u"bxsetuphlp", u"bxsetuphlp", 1,
                                    0x500000))
        s.log = log;
    static stopper once;
}

}  // namespace

void logopen() {
    auto& s = h();
    std::lock_guard<std::mutex> g(s.lock);
    openlocked(s);
}

void logstop() {
    auto& s = h();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.log) ulvlog_stop(s.log);
    s.log = nullptr;
}

#define BXSETUP_LOG(type, level)                     \
    va_list args;                                    \
    va_start(args, format);                          \
    std::string text = w32::fmt::vformat(format, args);   \
    va_end(args);                                    \
    write(type, level, text);

void logerror(const char* format, ...) { BXSETUP_LOG(ULVLOG_ERROR, 1) }
void logwarning(const char* format, ...) { BXSETUP_LOG(ULVLOG_WARNING, 2) }
void loginfo(const char* format, ...) { BXSETUP_LOG(ULVLOG_INFO, 3) }

void logerrorw(const w32::WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    std::u16string text = w32::fmt::vformat(format, args);
    va_end(args);
    write(ULVLOG_ERROR, 1, w32::text::fromWide(text));
}

void setlogsink(std::function<void(int, const std::string&)> sink) {
    auto& s = h();
    std::lock_guard<std::mutex> g(s.lock);
    s.sink = std::move(sink);
}

void msilog(MSIHANDLE session, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = w32::fmt::vformat(format, args);
    va_end(args);
    MSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringA(record, 0, text.c_str());
    MsiProcessMessage(session, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
}

}  // namespace bxsetup
