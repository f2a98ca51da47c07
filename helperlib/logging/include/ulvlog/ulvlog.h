// The logging library's C forms: start a log context from a %-token
// parameter list (or from explicit arguments), write events with an event
// type, a level and a printf-style text, stop it.
//
// The same forms are exported by name from the shared library ulv_log (the
// maker's logging DLL) for modules that load or import it instead of
// building the library in. On Windows that DLL is also bound by ordinal (39
// = ulvlog_vstart_ex_w, 34 = ulvlog_vlog, 12 = ulvlog_stop); ordinals do
// not exist here, callers look the names up (w32::GetProcAddress).
//
// Contract of every form: 1 for success, 0 for failure, unless said
// otherwise; nothing is thrown, nothing is reported elsewhere, but for one
// line on standard error when a log is refused (see log_file.h). A null log argument means the process's default log.
// Formats follow the Windows printf rules of w32/format.h (%s by the
// format's width, %S the other).
//
// Parameter lists: tokens separated by ';', compared after removing every
// character but a-z, 0-9, '%' and ';' (after lower-casing), one value per
// token except "%stop", which ends the list:
//   %source            string   the log's source name (required)
//   %csvlogname        string   the log's file name (".ulv_log.txt" appended
//                               when its file-name part has no '.'), in the
//                               folder of the setting "logdir"
//   %csvlogpath        string   the log's full path (not with %csvlogname,
//                               %productdirectory or %productregistry)
//   %csvlimit          integer  size limit in bytes (0: none)
//   %locking           integer  0, 1 or 2
//   %loglevel          integer  4: every level, whatever the settings;
//                               otherwise the settings decide
//   %outputtype        integer  bit 2 CSV file, bit 4 user functions
//   %userfunctions     pointer  an ulvlog_userfunctions table
//   %usefile           integer  0: hand the events to the logging service
//   %productdirectory  string   folder of ulv_log.ini / registrykey.ini
//   %productregistry   string   "HKLM\..." or "HKCU\..." (or the long root
//                               names): the product key whose "config"
//                               subkey holds the settings
// String values are narrow (const char*) in the narrow forms and wide
// (const WCHAR*) in the _w forms; integers are int.
#pragma once

#include <cstdarg>

#include "w32/types.h"

#if defined(ULVLOG_SHARED_BUILD)
#define ULVLOG_API __attribute__((visibility("default")))
#else
#define ULVLOG_API
#endif

class ulv_log_c;

// Event types.
inline constexpr int ULVLOG_ERROR = 0;
inline constexpr int ULVLOG_WARNING = 1;
inline constexpr int ULVLOG_INFO = 2;
inline constexpr int ULVLOG_SECTION = 3;

// Output types.
inline constexpr int ULVLOG_OUTPUT_CSV = 2;
inline constexpr int ULVLOG_OUTPUT_USER = 4;

// The caller's own outputs, called in addition to (or instead of) the CSV
// file. Every function returns nonzero for success; zero fails the
// operation. Any entry may be null.
struct ulvlog_userfunctions {
    int (*open)(const char* source, const char* csvLogName, w32::DWORD limit, void* log);
    int (*openw)(const w32::WCHAR* source, const w32::WCHAR* csvLogName, w32::DWORD limit, void* log);
    int (*close)(w32::DWORD limit);
    int (*write)(void* log, int type, int level, const void* data, w32::DWORD size, const char* text);
    int (*writew)(void* log, int type, int level, const void* data, w32::DWORD size, const w32::WCHAR* text);
    void* reserved;
    int (*openlist)(void* log, const char* list, va_list args);
    int (*openlistw)(void* log, const w32::WCHAR* list, va_list args);
};

