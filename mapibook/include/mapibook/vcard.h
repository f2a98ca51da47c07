// A bounded reader of vCard 2.1, 3.0 and 4.0 text: unfolding, quoted-
// printable and base64 values, charsets, N, FN, ORG with its unit, TEL with
// its types, EMAIL, UID, and groups (KIND:group with MEMBER). Other
// properties are passed over. A card that breaks the rules or the limits is
// left out and reported; the cards around it are kept. A property longer
// than the limit that the picker never shows (PHOTO, LOGO, SOUND, KEY, NOTE)
// is left out alone and reported; its card is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mapibook/contact.h"

namespace mapibook {

struct VCardLimits {
    std::size_t maxLineBytes = 4u << 20;  // one unfolded property (photos are long)
    std::size_t maxCardBytes = 8u << 20;
    std::size_t maxProperties = 5000;  // per card
    std::size_t maxMembers = 10000;    // per group
    std::size_t maxCards = 200000;     // per text
};

struct VCardProblem {
    std::size_t line = 0;  // 1-based line where the card began (or the fault stands)
    std::string message;
    bool cardKept = false;  // only one property was left out
};

struct VCardResult {
    std::vector<Contact> contacts;
    std::vector<VCardProblem> problems;
};

// Reads every card of the text; origin is stored in each contact.
VCardResult parseVCards(std::string_view text, const std::string& origin, const VCardLimits& limits = {});

}  // namespace mapibook
