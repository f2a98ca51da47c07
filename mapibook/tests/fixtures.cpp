/*
 * Prepares what the contact tests share: a folder of vCards written by a Python script and read
 * back into a book, registry settings, and a record of log lines. Trouble while reading, searching
 * or writing settings is reported as a gtest failure from inside the helper.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "mapibook/log.h"
#include "mapibook/settings.h"
#include "mapibook/vcardsource.h"
#include "ulvhlps/registry.h"
#include "w32/text.h"

namespace mbtest {

bool makeVCards(const std::string& args) {
    std::string command = "/usr/bin/python3 '" ULV_SOURCE_DIR "/mapibook/tests/make_vcards.py' " + args;
    return std::system(command.c_str()) == 0;
}

std::string fixtureSet(const ulvtest::Sandbox& sandbox) {
    std::string dir = sandbox.path("contacts");
    // A non-empty alice.vcf marks the set as made, so later calls in the same sandbox skip the
    // script.
    if (ulvtest::readFile(dir + "/alice.vcf").empty()) {
        EXPECT_TRUE(makeVCards("set '" + dir + "'"));
    }
    return dir;
}

mapibook::ContactBook loadBook(const std::string& folder) {
    mapibook::VCardSource source(folder);
    mapibook::ContactBook book;
    std::string error;
    EXPECT_TRUE(source.read("", book, error)) << error;
    return book;
}

// Among duplicate names the first match wins. A missing name records a non-fatal failure and
// yields size(), which is no valid index.
std::size_t indexOf(const mapibook::ContactBook& book, const std::string& displayName) {
    for (std::size_t i = 0; i < book.size(); ++i)
        if (book.at(i).displayName == displayName) return i;
    ADD_FAILURE() << "no contact " << displayName;
    return book.size();
}

void setSetting(const char16_t* name, const std::string& value) {
    ulvhlps::registry_c key(ulvhlps::registry_c::currentuser);
    // A failed ASSERT_TRUE returns from this function only; the calling test runs on.
    ASSERT_TRUE(key.open(mapibook::kSettingsKey, ulvhlps::registry_c::writeaccess));
    if (value.empty()) key.deletevalue(name);
    else ASSERT_TRUE(key.setstring(name, w32::text::utf8ToUtf16(value).c_str(), 0));
}

LogCapture::LogCapture() {
    mapibook::setLogSink([this](const std::string& line) { lines_.push_back(line); });
}

// Sets an empty sink, not the one before, so captures must not overlap.
LogCapture::~LogCapture() { mapibook::setLogSink({}); }

bool LogCapture::has(const std::string& line) const { return count(line) > 0; }

std::size_t LogCapture::count(const std::string& line) const {
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace mbtest
