// The message's two recipient lists, To and Cc, as data: what the recipient
// boxes show, what the address books add to and what a send walks. The
// number field is the fax number, a mobile number in SMS mode.
#pragma once

#include <string>
#include <vector>

namespace bxform {

struct CRecipData {
    std::u16string firstName;
    std::u16string lastName;
    std::u16string company;
    std::u16string department;
    std::u16string email;
    std::u16string faxNumber;
    std::u16string voiceNumber;
};

enum class TargetList { To = 0, Cc = 1 };

class CRecipientLists {
public:
    std::vector<CRecipData> to;
    std::vector<CRecipData> cc;

    // A number is valid when it holds at least one digit 0 to 9.
    static int CheckFaxNumValidity(const std::u16string& number);
    // The first recipient of To, then Cc, with exactly these names and number.
    const CRecipData* CheckRecipExists(const std::u16string& firstName, const std::u16string& lastName,
                                       const std::u16string& faxNumber) const;
    // Appends to the list; false for an empty number.
    bool SaveRecipient(const CRecipData& recipient) { return save(to, recipient); }
    bool SaveCCRecipient(const CRecipData& recipient) { return save(cc, recipient); }
    bool add(TargetList list, const CRecipData& recipient) {
        return list == TargetList::Cc ? SaveCCRecipient(recipient) : SaveRecipient(recipient);
    }
    bool empty() const { return to.empty() && cc.empty(); }
    std::vector<CRecipData>& list(TargetList which) { return which == TargetList::Cc ? cc : to; }

    // Removes recipient `index` of the list. The item to select afterwards:
    // the one that takes its place, the new last when it was the last, -1
    // when the list is now empty; kNotListed when there was no such index.
    static constexpr int kNotListed = -2;
    int DelRecipient(TargetList which, int index);

private:
    static bool save(std::vector<CRecipData>& list, const CRecipData& recipient);
};

// A contact's name in the form's messages: 'First Last' when both are set,
// else 'First', else 'Last', else 'number'.
std::u16string displayName(const std::u16string& firstName, const std::u16string& lastName,
                           const std::u16string& faxNumber);

// The message being composed, as the window layer hands it to a send: its
// recipient lists, subject and body text (CR LF line ends), and the
// "[::pr]" marker of the subject.
struct ComposedMessage {
    CRecipientLists recipients;
    std::u16string subject;
    std::u16string body;
    bool privateMarker = false;
};

}  // namespace bxform
