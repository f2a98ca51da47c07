// Outside input of the address book program: contact list lines (any
// bytes, as UTF-8) and phone book slots and headers written by other
// programs.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bxbook/contactlist.h"
#include "bxbook/phonebookfile.h"
#include "bxbook/storedtext.h"
#include "w32/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bxbook::PhoneBookEntry entry;
    bxbook::parseContactLine(w32::text::utf8ToUtf16(bytes), entry);
    (void)bxbook::contactLine(entry);
    char16_t wide[64];
    char narrow[64];
    for (int k = 1; k <= 8; ++k) {
        bxbook::SplitField(w32::text::utf8ToUtf16(bytes), k, wide, 63);
        bxbook::SplitFieldAnsi(w32::text::utf8ToUtf16(bytes), k, narrow, 63);
    }
    (void)bxbook::DecodeStoredText(bytes);
    std::uint8_t slot[bxbook::kSlotSize] = {};
    std::memcpy(slot, data, size < sizeof slot ? size : sizeof slot);
    bxbook::decodeSlot(slot, entry);
    std::uint8_t again[bxbook::kSlotSize];
    bxbook::encodeSlot(entry, again);
    bxbook::PhoneBookHeader header;
    std::memcpy(header.bytes, data, size < sizeof header.bytes ? size : sizeof header.bytes);
    (void)header.valid();
    return 0;
}
