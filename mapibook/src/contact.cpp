/*
 * Keeps contacts in the order they were added and finds the position of one by its UID or e-mail
 * address. Adding records the position under lower-cased keys and resolving lowers the reference
 * the same way, so letter case makes no difference.
 */
#include "mapibook/contact.h"

#include "ascii.h"

namespace mapibook {
namespace {

// The prefix must be given in lower case, since only s is lowered.
bool startsNoCase(const std::string& s, const char* prefix) {
    std::string p(prefix);
    return s.size() >= p.size() && asciiLower(s.substr(0, p.size())) == p;
}

std::string uidKey(const std::string& uid) {
    std::string key = asciiLower(uid);
    // The prefix is 9 characters long: "urn:uuid:AB-1" and "ab-1" give the same key.
    if (startsNoCase(key, "urn:uuid:")) key.erase(0, 9);
    return key;
}

}  // namespace

void ContactBook::add(Contact contact) {
    // Taken before the push_back below, so it is the position the contact is about to get.
    std::size_t index = contacts_.size();
    if (!contact.uid.empty()) byUid_.emplace(uidKey(contact.uid), index);
    for (const Email& e : contact.emails)
        if (!e.address.empty()) byEmail_.emplace(asciiLower(e.address), index);
    contacts_.push_back(std::move(contact));
}

void ContactBook::append(ContactBook&& other) {
    // The positions in the other book's maps count from its own start, so add() has to index each
    // contact anew.
    for (Contact& c : other.contacts_) add(std::move(c));
    other = ContactBook();
}

std::optional<std::size_t> ContactBook::resolve(const std::string& reference) const {
    if (startsNoCase(reference, "mailto:")) {
        auto it = byEmail_.find(asciiLower(reference.substr(7)));
        if (it != byEmail_.end()) return it->second;
        return std::nullopt;
    }
    auto it = byUid_.find(uidKey(reference));
    if (it != byUid_.end()) return it->second;
    return std::nullopt;
}

}  // namespace mapibook
