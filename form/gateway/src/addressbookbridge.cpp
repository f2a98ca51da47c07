/*
 * Loads the contact-source module at run time and turns the contacts it delivers into the host's
 * RecipientRecord. bindAddressBook sets the module handle and function pointers, which are shared
 * by the whole process, and showAddressBook checks them before it opens the picker. The module
 * then calls bridge with a contact; bridge converts it with fillRecipient and passes it to the
 * caller's callback. Whether the last selection failed is kept per thread, and addressBookError
 * reads it.
 */
#include "cgw/addressbookbridge.h"

#include <cstring>

#include "ulvhlps/filehelpers.h"
#include "ulvhlps/resource.h"
#include "w32/module.h"
#include "w32/text.h"

namespace cgw {
namespace {

w32::HMODULE g_module = nullptr;
BXABCheckMapi_fn g_check = nullptr;
BXABSelectRec_fn g_select = nullptr;
BXABLastError_fn g_lastError = nullptr;  // optional
// Whether the thread's last showAddressBook failed in the module, whose
// reason then stays readable until its next selection.
thread_local bool t_failed = false;

// Lives on the stack of showAddressBook, so its address is valid only until g_select returns.
struct BridgeContext {
    RecipientCallback callback;
    void* context;
};

// maxChars must be at most N - 1, because the terminator goes to field[n] after the cut text.
template <std::size_t N>
void putWide(char16_t (&field)[N], const w32::WCHAR* text, std::size_t maxChars) {
    std::u16string_view v = w32::text::view(text);
    std::size_t n = w32::text::utf16CutLength(v, maxChars);
    std::memcpy(field, v.data(), n * sizeof(char16_t));
    field[n] = 0;
}

template <std::size_t N>
void putNarrow(char (&field)[N], std::string_view v, std::size_t maxBytes) {
    std::size_t n = w32::text::utf8CutLength(v, maxBytes);
    std::memcpy(field, v.data(), n);
    field[n] = 0;
}

std::string_view trimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A contact without a usable fax number is skipped with 1, the same answer as an accepted one; 0
// comes from a null argument or a callback that returned 0.
int bridge(const MapiRecipientRecord* contact, void* context) {
    auto* b = static_cast<BridgeContext*>(context);
    if (!contact || !b) return 0;
    RecipientRecord record;
    if (!fillRecipient(*contact, record)) return 1;
    return b->callback(&record, b->context) ? 1 : 0;
}

}  // namespace

bool fillRecipient(const MapiRecipientRecord& contact, RecipientRecord& record) {
    // Cleared before the first check, so a refused contact leaves an empty record and absent texts
    // need no code of their own.
    std::memset(&record, 0, sizeof record);
    if (!contact.faxNumber || !*contact.faxNumber) return false;
    std::string_view number = trimBlanks(contact.faxNumber);
    putNarrow(record.faxNumber, number, kCgwNumberBytes);
    // Catches a number of blanks alone, such as "\t \t", which passes the check above but is empty
    // once trimmed.
    if (!record.faxNumber[0]) return false;
    putWide(record.firstName, contact.givenName, kCgwNameChars);
    putWide(record.company, contact.company, kCgwCompanyChars);
    putWide(record.lastName, contact.surname, kCgwNameChars);
    putWide(record.department, contact.department, kCgwNameChars);
    // A string_view must not be built from a null pointer, hence the test here and for the voice
    // number.
    if (contact.email) putNarrow(record.email, contact.email, kCgwNumberBytes);
    if (contact.voiceNumber) putNarrow(record.voiceNumber, contact.voiceNumber, kCgwNumberBytes);
    return true;
}

bool bindAddressBook(const std::string& path) {
    // The old module goes first, so a failed bind leaves nothing bound.
    unbindAddressBook();
    w32::HMODULE module = w32::LoadLibraryA(path.c_str());
    if (!module) return false;
    auto check = reinterpret_cast<BXABCheckMapi_fn>(w32::GetProcAddress(module, "BXABCheckMapi"));
    auto select = reinterpret_cast<BXABSelectRec_fn>(w32::GetProcAddress(module, "BXABSelectRec"));
    if (!check || !select) {
        w32::FreeLibrary(module);
        return false;
    }
    // The globals are set once both required functions are found; until then a failure has only
    // the local handle to release.
    g_module = module;
    g_check = check;
    g_select = select;
    g_lastError = reinterpret_cast<BXABLastError_fn>(w32::GetProcAddress(module, "BXABLastError"));
    return true;
}

bool bindAddressBookBesideModule(const void* addressInModule) {
    char path[4096];
    w32::HMODULE self = w32::moduleFromAddress(addressInModule);
    // When no path can be built, && stops before bindAddressBook and an earlier binding stays.
    return ulvhlps::hlp_files::getmodulepath("bxaddrbk.so", nullptr, path, sizeof path, self) &&
           bindAddressBook(path);
}

void unbindAddressBook() {
    if (g_module) w32::FreeLibrary(g_module);
    g_module = nullptr;
    g_check = nullptr;
    g_select = nullptr;
    g_lastError = nullptr;
}

bool addressBookBound() { return g_module && g_check && g_select; }

std::int32_t addressBookCheck() { return addressBookBound() ? g_check() : 0; }

const char* addressBookError() {
    const char* why = t_failed && g_lastError ? g_lastError() : nullptr;
    return why ? why : "";
}

std::int32_t showAddressBook(w32::HWND parent, void* context, RecipientCallback callback, std::int32_t mobile,
                             w32::UINT captionId) {
    // Reset before the early returns, so they also drop the reason of an earlier failure.
    t_failed = false;
    if (!callback) return CGW_E_NOCALLBACK;
    if (!addressBookBound()) return CGW_OK;
    char caption[1024] = {};
    if (ulvhlps::res::loadstringa(w32::GetModuleHandleA(nullptr), captionId, caption, sizeof caption) <= 0)
        std::strcpy(caption, "Select Outlook contacts...");
    BridgeContext b{callback, context};
    int r = g_select(reinterpret_cast<w32::UINT_PTR>(parent), caption, &bridge, &b, mobile);
    switch (r) {
        case BXAB_OK: return CGW_OK;
        case BXAB_E_STOPPED: return CGW_E_ABORTED;
        case BXAB_E_NOCALLBACK: return CGW_E_NOCALLBACK;
        // Only these other results let addressBookError ask the module for its reason; a stopped
        // selection does not.
        default: t_failed = true; return CGW_E_ADDRESSBOOK;
    }
}

}  // namespace cgw
