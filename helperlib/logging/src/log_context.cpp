/*
 * Runs one log context from its start to its closing. It is started either from a parameter list
 * or from fixed arguments; both settle names, level and outputs, create the mutex, and set
 * started_ last, so a failed start leaves the context refusing events. An event is formatted,
 * filtered by level, and handed first to the CSV file and then to the user's function, where a
 * failure of the first keeps the second from running. Closing clears started_, after which events
 * return 0.
 */
#include "ulvlog/log_context.h"

#include <vector>

#include "params.h"
#include "text16.h"
#include "w32/format.h"
#include "w32/handle.h"
#include "w32/sync.h"
#include "w32/text.h"

using namespace ulvlog::text16;

namespace {

constexpr std::size_t kMaxName = 255;
// Counts the closing zero, so a formatted message holds at most 4095 units.
constexpr std::size_t kTextUnits = 4096;

// "%productregistry": the root prefix (tested in this order, with this
// case) and the key below it.
bool splitproductkey(const std::u16string& text, int* root, std::u16string* key) {
    // "HKLM\Soft\App" gives root 3 and the key "Soft\App". Text with none of these prefixes fails,
    // and that fails the whole start.
    static const struct {
        std::u16string_view prefix;
        int root;
    } prefixes[] = {{u"HKEY_LOCAL_MACHINE\\", 3}, {u"HKLM\\", 3}, {u"HKEY_CURRENT_USER\\", 2}, {u"HKCU\\", 2}};
    for (const auto& p : prefixes)
        if (text.starts_with(p.prefix)) {
            *root = p.root;
            *key = text.substr(p.prefix.size());
            return true;
        }
    return false;
}

}  // namespace

// The generation is taken once here, so a later setGeneration does not reach contexts that already
// exist.
ulv_log_c::ulv_log_c() : generation_(ulvlog::generation()) {}

ulv_log_c::~ulv_log_c() {
    if (mutex_) w32::CloseHandle(mutex_);
}

void ulv_log_c::setlevel(int level) {
    // Level 4 can be neither set nor left through this method; initfromformat assigns it directly.
    if (level == 4 || level_ == 4) return;
    // -1 asks the configuration: 3 with debug on, 1 otherwise. A number outside 0 to 3, such as 7,
    // also becomes 1.
    if (level == -1) level_ = config_.isdebug(sourceW_) ? 3 : 1;
    else level_ = (level >= 0 && level <= 3) ? level : 1;
}

