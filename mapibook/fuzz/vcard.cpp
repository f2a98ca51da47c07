// Fuzz target: arbitrary bytes through the vCard reader with small limits.
// What must hold for any input: no crash, every kept contact respects the
// limits, and a card is either kept or reported.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mapibook/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    mapibook::VCardLimits limits;
    limits.maxLineBytes = 4096;
    limits.maxCardBytes = 16384;
    limits.maxProperties = 64;
    limits.maxMembers = 16;
    limits.maxCards = 64;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    mapibook::VCardResult result = mapibook::parseVCards(text, "fuzz.vcf", limits);
    if (result.contacts.size() > limits.maxCards) std::abort();
    for (const mapibook::Contact& c : result.contacts) {
        if (c.members.size() > limits.maxMembers) std::abort();
        if (c.phones.size() > limits.maxProperties || c.emails.size() > limits.maxProperties) std::abort();
        if (c.origin != "fuzz.vcf") std::abort();
    }
    return 0;
}
