// Test helper: the address book program as the form starts it. Started as
//   bxbook -parenthwnd:<window id>
// it reads "<first>;<last>;<fax>" lines from bxbook-contacts.txt beside
// itself and sends each as one WM_COPYDATA contact record to the window, in
// file order, waiting for each answer, as the address book program does
// after its sheet closes. Exit 0 when every send was answered.
#include <fstream>
#include <string>

#include "cgw/records.h"
#include "w32/folders.h"
#include "w32/text.h"
#include "w32/window.h"

int main(int argc, char** argv) {
    long window = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("-parenthwnd:", 0) == 0) window = std::strtol(a.c_str() + 12, nullptr, 10);
    }
    if (window <= 0) return 2;
    std::ifstream in(w32::folders::programFolder() + "/bxbook-contacts.txt");
    std::string line;
    int failed = 0;
    while (std::getline(in, line)) {
        const auto a = line.find(';'), b = line.find(';', a == std::string::npos ? a : a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        RecipientRecord r{};
        cgw::setField(r.firstName, w32::text::utf8ToUtf16(line.substr(0, a)));
        cgw::setField(r.lastName, w32::text::utf8ToUtf16(line.substr(a + 1, b - a - 1)));
        cgw::setField(r.faxNumber, line.substr(b + 1));
        auto bytes = cgw::encodeRecipient(r);
        w32::COPYDATASTRUCT cds{};
        cds.dwData = 0x10246901;
        cds.cbData = static_cast<w32::DWORD>(bytes.size());
        cds.lpData = bytes.data();
        w32::DWORD_PTR result = 0;
        if (!w32::SendMessageTimeoutW(w32::hwndFromId(window), w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&cds),
                                      0, 10000, &result))
            ++failed;
    }
    return failed ? 1 : 0;
}
