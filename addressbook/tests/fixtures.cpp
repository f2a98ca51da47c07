#include "fixtures.h"

#include <cstdlib>

#include "bxbook/storedtext.h"
#include "sandbox.h"
#include "w32/text.h"

namespace bxtest {

bool makeBook(const std::string& path, const std::string& json) {
    const std::string spec = path + ".json";
    if (!ulvtest::writeFile(spec, json)) return false;
    std::string command = "/usr/bin/python3 '" ULV_SOURCE_DIR "/addressbook/tests/make_fpb.py' '" + path + "' '" +
                          spec + "'";
    return std::system(command.c_str()) == 0;
}

bxbook::PhoneBookEntry entry(const std::string& first, const std::string& last, const std::string& fax,
                             const std::string& group, const std::string& company, const std::string& email,
                             const std::string& department, const std::string& voice) {
    bxbook::PhoneBookEntry e;
    bxbook::setWide(e.firstName, u16(first));
    bxbook::setWide(e.lastName, u16(last));
    bxbook::setWide(e.group, u16(group));
    bxbook::setWide(e.company, u16(company));
    bxbook::setWide(e.department, u16(department));
    bxbook::setAnsi(e.faxNumber, fax);
    bxbook::setAnsi(e.email, email);
    bxbook::setAnsi(e.voiceNumber, voice);
    return e;
}

std::string utf8(const char16_t* wide) { return w32::text::utf16ToUtf8(w32::text::view(wide)); }
std::u16string u16(const std::string& s) { return w32::text::utf8ToUtf16(s); }

}  // namespace bxtest