int ulv_log_c::initfromformat(bool wide, const void* list, va_list args) {
    if (started_) return 0;
    level_ = 1;
    limit_ = 0;
    locking_ = 0;
    std::vector<ulvlog::Param> params;
    if (!ulvlog::readparams(wide, list, args, &params)) return 0;
    int outputTypes = ULVLOG_OUTPUT_CSV;
    const ulvlog_userfunctions* functions = nullptr;
    int askedLevel = -1;
    for (const auto& p : params) {
        if (p.name == u"%source") {
            sourceW_ = cut(p.text, kMaxName);
        } else if (p.name == u"%locking") {
            // The range is tested on the number as read, before the cast to int could change it.
            if (p.number < 0 || p.number > 2) return 0;
            locking_ = static_cast<int>(p.number);
        } else if (p.name == u"%loglevel") {
            askedLevel = static_cast<int>(p.number);
        } else if (p.name == u"%productdirectory") {
            config_.setproductdirectory(p.text);
        } else if (p.name == u"%productregistry") {
            std::u16string key;
            if (!splitproductkey(p.text, &productRoot_, &key)) return 0;
            config_.setproductregistry(key, productRoot_);
        } else if (p.name == u"%outputtype") {
            // Unknown bits are dropped, and a value with no known bit left fails the start.
            outputTypes = static_cast<int>(p.number) & (ULVLOG_OUTPUT_CSV | ULVLOG_OUTPUT_USER);
            if (!outputTypes) return 0;
        } else if (p.name == u"%userfunctions") {
            functions = static_cast<const ulvlog_userfunctions*>(p.pointer);
        }
    }
    // The level has to wait for the end of the loop: isdebug needs the source and the product's
    // places, and these may come after %loglevel in the list.
    source_ = w32::text::fromWide(sourceW_);
    wide_ = wide;
    // Settle the level once the settings' places are known: %loglevel 4
    // stays unless "debug" is on (then 3); anything else follows "debug".
    if (askedLevel == 4) {
        level_ = config_.isdebug(sourceW_) ? 3 : 4;
    } else {
        if (askedLevel != -1) setlevel(askedLevel);
        setlevel(-1);
    }
    outputTypes_ = outputTypes;
    // The table is copied, so the caller's struct need not outlive this call.
    if ((outputTypes_ & ULVLOG_OUTPUT_USER) && functions) functions_ = *functions;
    {
        ulv_log_lock guard(lock_);
        // This only settles the path and limit; the file itself is opened by the first event that
        // is written.
        if ((outputTypes_ & ULVLOG_OUTPUT_CSV) && !file_.initfromformat(params, config_, generation_)) return 0;
        auto open = wide ? reinterpret_cast<void*>(functions_.openlistw) : reinterpret_cast<void*>(functions_.openlist);
        if (open) {
            va_list ap;
            va_copy(ap, args);
            int ok = wide ? functions_.openlistw(this, static_cast<const w32::WCHAR*>(list), ap)
                          : functions_.openlist(this, static_cast<const char*>(list), ap);
            va_end(ap);
            if (!ok) return 0;
        }
    }
    if (outputTypes_ & ULVLOG_OUTPUT_CSV) {
        // The list may give a path, or a name to be placed and extended, so the final file name is
        // known only after file_ has been initialised.
        csvLogNameW_ = std::u16string(filenamepart(file_.path()));
    } else {
        // Without CSV output the source serves as log name, and createmutex then names the mutex
        // after it.
        if (csvLogName_.empty()) csvLogName_ = source_;
        csvLogNameW_ = w32::text::toWide(csvLogName_);
    }
    if (!createmutex()) return 0;
    started_ = true;
    return 1;
}

int ulv_log_c::initfromargs(bool wide, const void* source, const void* csvLogName, int outputTypes, int level,
                            w32::DWORD limit, const ulvlog_userfunctions* functions, int locking) {
    // Level 4 is refused in this form, as are missing names and a second start.
    if (!source || !csvLogName || started_ || level == 4) return 0;
    wide_ = wide;
    if (wide) {
        // Names are cut in the form the caller used and then converted, so the wide and narrow
        // members spell the same cut name.
        sourceW_ = cut(w32::text::view(static_cast<const w32::WCHAR*>(source)), kMaxName);
        csvLogNameW_ = cut(w32::text::view(static_cast<const w32::WCHAR*>(csvLogName)), kMaxName);
        source_ = w32::text::fromWide(sourceW_);
        csvLogName_ = w32::text::fromWide(csvLogNameW_);
    } else {
        std::string s(static_cast<const char*>(source)), c(static_cast<const char*>(csvLogName));
        source_ = s.substr(0, w32::text::utf8CutLength(s, kMaxName));
        csvLogName_ = c.substr(0, w32::text::utf8CutLength(c, kMaxName));
        sourceW_ = w32::text::toWide(source_);
        csvLogNameW_ = w32::text::toWide(csvLogName_);
    }
    setlevel(level);
    // As in the list form, the debug setting decides in the end; a passed level of 2 does not
    // last.
    setlevel(-1);
    limit_ = limit;
    locking_ = locking;
    outputTypes_ = outputTypes & (ULVLOG_OUTPUT_CSV | ULVLOG_OUTPUT_USER);
    if (!outputTypes_ || locking < 0 || locking > 2) return 0;
    if ((outputTypes_ & ULVLOG_OUTPUT_USER) && functions) functions_ = *functions;
    if (!createmutex()) return 0;
    ulv_log_lock guard(lock_);
    if ((outputTypes_ & ULVLOG_OUTPUT_CSV) && !file_.initwide(sourceW_, csvLogNameW_, limit_, generation_)) return 0;
    if (wide && functions_.openw && !functions_.openw(sourceW_.c_str(), csvLogNameW_.c_str(), limit_, this)) return 0;
    if (!wide && functions_.open && !functions_.open(source_.c_str(), csvLogName_.c_str(), limit_, this)) return 0;
    started_ = true;
    return 1;
}

