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
#include "mapibook/source.h"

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
// the search did not return): Found, None when no source holds it (the
// reference is skipped), Failed with the reason when it could not be asked.
using MemberLookup =
    std::function<ContactSource::Lookup(const std::string& reference, Contact& member, std::string& error)>;

// The picker, then the walk; one of the BXAB_ results.
int selectRecipients(PickerModel& model, Picker& picker, const std::string& caption, MapiRecipientCallback callback,
                     void* context, bool mobile, const MemberLookup& lookup = {}, std::string* unread = nullptr);

// The walk of chosen entries of the book (also used without a picker). A
// member whose lookup failed is not skipped as one that names no contact:
// the others are delivered, the members that could not be read are told in
// `unread` (one line each: the reference and the reason) and the result is
// BXAB_E_FAILED. Once a lookup has failed, the later members that need one
// are not asked for (the source could not answer) and are told with the same
// reason.
int deliverChosen(const ContactBook& book, const std::vector<std::size_t>& chosen, MapiRecipientCallback callback,
                  void* context, bool mobile, const MemberLookup& lookup = {}, std::string* unread = nullptr);

}  // namespace mapibook
