/*
 * Looks up, checks, adds and removes the recipients in the To and Cc lists, and builds the quoted
 * name shown for a recipient. Duplicates are not refused by save itself; CheckRecipExists lets the
 * caller find them first.
 */
#include "bxform/recipients.h"

namespace bxform {

int CRecipientLists::CheckFaxNumValidity(const std::u16string& number) {
    // One ASCII digit anywhere is enough: "+49 (30)" passes, "ext" does not.
    for (char16_t c : number)
        if (c >= u'0' && c <= u'9') return 1;
    return 0;
}

const CRecipData* CRecipientLists::CheckRecipExists(const std::u16string& firstName, const std::u16string& lastName,
                                                    const std::u16string& faxNumber) const {
    // Both lists are searched, with exact case; the returned pointer holds only until that list
    // changes.
    for (const auto* list : {&to, &cc})
        for (const auto& r : *list)
            if (r.firstName == firstName && r.lastName == lastName && r.faxNumber == faxNumber) return &r;
    return nullptr;
}

bool CRecipientLists::save(std::vector<CRecipData>& list, const CRecipData& recipient) {
    if (recipient.faxNumber.empty()) return false;
    list.push_back(recipient);
    return true;
}

int CRecipientLists::DelRecipient(TargetList which, int index) {
    auto& l = list(which);
    if (index < 0 || index >= static_cast<int>(l.size())) return kNotListed;
    l.erase(l.begin() + index);
    if (l.empty()) return -1;
    // Returns the entry to select next. Of three entries, deleting index 0 gives 0, deleting index
    // 2 gives 1.
    return index < static_cast<int>(l.size()) ? index : index - 1;
}

std::u16string displayName(const std::u16string& firstName, const std::u16string& lastName,
                           const std::u16string& faxNumber) {
    if (!firstName.empty() && !lastName.empty()) return u"'" + firstName + u" " + lastName + u"'";
    if (!firstName.empty()) return u"'" + firstName + u"'";
    if (!lastName.empty()) return u"'" + lastName + u"'";
    return u"'" + faxNumber + u"'";
}

}  // namespace bxform