bool ulv_log_c::createmutex() {
    // Named after the file-name part of the narrow CSV log name (no name in
    // the list form with CSV output). Security descriptors have no effect
    // here, so locking 2 makes the same mutex as 0 and 1.
    if (mutex_) w32::CloseHandle(mutex_);
    std::u16string name(filenamepart(w32::text::toWide(csvLogName_)));
    mutex_ = w32::CreateMutexW(nullptr, w32::FALSE, name.empty() ? nullptr : name.c_str());
    return mutex_ != nullptr;
}

int ulv_log_c::vlog(int type, int level, const void* data, w32::DWORD size, bool wide, const void* format,
                    va_list args) {
    // Data and size must be given together or not at all: a null pointer with size 0 passes, a
    // null pointer with size 16 fails.
    if (!format || (data == nullptr) != (size == 0)) return 0;
    if (!started_) return 0;
    // An event below interest counts as success, and leaving here spares the formatting.
    if (!wants(level)) return 1;
    va_list ap;
    // Formatting uses up a va_list, so it works on a copy.
    va_copy(ap, args);
    int result;
    if (wide) {
        std::vector<w32::WCHAR> text(kTextUnits, 0);
        // The function writes no closing zero when the text fills its count. The buffer starts as
        // zeros and its last unit is left out of the count, so the text always ends.
        w32::_vsnwprintf(text.data(), kTextUnits - 1, static_cast<const w32::WCHAR*>(format), ap);
        result = writeeventw(type, level, data, size, text.data());
    } else {
        std::vector<char> text(kTextUnits, 0);
        w32::_vsnprintf(text.data(), kTextUnits - 1, static_cast<const char*>(format), ap);
        result = writeevent(type, level, data, size, text.data());
    }
    va_end(ap);
    return result;
}

int ulv_log_c::writeeventw(int type, int level, const void* data, w32::DWORD size, const w32::WCHAR* text) {
    if (!text || !started_) return 0;
    if (!wants(level)) return 1;
    if ((outputTypes_ & ULVLOG_OUTPUT_CSV) && !file_.write(type, level, data, size, std::u16string(w32::text::view(text))))
        return 0;
    // The user's function runs whenever one is set, and its 0 fails the event although the CSV row
    // is already written.
    if (functions_.writew && !functions_.writew(this, type, level, data, size, text)) return 0;
    return 1;
}

int ulv_log_c::writeevent(int type, int level, const void* data, w32::DWORD size, const char* text) {
    if (!text || !started_) return 0;
    if (!wants(level)) return 1;
    if ((outputTypes_ & ULVLOG_OUTPUT_CSV) && !file_.write(type, level, data, size, w32::text::toWide(text))) return 0;
    if (functions_.write && !functions_.write(this, type, level, data, size, text)) return 0;
    return 1;
}

void ulv_log_c::closeoutputs() {
    ulv_log_lock guard(lock_);
    if (!started_) return;
    // Cleared before the outputs close, so a second call returns at once and the user's close
    // function runs once per start. It is called with lock_ held.
    started_ = false;
    if (outputTypes_ & ULVLOG_OUTPUT_CSV) file_.close();
    if (functions_.close) functions_.close(limit_);
}
