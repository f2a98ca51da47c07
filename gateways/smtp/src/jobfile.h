// The XML job file (.bxd): the fax options and recipients of one job for the
// fax server, which reads it from the mail. Written in the user's private
// temporary folder under a new name ("%08lX.bxd", created exclusively), as
// UTF-8 with a byte-order mark and CR LF line ends; every value inside a
// CDATA section. The object keeps the file open (shared for reading) until
// it goes, so that a later send can tell it from the leftover of a send
// that was killed (see leftovers.h); the file goes with the object or with
// remove().
#pragma once

#include <string>

#include "cgw/clientgateway.h"

namespace bxsmtpgw {

class bxdxml {
public:
    bxdxml() = default;
    ~bxdxml();  // deletes the file when it was created
    void remove();  // closes and deletes the file now
    bxdxml(const bxdxml&) = delete;
    bxdxml& operator=(const bxdxml&) = delete;

    // Writes the file for the job: 0, or CGW_E_CREATEATTACH (9) when the
    // file cannot be created or any write fails.
    int createbxdataxml(const SendMessageExRecord& job);
    // Writes into the given folder instead of the private temporary folder.
    int createbxdataxml(const SendMessageExRecord& job, const std::string& folder);

    const std::string& path() const { return path_; }   // empty before a file was created
    std::string fileName() const;                         // the name part of path()

private:
    std::string path_;
    void* handle_ = nullptr;  // the open file (w32::HANDLE), or null
};

// A value as it goes inside a CDATA section: characters XML forbids are
// dropped (controls other than tab, LF and CR; U+FFFE, U+FFFF; unpaired
// surrogates) and every "]]>" is split across two sections, so a value can
// never end the section or add elements.
std::u16string cdataText(std::u16string_view value);

}  // namespace bxsmtpgw
