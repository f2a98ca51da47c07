// Fuzz target: a contact record as another process sends it (WM_COPYDATA
// bytes of any size), read the way the form reads it.
#include <cstdint>
#include <cstdlib>

#include "cgw/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecipientRecord r{};
    if (cgw::decodeRecipient(data, size, r)) {
        // Every field ends inside its own size.
        if (cgw::fieldText(r.firstName).size() > 63 || cgw::fieldText(r.company).size() > 255 ||
            cgw::fieldText(r.faxNumber).size() > 63 || cgw::fieldText(r.voiceNumber).size() > 63)
            std::abort();
        auto again = cgw::encodeRecipient(r);
        RecipientRecord back{};
        if (!cgw::decodeRecipient(again.data(), again.size(), back)) std::abort();
    }
    return 0;
}
