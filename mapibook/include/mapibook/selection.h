// The selection behind BXABSelectRec: show the picker, then hand every
// chosen person, and every member of every chosen group, to the callback.
//
// Groups nested in a chosen group are expanded ten levels deep; deeper ones
// are passed over. Each group is walked once per selection, so groups that
// contain themselves or each other cost no more than their members.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bxaddrbk.h"
#include "mapibook/contact.h"

namespace mapibook {

class PickerModel;
class Waiting;

// Shows the contacts and lets the user choose.
class Picker {
public:
    enum Result { Chosen, Cancelled, Failed };
    virtual ~Picker() = default;
    // chosen: indices into model.book(), in the order shown.
    virtual Result pick(const std::string& caption, PickerModel& model, std::vector<std::size_t>& chosen) = 0;
    // What the user sees while a source is read (before and while the picker
    // is shown); null: the input waits meanwhile.
    virtual Waiting* waiting() { return nullptr; }
};

inline constexpr int kMaxListDepth = 10;

// Finds a group member that the book does not hold (a directory entry that
// the search did not return); false when there is none.
using MemberLookup = std::function<bool(const std::string& reference, Contact& member)>;

// The picker, then the walk; one of the BXAB_ results.
int selectRecipients(PickerModel& model, Picker& picker, const std::string& caption, MapiRecipientCallback callback,
                     void* context, bool mobile, const MemberLookup& lookup = {});

// The walk of chosen entries of the book (also used without a picker).
int deliverChosen(const ContactBook& book, const std::vector<std::size_t>& chosen, MapiRecipientCallback callback,
                  void* context, bool mobile, const MemberLookup& lookup = {});

}  // namespace mapibook
