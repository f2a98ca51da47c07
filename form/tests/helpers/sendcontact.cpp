// Test helper: the address book program's side of a contact hand-over.
//   bxform_sendcontact <window id> <first> <last> <fax> [<bytes> [<dwData>]]
// sends one WM_COPYDATA with a recipient record (by default all 1,092 bytes
// and dwData 0x10246901) to the window and exits 0 when the send was
// answered. "\xHH" in the fax number is that byte (invalid text too);
// "\uXXXX" in a name is that UTF-16 unit (a lone surrogate too); a first
// name "*FF" sends a record of bytes 0xFF only.
#include <cstdlib>
#include <string>
#include <vector>

#include "cgw/records.h"
#include "w32/text.h"
#include "w32/window.h"

namespace {

std::u16string wide(const std::string& arg) {
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t at; (at = arg.find("\\u", from)) != std::string::npos && at + 6 <= arg.size(); from = at + 6) {
        out += w32::text::utf8ToUtf16(arg.substr(from, at - from));
        out += static_cast<char16_t>(std::strtoul(arg.substr(at + 2, 4).c_str(), nullptr, 16));
    }
    return out + w32::text::utf8ToUtf16(arg.substr(from));
}

std::string bytes(const std::string& arg) {
    std::string out;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (arg.compare(i, 2, "\\x") == 0 && i + 4 <= arg.size()) {
            out += static_cast<char>(std::strtoul(arg.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += arg[i];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    RecipientRecord r{};
    cgw::setField(r.firstName, wide(argv[2]));
    cgw::setField(r.lastName, wide(argv[3]));
    cgw::setField(r.faxNumber, bytes(argv[4]));
    cgw::setField(r.company, std::u16string(u"Acme"));
    cgw::setField(r.email, std::string("c@example.com"));
    auto bytes = cgw::encodeRecipient(r);
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    if (std::string(argv[2]) == "*FF") data.assign(data.size(), 0xFF);
    if (argc > 5) data.resize(std::strtoul(argv[5], nullptr, 10));
    w32::COPYDATASTRUCT cds{};
    cds.dwData = argc > 6 ? std::strtoul(argv[6], nullptr, 0) : 0x10246901;
    cds.cbData = static_cast<w32::DWORD>(data.size());
    cds.lpData = data.data();
    w32::DWORD_PTR result = 0;
    w32::HWND target = w32::hwndFromId(std::atoi(argv[1]));
    return w32::SendMessageTimeoutW(target, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&cds), 0, 10000,
                                    &result)
               ? 0
               : 1;
}
