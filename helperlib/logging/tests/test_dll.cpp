// The maker's logging DLL ulv_log: loaded by path, its forms found by name,
// as the modules that do not build the library in use it.
#include <string>

#include "log_test.h"
#include "w32/module.h"

using ulvtest::readFile;

namespace {

// Uses the logging library the way a module does that only loads the DLL: it looks the forms up by
// name, then starts, writes and stops a log through the pointers. The exported v forms take a
// va_list, so startThrough and logThrough turn plain arguments into one. The pointers hold only
// while the DLL is loaded.
template <class F>
F entry(w32::HMODULE module, const char* name) {
    return reinterpret_cast<F>(w32::GetProcAddress(module, name));
}

// The list decides how many values follow and of which types; the wide form reads its strings as
// UTF-16.
int startThrough(ulvlog_vstart_ex_w_fn start, ulv_log_c** out, const w32::WCHAR* list, ...) {
    va_list ap;
    va_start(ap, list);
    int r = start(out, list, ap);
    va_end(ap);
    return r;
}

int logThrough(ulvlog_vlog_fn vlog, ulv_log_c* log, int type, int level, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = vlog(log, type, level, nullptr, 0, format, ap);
    va_end(ap);
    return r;
}

class LoggingDll : public logtest::LogTest {};

TEST_F(LoggingDll, ExportsTheFormsByNameAndWritesTheLog) {
    w32::HMODULE dll = w32::LoadLibraryA(ULV_LOG_DLL);
    ASSERT_NE(dll, nullptr);
    for (const char* name : {"ulvlog_start_ex", "ulvlog_vstart_ex", "ulvlog_start_ex_w", "ulvlog_start", "ulvlog_start_w",
                             "ulvlog_log", "ulvlog_log_w", "ulvlog_vlog_ex", "ulvlog_vlog_w", "ulvlog_setloglevel",
                             "ulvlog_error1", "ulvlog_info3_w", "ulvlog_warning2"})
        EXPECT_NE(w32::GetProcAddress(dll, name), nullptr) << name;
    auto start = entry<ulvlog_vstart_ex_w_fn>(dll, "ulvlog_vstart_ex_w");
    auto vlog = entry<ulvlog_vlog_fn>(dll, "ulvlog_vlog");
    auto stop = entry<ulvlog_stop_fn>(dll, "ulvlog_stop");
    // Checked before use, since a name that was not found gives a null pointer.
    ASSERT_TRUE(start && vlog && stop);

    std::string folder = path("product");
    ulvtest::writeFile(folder + "/ulv_log.ini", "[default]\nlogdir=" + folder + "\n");
    ulv_log_c* log = nullptr;
    // Widens byte by byte, which is right only for an ASCII path.
    std::u16string product(folder.begin(), folder.end());
    ASSERT_EQ(startThrough(start, &log, u"%productdirectory;%source;%csvlogname;%locking;%csvlimit", product.c_str(),
                           u"bxsmtpgw", u"bxsmtpgw", 1, 5242880),
              1);
    EXPECT_EQ(logThrough(vlog, log, ULVLOG_ERROR, 1, "send failed: %d", 5), 1);
    // The settings set no debug, so level 3 is skipped, yet the call still reports success.
    EXPECT_EQ(logThrough(vlog, log, ULVLOG_INFO, 3, "skipped"), 1);
    stop(log);
    std::string text = readFile(folder + "/bxsmtpgw.ulv_log.txt");
    EXPECT_EQ(text.substr(0, logtest::kHeader.size()), logtest::kHeader);
    EXPECT_NE(text.find("\"error  \",\"bxsmtpgw\",\"send failed: 5\"\r\n"), std::string::npos);
    EXPECT_EQ(text.find("skipped"), std::string::npos);
    // Unloaded last, after the log was stopped through the DLL's own code.
    w32::FreeLibrary(dll);
}

}  // namespace
