// The C forms over ulv_log_c, and the process's default log.
//
// Every live context is in one table. A write holds the table shared for
// its whole run and acts only on a context it finds there; a stop takes the
// context out of the table exclusively (so it waits for the writes that
// use it) before closing and freeing it. So a write racing a stop in
// another thread either finishes first or returns 0.
#include <shared_mutex>
#include <unordered_set>

#include "ulvlog/log_context.h"
#include "ulvlog/ulvlog.h"

namespace {

std::shared_mutex g_table;
std::unordered_set<ulv_log_c*> g_live;
ulv_log_c* g_default = nullptr;

void destroy(ulv_log_c* log) {
    log->closeoutputs();
    delete log;
}

ulv_log_c* find(ulv_log_c* log) {
    ulv_log_c* target = log ? log : g_default;
    return target && g_live.count(target) ? target : nullptr;
}

// Enters a started context; with a null out it becomes the default log
// (replace: the explicit form's rule; otherwise refused when one exists).
int install(ulv_log_c* log, ulv_log_c** out, bool replace) {
    ulv_log_c* old = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(g_table);
        if (!out && g_default && !replace) {
            lock.unlock();
            destroy(log);
            return 0;
        }
        g_live.insert(log);
        if (out) {
            *out = log;
        } else {
            old = g_default;
            g_default = log;
            if (old) g_live.erase(old);
        }
    }
    if (old) destroy(old);
    return 1;
}

}  // namespace

extern "C" {

int ulvlog_vstart_ex_core(ulv_log_c** out, int wide, const void* list, va_list args) {
    if (out) *out = nullptr;
    if (!out) {
        std::shared_lock<std::shared_mutex> lock(g_table);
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
        std::unique_lock<std::shared_mutex> lock(g_table);
        target = find(log);
        if (!target) return;
        g_live.erase(target);
        if (target == g_default) g_default = nullptr;
    }
    destroy(target);
}

int ulvlog_vlog_ex(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size, int wide,
                   const void* format, va_list args) {
    std::shared_lock<std::shared_mutex> lock(g_table);
    ulv_log_c* target = find(log);
    return target ? target->vlog(type, level, data, size, wide != 0, format, args) : 0;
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
    std::shared_lock<std::shared_mutex> lock(g_table);
    if (ulv_log_c* target = find(log)) target->setlevel(level);
}

}  // extern "C"
