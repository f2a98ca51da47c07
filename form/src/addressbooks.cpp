/*
 * Brings contacts from outside into the form's recipient lists and starts the personal address
 * book program. Contacts arrive by two paths: through a callback that OnAdrAddbook hands to the
 * gateway's own address book, and as a fixed-size record that another process sends to OnCopyData.
 * Both paths turn the record into a CRecipData, refuse a contact that is already listed with a
 * box, and add the rest to the list that `target` selects at that moment.
 */
#include "bxform/addressbooks.h"

#include "bxform/resultcodes.h"

#include "cgw/records.h"
#include "ulvhlps/filehelpers.h"
#include "w32/folders.h"
#include "w32/format.h"
#include "w32/process.h"
#include "w32/text.h"

namespace bxform {
namespace {

constexpr const char16_t* kAddressBookProgram = u"bxbook";

// A wide field as well-formed UTF-16: a lone surrogate becomes U+FFFD.
std::u16string wellFormed(const std::u16string& s) { return w32::text::utf8ToUtf16(w32::text::utf16ToUtf8(s)); }

// True when the bytes are text in the ANSI code page (an empty field is).
bool isAnsiText(const std::string& bytes) {
    // Answered here because MultiByteToWideChar gives 0 for zero bytes, which the test below would
    // take for invalid text.
    if (bytes.empty()) return true;
    const w32::UINT codePage = w32::text::ansiCodePage();
    if (codePage == w32::CP_UTF8) return w32::text::isValidUtf8(bytes);
    // Without an output buffer the call only counts characters; with MB_ERR_INVALID_CHARS one bad
    // sequence makes it return 0.
    return w32::MultiByteToWideChar(codePage, w32::MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// The 8-bit fields of a record that came from another process are text.
bool recordFieldsAreText(const RecipientRecord& r) {
    // The wide name fields are not tested: wellFormed repairs those during the conversion.
    return isAnsiText(cgw::fieldText(r.faxNumber)) && isAnsiText(cgw::fieldText(r.email)) &&
           isAnsiText(cgw::fieldText(r.voiceNumber));
}

}  // namespace

// The names are UTF-16 in the record and only need repair, while numbers and email are bytes in
// the ANSI code page. The conversion reports no bad bytes, so a caller that must refuse them
// checks the record itself, as OnCopyData does.
CRecipData recipientFromRecord(const RecipientRecord& r) {
    CRecipData d;
    d.firstName = wellFormed(cgw::fieldText(r.firstName));
    d.lastName = wellFormed(cgw::fieldText(r.lastName));
    d.company = wellFormed(cgw::fieldText(r.company));
    d.department = wellFormed(cgw::fieldText(r.department));
    d.faxNumber = w32::text::toWide(cgw::fieldText(r.faxNumber), w32::CP_ACP);
    d.email = w32::text::toWide(cgw::fieldText(r.email), w32::CP_ACP);
    d.voiceNumber = w32::text::toWide(cgw::fieldText(r.voiceNumber), w32::CP_ACP);
    return d;
}

// Does nothing without a loaded gateway. The flag is only ever lowered here, when something
// throws; an error code from the gateway shows a box and leaves the flag alone.
void CAddressBookHandover::OnAdrAddbook(GatewayBinder& gateway, int& addressBookUsable) {
    shared_.LogInfo(">> OnAdrAddbook() - Entered");
    if (!gateway.loaded()) return;
    try {
        // Starts at 0 so that a gateway that does not touch it causes no notice; the notice is
        // shown after the address book call has returned.
        std::int32_t notice = 0;
        gateway.cgwInitAddressBook(&notice, sms_ ? 1 : 0);
        const std::int32_t result = gateway.cgwAddressBook(window_, this, &CAddressBookHandover::AddressBookCallback);
        // A failed address book must not look like one where nothing was chosen.
        if (result != CGW_OK && result != CGW_E_ABORTED) {
            // With false for the SMTP argument, code 4 gives text 4008 here, even when an SMTP
            // gateway is bound. The gateway's own explanation is appended for CGW_E_ADDRESSBOOK
            // only.
            std::u16string message = shared_.resources().text(logonErrorTextId(result, false));
            const std::string why = result == CGW_E_ADDRESSBOOK ? gateway.addressBookError() : std::string();
            if (!why.empty()) message += u"\n\n" + w32::text::utf8ToUtf16(why);
            shared_.MessageBoxText(message, 0, MB_ICONWARNING, 0, window_, nullptr);
        }
        if (notice) {
            const CFormResources& res = shared_.resources();
            std::u16string word = res.text(sms_ ? ids::kWordSmsNumber : ids::kWordFax);
            shared_.MessageBoxText(res.format(ids::kAddressBookNotice, word.c_str()), 0, MB_OK, 0, nullptr, nullptr);
        }
    } catch (...) {
        // Also reached when the callback or one of the boxes throws. The exception ends here, and
        // the closing log line is still written.
        addressBookUsable = 0;
    }
    shared_.LogInfo("<< OnAdrAddbook() - Finished: Success");
}

// The context is the `this` that OnAdrAddbook passed. The answer is 1 in every case, so the
// gateway is not told that a contact was refused.
std::int32_t CAddressBookHandover::AddressBookCallback(const RecipientRecord* record, void* context) {
    if (!context || !record) return 1;
    static_cast<CAddressBookHandover*>(context)->addFromGateway(*record);
    return 1;
}

void CAddressBookHandover::addFromGateway(const RecipientRecord& record) {
    CRecipData r = recipientFromRecord(record);
    const CFormResources& res = shared_.resources();
    std::u16string who = displayName(r.firstName, r.lastName, r.faxNumber);
    // The duplicate test comes first: a listed contact with an invalid number is reported as
    // listed, not as invalid.
    if (lists_.CheckRecipExists(r.firstName, r.lastName, r.faxNumber)) {
        shared_.MessageBoxText(res.format(ids::kContactListed, who.c_str()), 0, MB_ICONWARNING, 0, window_, nullptr);
        return;
    }
    if (!CRecipientLists::CheckFaxNumValidity(r.faxNumber)) {
        std::u16string word = res.text(sms_ ? ids::kWordSmsNumber : ids::kWordFax);
        shared_.MessageBoxText(res.format(ids::kContactInvalid, word.c_str(), who.c_str()), 0, MB_ICONWARNING, 0,
                               window_, nullptr);
        return;
    }
    lists_.add(target, r);
}

bool CAddressBookHandover::personalAddressBookAvailable() const {
    // An empty programFolder_ stands for the running program's folder; OnAdrPeraddbook uses the
    // same rule, so both look at the same file.
    std::string folder = programFolder_.empty() ? w32::folders::programFolder() : programFolder_;
    std::u16string path = w32::text::utf8ToUtf16(folder) + u"/" + kAddressBookProgram;
    return ulvhlps::hlp_files::doesfileexistw(path.c_str()) == 1;
}

int CAddressBookHandover::OnAdrPeraddbook() {
    shared_.LogInfo(">> OnAdrPeraddbook() - Entered");
    std::string folder = programFolder_.empty() ? w32::folders::programFolder() : programFolder_;
    std::u16string dir = w32::text::utf8ToUtf16(folder);
    std::u16string program = dir + u"/" + kAddressBookProgram;
    // The window goes over as a decimal number after a leading space: a window with id 42 gives "
    // -parenthwnd:42".
    std::u16string parameters = w32::fmt::format(u" -parenthwnd:%d", static_cast<int>(w32::idFromHwnd(window_)));
    w32::HINSTANCE started = w32::ShellExecuteW(window_, nullptr, program.c_str(), parameters.c_str(), dir.c_str(), 1);
    shared_.LogInfo("<< OnAdrPeraddbook() - Finished: Success");
    // ShellExecuteW returns a number in the guise of a handle, and only values above 32 mean
    // success: 33 gives 1, 2 gives 0.
    return reinterpret_cast<w32::INT_PTR>(started) > 32 ? 1 : 0;
}

CAddressBookHandover::CopyDataResult CAddressBookHandover::OnCopyData(const w32::COPYDATASTRUCT* data) {
    shared_.LogInfo(">> OnCopyData() - Entered");
    CopyDataResult result = CopyDataResult::Ignored;
    // The size must match exactly before the bytes are decoded. A recipient message of another
    // size, or one that cannot be decoded, stays Ignored and shows no box.
    if (data && data->dwData == kCopyDataRecipient && data->cbData == kCgwRecipientRecordSize) {
        RecipientRecord record{};
        if (cgw::decodeRecipient(data->lpData, data->cbData, record)) {
            CRecipData r = recipientFromRecord(record);
            // Tested on the raw record and before the duplicate check, since `r` already holds the
            // converted text, in which bad bytes can no longer be told apart.
            if (!recordFieldsAreText(record)) {
                // Bytes that are no text in the code page would reach the
                // gateway as replacement characters: refused as an invalid number.
                const CFormResources& res = shared_.resources();
                std::u16string who = displayName(r.firstName, r.lastName, r.faxNumber);
                std::u16string word = res.text(sms_ ? ids::kWordSmsNumber : ids::kWordFax);
                shared_.MessageBoxText(res.format(ids::kContactInvalid, word.c_str(), who.c_str()), 0,
                                       MB_ICONWARNING, 0, window_, window_);
                result = CopyDataResult::NotAdded;
            } else if (lists_.CheckRecipExists(r.firstName, r.lastName, r.faxNumber)) {
                std::u16string who = displayName(r.firstName, r.lastName, r.faxNumber);
                shared_.MessageBoxText(shared_.resources().format(ids::kContactListed, who.c_str()), 0,
                                       MB_ICONWARNING, 0, window_, window_);
                result = CopyDataResult::Duplicate;
            } else {
                // Unlike the callback path, the outcome of the add is passed on to the caller.
                result = lists_.add(target, r) ? CopyDataResult::Added : CopyDataResult::NotAdded;
            }
        }
    } else if (data && data->dwData == kCopyDataClose) {
        // A close request carries no data that matters: neither its size nor its pointer is looked
        // at.
        result = CopyDataResult::Close;
    }
    shared_.LogInfo("<< OnCopyData() - Finished: Success");
    return result;
}

}  // namespace bxform
