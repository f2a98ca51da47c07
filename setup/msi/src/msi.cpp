// The in-process installer session: a property map, a record table and a
// log sink behind one lock.
#include "ulvmsi/msi.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "w32/error.h"
#include "w32/text.h"

namespace {

// Carries out the C installer calls and the host's ulvmsi functions on the same static state, so a
// property set on one side is read on the other. Text is kept as UTF-16: the A forms convert from
// and to ANSI, the host's functions from and to UTF-8. For a log line, a caller creates a record,
// fills field 0, passes it to MsiProcessMessage and closes it. Handles are plain numbers: 1 is the
// session, and records count up from 2.
constexpr MSIHANDLE kSession = 1;

struct state {
    // Guards all the members below. It is not recursive, so a function holding it must not call
    // another one here that takes it.
    std::mutex lock;
    std::map<std::u16string, std::u16string> props;
    std::map<MSIHANDLE, std::vector<std::u16string>> records;
    MSIHANDLE next = 2;
    std::function<void(const std::string&)> sink;
};

// Built on the first call, which C++ makes thread-safe, so calls from other files' static
// initialisers work too.
state& st() {
    static state s;
    return s;
}

// False means a wrong session handle only; an unset property gives true and an empty text. The
// value is copied out, so it stays valid once the lock is released.
bool getvalue(MSIHANDLE session, const std::u16string& name, std::u16string& out) {
    if (session != kSession) return false;
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.props.find(name);
    out = it == s.props.end() ? std::u16string() : it->second;
    return true;
}

template <class Char, class Text>
w32::UINT copyout(const Text& text, Char* value, w32::DWORD* size) {
    if (!size) return w32::ERROR_INVALID_PARAMETER;
    w32::DWORD room = value ? *size : 0;
    w32::DWORD length = static_cast<w32::DWORD>(text.size());
    // The terminator needs room too. "Anna" with room for 3 stores "An" and its terminator, sets
    // the size to 4 and answers ERROR_MORE_DATA; room for 5 is enough. A null buffer counts as
    // room 0, so even an empty value answers ERROR_MORE_DATA, with size 0.
    if (length + 1 > room) {
        if (value && room > 0) {
            std::memcpy(value, text.data(), (room - 1) * sizeof(Char));
            value[room - 1] = 0;
        }
        *size = length;
        return w32::ERROR_MORE_DATA;
    }
    std::memcpy(value, text.data(), length * sizeof(Char));
    value[length] = 0;
    *size = length;
    return 0;
}

}  // namespace

extern "C" {

w32::UINT MsiCloseHandle(MSIHANDLE handle) {
    // Accepted without effect: the session can't be closed.
    if (handle == 0 || handle == kSession) return 0;
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    return s.records.erase(handle) ? 0 : w32::ERROR_INVALID_HANDLE;
}

MSIHANDLE MsiCreateRecord(w32::UINT fields) {
    if (fields > 65535) return 0;
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    MSIHANDLE h = s.next++;
    // One more than asked for, as field 0 holds the message text: 3 fields give the indexes 0 to
    // 3. So field 0 exists in every record.
    s.records[h].resize(fields + 1);
    return h;
}

w32::UINT MsiGetPropertyA(MSIHANDLE session, const char* name, char* value, w32::DWORD* size) {
    if (!name) return w32::ERROR_INVALID_PARAMETER;
    std::u16string v;
    if (!getvalue(session, w32::text::toWide(name), v)) return w32::ERROR_INVALID_HANDLE;
    std::string narrow = w32::text::fromWide(v);
    // Handles just the short buffer with room for something, where copyout could split a
    // multi-byte character. In UTF-8, "Zü" takes 3 bytes; a buffer of 3 leaves 2 for text, so only
    // "Z" is stored, while the size still reports 3.
    if (value && size && narrow.size() + 1 > *size && *size > 0) {
        // Never end the copy inside a character.
        std::size_t cut = w32::text::ansiCutLength(narrow, *size - 1);
        std::string part = narrow.substr(0, cut);
        std::memcpy(value, part.c_str(), part.size() + 1);
        *size = static_cast<w32::DWORD>(narrow.size());
        return w32::ERROR_MORE_DATA;
    }
    return copyout(narrow, value, size);
}

w32::UINT MsiGetPropertyW(MSIHANDLE session, const w32::WCHAR* name, w32::WCHAR* value, w32::DWORD* size) {
    if (!name) return w32::ERROR_INVALID_PARAMETER;
    std::u16string v;
    if (!getvalue(session, std::u16string(w32::text::view(name)), v)) return w32::ERROR_INVALID_HANDLE;
    return copyout(v, value, size);
}

w32::UINT MsiSetPropertyW(MSIHANDLE session, const w32::WCHAR* name, const w32::WCHAR* value) {
    if (!name || !*name) return w32::ERROR_INVALID_PARAMETER;
    if (session != kSession) return w32::ERROR_INVALID_HANDLE;
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    if (!value || !*value)
        s.props.erase(std::u16string(w32::text::view(name)));
    else
        s.props[std::u16string(w32::text::view(name))] = std::u16string(w32::text::view(value));
    return 0;
}

int MsiProcessMessage(MSIHANDLE session, int type, MSIHANDLE record) {
    if (session != kSession) return -1;
    auto& s = st();
    // Text and sink are copied under the lock and the sink runs after its release, so a sink may
    // call back into these functions without a deadlock. A sink just replaced by setlog may still
    // get one more message.
    std::function<void(const std::string&)> sink;
    std::string text;
    {
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.records.find(record);
        // Looked up before the type is tested, so an unknown record gives -1 even for a type that
        // would be dropped.
        if (it == s.records.end()) return -1;
        // Only the top byte names the type; 0x04000010 still counts as INFO.
        if ((type & 0xFF000000) != INSTALLMESSAGE_INFO) return 1;
        text = w32::text::utf16ToUtf8(it->second[0]);
        sink = s.sink;
    }
    if (sink) sink(text);
    return 1;
}

w32::UINT MsiRecordSetStringA(MSIHANDLE record, w32::UINT field, const char* value) {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.records.find(record);
    if (it == s.records.end()) return w32::ERROR_INVALID_HANDLE;
    if (field >= it->second.size()) return w32::ERROR_INVALID_PARAMETER;
    it->second[field] = value ? w32::text::toWide(value) : std::u16string();
    return 0;
}

}  // extern "C"

namespace ulvmsi {

MSIHANDLE session() { return kSession; }

void setproperty(const std::string& name, const std::string& value) {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    if (value.empty())
        s.props.erase(w32::text::utf8ToUtf16(name));
    else
        s.props[w32::text::utf8ToUtf16(name)] = w32::text::utf8ToUtf16(value);
}

// Returns a snapshot; later changes don't reach it.
std::map<std::string, std::string> properties() {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    std::map<std::string, std::string> out;
    for (auto& [k, v] : s.props) out[w32::text::utf16ToUtf8(k)] = w32::text::utf16ToUtf8(v);
    return out;
}

// Records and the log sink stay as they are.
void clearproperties() {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    s.props.clear();
}

// An empty function turns logging off, as MsiProcessMessage tests the sink before calling it.
void setlog(std::function<void(const std::string&)> sink) {
    auto& s = st();
    std::lock_guard<std::mutex> g(s.lock);
    s.sink = std::move(sink);
}

}  // namespace ulvmsi
