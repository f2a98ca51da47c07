// Shared pieces of the contact-source tests: the vCard fixtures written by
// python3-vobject, the settings, and a capture of the module's log texts.
#pragma once

#include <string>
#include <vector>

#include "mapibook/contact.h"
#include "sandbox.h"

namespace mbtest {

// Runs make_vcards.py ("set DIR" or "bulk DIR N"); true when it succeeded.
bool makeVCards(const std::string& args);
// The fixture set in the sandbox's "contacts" folder (made once per sandbox).
std::string fixtureSet(const ulvtest::Sandbox& sandbox);
// Every fixture card of the folder, read by the vCard source.
mapibook::ContactBook loadBook(const std::string& folder);
// The index of the contact with the display name; aborts the test when none.
std::size_t indexOf(const mapibook::ContactBook& book, const std::string& displayName);

// Writes (or with an empty text deletes) a value of the settings key.
void setSetting(const char16_t* name, const std::string& value);

// Collects the module's log texts while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return lines_; }
    bool has(const std::string& line) const;
    std::size_t count(const std::string& line) const;

private:
    std::vector<std::string> lines_;
};

}  // namespace mbtest
