// The C forms over ulv_log_c, and the process's default log.
//
// Every live context is in one table with the number of calls using it. A
// write finds its context there and counts itself in for its run; a stop
// takes the context out of the table (so later calls return 0), waits until
// no call uses it any more, and then closes and frees it. So a write racing
// a stop in another thread either finishes first or returns 0, and a stream
// of writes cannot hold a stop off.
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "ulvlog/log_context.h"
#include "ulvlog/ulvlog.h"

namespace {

std::mutex g_table;
std::condition_variable g_released;
std::unordered_map<ulv_log_c*, int> g_live;  // context -> calls using it
ulv_log_c* g_default = nullptr;

void destroy(ulv_log_c* log) {
    log->closeoutputs();
    delete log;
}

ulv_log_c* find(ulv_log_c* log) {
    ulv_log_c* target = log ? log : g_default;
    return target && g_live.count(target) ? target : nullptr;
}

// A context counted in for one call, or none.
class Use {
public:
    explicit Use(ulv_log_c* log) {
        std::lock_guard<std::mutex> lock(g_table);
        log_ = find(log);
        if (log_) ++g_live[log_];
    }
    ~Use() {
        if (!log_) return;
        std::lock_guard<std::mutex> lock(g_table);
        auto it = g_live.find(log_);
        if (it != g_live.end()) --it->second;
        else --retired()[log_];
        g_released.notify_all();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ulv_log_c* get() const { return log_; }

    // Contexts taken out of the table while calls still use them.
    static std::unordered_map<ulv_log_c*, int>& retired() {
        static std::unordered_map<ulv_log_c*, int> r;
        return r;
    }

private:
    ulv_log_c* log_ = nullptr;
};

// Takes a context out of the table and waits until no call uses it; the
// caller holds g_table.
void retire(std::unique_lock<std::mutex>& lock, ulv_log_c* log) {
    auto it = g_live.find(log);
    int users = it->second;
    g_live.erase(it);
    if (log == g_default) g_default = nullptr;
    if (users == 0) return;
    Use::retired()[log] = users;
    g_released.wait(lock, [&] { return Use::retired()[log] == 0; });
    Use::retired().erase(log);
}

// Enters a started context; with a null out it becomes the default log
// (replace: the explicit form's rule; otherwise refused when one exists).
int install(ulv_log_c* log, ulv_log_c** out, bool replace) {
    ulv_log_c* old = nullptr;
    {
        std::unique_lock<std::mutex> lock(g_table);
        if (!out && g_default && !replace) {
            lock.unlock();
            destroy(log);
            return 0;
        }
        if (!out && g_default) {
            old = g_default;
            retire(lock, old);
        }
        g_live[log] = 0;
        if (out) *out = log;
        else g_default = log;
    }
    if (old) destroy(old);
    return 1;
}

}  // namespace

extern "C" {

int ulvlog_vstart_ex_core(ulv_log_c** out, int wide, const void* list, va_list args) {
    if (out) *out = nullptr;
    if (!out) {
        std::lock_guard<std::mutex> lock(g_table);
        if (g_default) return 0;
    }
    auto* log = new ulv_log_c;
    if (!log->initfromformat(wide != 0, list, args)) {
        // Nothing stays behind, so a later start of the default log can succeed.
        destroy(log);
        return 0;
    }
    return install(log, out, false);
}

int ulvlog_vstart_ex(ulv_log_c** out, const char* list, va_list args) { return ulvlog_vstart_ex_core(out, 0, list, args); }

int ulvlog_vstart_ex_w(ulv_log_c** out, const w32::WCHAR* list, va_list args) {
    return ulvlog_vstart_ex_core(out, 1, list, args);
}

int ulvlog_start_ex(ulv_log_c** out, const char* list, ...) {
    va_list ap;
    va_start(ap, list);
    int r = ulvlog_vstart_ex_core(out, 0, list, ap);
    va_end(ap);
    return r;
}

int ulvlog_start_ex_w(ulv_log_c** out, const w32::WCHAR* list, ...) {
    va_list ap;
    va_start(ap, list);
    int r = ulvlog_vstart_ex_core(out, 1, list, ap);
    va_end(ap);
    return r;
}

int ulvlog_start_core(int wide, const void* source, const void* csvLogName, int outputTypes, int level,
                      w32::DWORD limit, const ulvlog_userfunctions* functions, int locking, ulv_log_c** out) {
    if (out) *out = nullptr;
    auto* log = new ulv_log_c;
    if (!log->initfromargs(wide != 0, source, csvLogName, outputTypes, level, limit, functions, locking)) {
        destroy(log);
        return 0;
    }
    return install(log, out, true);
}

int ulvlog_start(const char* source, const char* csvLogName, int outputTypes, int level, w32::DWORD limit,
                 const ulvlog_userfunctions* functions, int locking, ulv_log_c** out) {
    return ulvlog_start_core(0, source, csvLogName, outputTypes, level, limit, functions, locking, out);
}

int ulvlog_start_w(const w32::WCHAR* source, const w32::WCHAR* csvLogName, int outputTypes, int level,
                   w32::DWORD limit, const ulvlog_userfunctions* functions, int locking, ulv_log_c** out) {
    return ulvlog_start_core(1, source, csvLogName, outputTypes, level, limit, functions, locking, out);
}

void ulvlog_stop(ulv_log_c* log) {
    ulv_log_c* target;
    {
        std::unique_lock<std::mutex> lock(g_table);
        target = find(log);
        if (!target) return;
        retire(lock, target);
    }
    destroy(target);
}

int ulvlog_vlog_ex(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size, int wide,
                   const void* format, va_list args) {
    Use use(log);
    return use.get() ? use.get()->vlog(type, level, data, size, wide != 0, format, args) : 0;
}

int ulvlog_vlog(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size, const char* format,
                va_list args) {
    return ulvlog_vlog_ex(log, type, level, data, size, 0, format, args);
}

int ulvlog_vlog_w(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size, const w32::WCHAR* format,
                  va_list args) {
    return ulvlog_vlog_ex(log, type, level, data, size, 1, format, args);
}

int ulvlog_log(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = ulvlog_vlog_ex(log, type, level, data, size, 0, format, ap);
    va_end(ap);
    return r;
}

int ulvlog_log_w(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size, const w32::WCHAR* format,
                 ...) {
    va_list ap;
    va_start(ap, format);
    int r = ulvlog_vlog_ex(log, type, level, data, size, 1, format, ap);
    va_end(ap);
    return r;
}

#define ULVLOG_SHORTCUT(name, type, level)                                                   \
    int name(const void* data, w32::DWORD size, const char* format, ...) {                   \
        va_list ap;                                                                           \
        va_start(ap, format);                                                                 \
        int r = ulvlog_vlog_ex(nullptr, type, level, data, size, 0, format, ap);             \
        va_end(ap);                                                                           \
        return r;                                                                             \
    }                                                                                         \
    int name##_w(const void* data, w32::DWORD size, const w32::WCHAR* format, ...) {         \
        va_list ap;                                                                           \
        va_start(ap, format);                                                                 \
        int r = ulvlog_vlog_ex(nullptr, type, level, data, size, 1, format, ap);             \
        va_end(ap);                                                                           \
        return r;                                                                             \
    }
ULVLOG_SHORTCUT(ulvlog_error1, ULVLOG_ERROR, 1)
ULVLOG_SHORTCUT(ulvlog_error2, ULVLOG_ERROR, 2)
ULVLOG_SHORTCUT(ulvlog_error3, ULVLOG_ERROR, 3)
ULVLOG_SHORTCUT(ulvlog_warning1, ULVLOG_WARNING, 1)
ULVLOG_SHORTCUT(ulvlog_warning2, ULVLOG_WARNING, 2)
ULVLOG_SHORTCUT(ulvlog_warning3, ULVLOG_WARNING, 3)
ULVLOG_SHORTCUT(ulvlog_info1, ULVLOG_INFO, 1)
ULVLOG_SHORTCUT(ulvlog_info2, ULVLOG_INFO, 2)
ULVLOG_SHORTCUT(ulvlog_info3, ULVLOG_INFO, 3)
#undef ULVLOG_SHORTCUT

void ulvlog_setloglevel(ulv_log_c* log, int level) {
    Use use(log);
    if (use.get()) use.get()->setlevel(level);
}

}  // extern "C"
