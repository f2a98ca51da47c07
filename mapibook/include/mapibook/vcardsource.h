// Contacts from a vCard file or from the .vcf / .vcard files of a folder
// (not its subfolders), read in name order. In a sticky folder others may
// write (as /tmp), a link that another user placed there is not followed
// (logged and left out), the shared writer's rule.
#pragma once

#include <cstddef>

#include "mapibook/source.h"
#include "mapibook/vcard.h"

namespace mapibook {

class VCardSource : public ContactSource {
public:
    static constexpr std::size_t kMaxFileBytes = 64u << 20;
    static constexpr std::size_t kMaxFiles = 100000;

    explicit VCardSource(std::string path) : path_(std::move(path)) {}
    std::string name() const override { return path_; }
    bool readable() const override;
    bool read(const std::string& search, ContactBook& book, std::string& error) override;

private:
    // Reads the file open as fd (closed here; -1: not opened, error says why).
    bool readFile(int fd, const std::string& file, ContactBook& book, std::string& error) const;
    std::string path_;
};

}  // namespace mapibook
