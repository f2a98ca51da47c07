// The CSV output's road to the logging service (logs started with
// "%usefile" 0): one record per event to the service's mailslot; while no
// service takes the log, error rows go to the file directly.
#include "csv_row.h"
#include "safe_open.h"
#include "text16.h"
#include "ulvlog/log_file.h"
#include "ulvlog/service.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/process.h"
#include "w32/text.h"

using w32::DWORD;
using w32::HANDLE;
using w32::INVALID_HANDLE_VALUE;

namespace {
std::uint32_t readshared(const volatile std::uint32_t* at) {
    return __atomic_load_n(const_cast<const std::uint32_t*>(at), __ATOMIC_ACQUIRE);
}
}  // namespace

void ulv_log_file::writeviaservice(int type, const std::u16string& text) {
    ulvlog::service::Record record;
    record.type = type;
    record.threadId = w32::GetCurrentThreadId();
    record.processId = w32::GetCurrentProcessId();
    ulvlog::detail::now(&record.time);
    record.text = ulvlog::text16::cut(text, ulvlog::service::kRecordTextUnits);
    record.source = ulvlog::text16::cut(source_, ulvlog::service::kRecordSourceUnits);

    HANDLE slot = getmailslot();
    if (slot != INVALID_HANDLE_VALUE) {
        std::string bytes = ulvlog::service::encoderecord(record);
        DWORD done = 0;
        if (w32::WriteFile(slot, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr)) return;
        if (w32::GetLastError() != w32::ERROR_HANDLE_EOF) return;  // this event is lost, the slot kept
        // The service has closed its end.
        HANDLE expected = slot;
        if (mailslot_.compare_exchange_strong(expected, INVALID_HANDLE_VALUE)) w32::CloseHandle(slot);
    }
    if (type == 0) writerowdirect(record.time, record.processId, record.threadId, text);
}

HANDLE ulv_log_file::getmailslot() {
    HANDLE h = mailslot_.load();
    return h != INVALID_HANDLE_VALUE ? h : openmailslot();
}

HANDLE ulv_log_file::openmailslot() {
    if (!servicesView_) return INVALID_HANDLE_VALUE;
    // The service is asked at most once per generation it announces.
    std::uint32_t generation = readshared(servicesView_ + 1);
    if (generation == lastGeneration_.load()) return INVALID_HANDLE_VALUE;
    lastGeneration_.store(generation);
    if (readshared(servicesView_) == 0 || !askservice()) return INVALID_HANDLE_VALUE;
    std::u16string name = ulvlog::service::mailslotname(path_);
    HANDLE h = w32::CreateFileW(name.c_str(), w32::GENERIC_WRITE, w32::FILE_SHARE_READ | w32::FILE_SHARE_WRITE, nullptr,
                                w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return h;
    HANDLE expected = INVALID_HANDLE_VALUE;
    if (mailslot_.compare_exchange_strong(expected, h)) return h;
    w32::CloseHandle(h);  // another thread was faster
    return expected;
}

int ulv_log_file::askservice() { return ulvlog::service::queryservice(path_); }

void ulv_log_file::writerowdirect(const w32::SYSTEMTIME& time, DWORD pid, DWORD tid, const std::u16string& text) {
    HANDLE h = openlogforrows(w32::FILE_APPEND_DATA);
    if (h == INVALID_HANDLE_VALUE) return;
    std::string bytes = w32::text::utf16ToUtf8(ulvlog::formatrow(time, 1, pid, tid, 0, source_, text));
    bool held = ulvlog::lockfilebyte(h, false);
    DWORD done = 0;
    w32::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    if (held) ulvlog::unlockfilebyte(h);
    w32::CloseHandle(h);
}