extern "C" {

// Start from a parameter list. out: where the new handle goes, or null to
// install the log as the process's default log (refused while one exists).
// On failure *out is set to null and nothing stays behind.
ULVLOG_API int ulvlog_start_ex(ulv_log_c** out, const char* list, ...);
ULVLOG_API int ulvlog_vstart_ex(ulv_log_c** out, const char* list, va_list args);
ULVLOG_API int ulvlog_start_ex_w(ulv_log_c** out, const w32::WCHAR* list, ...);
ULVLOG_API int ulvlog_vstart_ex_w(ulv_log_c** out, const w32::WCHAR* list, va_list args);
// The body of the four above; list is narrow or wide as `wide` says.
ULVLOG_API int ulvlog_vstart_ex_core(ulv_log_c** out, int wide, const void* list, va_list args);

// Start from explicit arguments. With a null out the new log becomes the
// default log (a previous default log is stopped). A level of 4 is refused.
ULVLOG_API int ulvlog_start(const char* source, const char* csvLogName, int outputTypes, int level,
                            w32::DWORD limit, const ulvlog_userfunctions* functions, int locking,
                            ulv_log_c** out);
ULVLOG_API int ulvlog_start_w(const w32::WCHAR* source, const w32::WCHAR* csvLogName, int outputTypes, int level,
                              w32::DWORD limit, const ulvlog_userfunctions* functions, int locking,
                              ulv_log_c** out);
ULVLOG_API int ulvlog_start_core(int wide, const void* source, const void* csvLogName, int outputTypes, int level,
                                 w32::DWORD limit, const ulvlog_userfunctions* functions, int locking,
                                 ulv_log_c** out);

// Closes the outputs and frees the context (null: the default log, which is
// then cleared; nothing when there is none). Safe against writes running at
// the same time in other threads: it waits for them, later ones return 0.
ULVLOG_API void ulvlog_stop(ulv_log_c* log);

// Write one event. data and size are both given or both absent. An event
// whose level is above the log's level is skipped and counts as success.
ULVLOG_API int ulvlog_vlog_ex(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size, int wide,
                              const void* format, va_list args);
ULVLOG_API int ulvlog_log(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size,
                          const char* format, ...);
ULVLOG_API int ulvlog_log_w(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size,
                            const w32::WCHAR* format, ...);
ULVLOG_API int ulvlog_vlog(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size,
                           const char* format, va_list args);
ULVLOG_API int ulvlog_vlog_w(ulv_log_c* log, int type, int level, const void* data, w32::DWORD size,
                             const w32::WCHAR* format, va_list args);

// Shortcuts on the default log: error / warning / info at levels 1 to 3.
#define ULVLOG_SHORTCUT(name)                                                                          \
    ULVLOG_API int name(const void* data, w32::DWORD size, const char* format, ...);                   \
    ULVLOG_API int name##_w(const void* data, w32::DWORD size, const w32::WCHAR* format, ...);
ULVLOG_SHORTCUT(ulvlog_error1)
ULVLOG_SHORTCUT(ulvlog_error2)
ULVLOG_SHORTCUT(ulvlog_error3)
ULVLOG_SHORTCUT(ulvlog_warning1)
ULVLOG_SHORTCUT(ulvlog_warning2)
ULVLOG_SHORTCUT(ulvlog_warning3)
ULVLOG_SHORTCUT(ulvlog_info1)
ULVLOG_SHORTCUT(ulvlog_info2)
ULVLOG_SHORTCUT(ulvlog_info3)
#undef ULVLOG_SHORTCUT

// The level rule: -1 re-reads the setting "debug" (3 when it is 1, else 1);
// 0 to 3 as given; anything else 1; a log at level 4 keeps it.
ULVLOG_API void ulvlog_setloglevel(ulv_log_c* log, int level);

}  // extern "C"

// Signatures of the exports, for modules that look them up by name.
using ulvlog_vstart_ex_w_fn = int (*)(ulv_log_c**, const w32::WCHAR*, va_list);
using ulvlog_vlog_fn = int (*)(ulv_log_c*, int, int, const void*, w32::DWORD, const char*, va_list);
using ulvlog_vlog_w_fn = int (*)(ulv_log_c*, int, int, const void*, w32::DWORD, const w32::WCHAR*, va_list);
using ulvlog_stop_fn = void (*)(ulv_log_c*);
