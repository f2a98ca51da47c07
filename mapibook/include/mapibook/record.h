// Fills the record handed to the callback from one contact, and owns the
// texts it points to until the next fill.
//
// Fax number: the business fax, else the primary fax (a fax number of no
// place), else the home fax; with the mobile switch on, the mobile number
// instead (a mobile number of no place first). Voice number: the first
// business number, else a preferred number of no place, else another number
// of no place; home numbers are not offered.
// E-mail: the contact's preferred address, given only when its address kind
// is SMTP or not stated.
#pragma once

#include <optional>
#include <string>

#include "bxaddrbk.h"
#include "mapibook/contact.h"

namespace mapibook {

// The choices in UTF-8, before conversion.
struct RecipientFields {
    std::optional<std::string> voice;
    std::optional<std::string> fax;
    std::optional<std::string> email;
};
RecipientFields chooseFields(const Contact& contact, bool mobile);

class RecordFiller {
public:
    // Clears the record and fills it from the contact.
    const MapiRecipientRecord& fill(const Contact& contact, bool mobile);
    const MapiRecipientRecord& record() const { return record_; }

private:
    MapiRecipientRecord record_{};
    std::u16string given_, surname_, company_, department_;
    std::string voice_, fax_, email_;
};

}  // namespace mapibook
