// The contacts of every source in one form: persons and groups, and the
// book that holds them and resolves group members.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapibook {

// A telephone number and the types it was stored with.
struct Phone {
    enum Kind { Voice, Fax, Mobile, Pager, OtherKind };
    enum Place { NoPlace, Work, Home };
    std::string number;  // UTF-8
    Kind kind = Voice;
    Place place = NoPlace;
    int pref = 101;  // 1 (most preferred) to 100; 101 when not stated
};

struct Email {
    std::string address;  // UTF-8
    std::string type;     // "SMTP" for an Internet address, another kind's name, or empty when not stated
    int pref = 101;
};

// One person or group. Texts are UTF-8.
struct Contact {
    enum Kind { Person, Group };
    Kind kind = Person;
    std::string uid;          // the identifier group members refer to (vCard UID, LDAP DN)
    std::string displayName;  // FN / cn
    std::string givenName;
    std::string surname;
    std::string company;
    std::string department;
    std::vector<Phone> phones;
    std::vector<Email> emails;
    std::vector<std::string> members;  // groups: member references (urn:uuid:, mailto:, DN)
    std::string origin;                // file or directory the contact came from, for the log
};

// Everything read from the configured sources.
class ContactBook {
public:
    void add(Contact contact);
    void append(ContactBook&& other);
    const std::vector<Contact>& contacts() const { return contacts_; }
    std::size_t size() const { return contacts_.size(); }
    const Contact& at(std::size_t index) const { return contacts_.at(index); }

    // The contact a group member reference names: by identifier (with or
    // without "urn:uuid:", ignoring case), by "mailto:" address, or none.
    std::optional<std::size_t> resolve(const std::string& reference) const;

private:
    std::vector<Contact> contacts_;
    std::unordered_map<std::string, std::size_t> byUid_;    // lower-case, without urn:uuid:
    std::unordered_map<std::string, std::size_t> byEmail_;  // lower-case
};

}  // namespace mapibook
