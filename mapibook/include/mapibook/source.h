// A contact source: where the persons and groups of the picker come from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mapibook/contact.h"
#include "mapibook/settings.h"

namespace mapibook {

class ContactSource {
public:
    virtual ~ContactSource() = default;
    // A short name for the log.
    virtual std::string name() const = 0;
    // Whether the source can be read, decided without network I/O.
    virtual bool readable() const = 0;
    // True when the source itself searches (a directory); the others give
    // everything and the picker filters.
    virtual bool searches() const { return false; }
    // Adds the contacts that match the search text (everything when empty,
    // or when the source does not search) to the book; false with a reason
    // when the source cannot be read. Unreadable single cards are skipped and
    // logged, never fatal.
    virtual bool read(const std::string& search, ContactBook& book, std::string& error) = 0;
    // The entry a group member reference names when the last read did not
    // return it (a directory searched for a text): Found, None when the
    // source holds no such entry, Failed with a reason when it could not be
    // asked.
    enum class Lookup { Found, None, Failed };
    virtual Lookup lookup(const std::string& /*reference*/, Contact& /*member*/, std::string& /*error*/) {
        return Lookup::None;
    }
    // Called from another thread while read or lookup runs, when the user
    // gives up: the request should end as soon as it can, failing.
    virtual void stop() {}
};

// The sources the settings name, vCard first.
std::vector<std::unique_ptr<ContactSource>> configuredSources(const SourceSettings& settings);

}  // namespace mapibook
