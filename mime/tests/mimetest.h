// Shared helpers of the MIME tests: a library context in a sandbox, file
// streams over sandbox files, and whole-stream reads.
#pragma once

#include <string>

#include "mime/mime.h"
#include "sandbox.h"

namespace mimetest {

class Lib {
public:
    Lib();
    ~Lib();
    mime::CUtils* ctx() const { return ctx_; }
    ulvtest::Sandbox& sandbox() { return sandbox_; }
    // A new heap stream over a new file holding `bytes`, at position 0.
    mime::StreamRef file(const std::string& bytes, const std::string& name = "");
    // A new empty file stream for output.
    mime::StreamRef output(const std::string& name = "");
    std::string path(const std::string& name) const { return sandbox_.path(name); }

private:
    ulvtest::Sandbox sandbox_;
    mime::CUtils* ctx_ = nullptr;
    int files_ = 0;
};

// The whole stream from its start (the position is left at the end).
std::string readAll(mime::IStream* s);
// The body of an entity, read through GetBodyStream.
std::string body(mime::CMimeEntity* e);
void setBody(mime::CMimeEntity* e, const std::string& bytes);
std::u16string u16(const std::string& utf8);
std::string u8(const std::u16string& s);

}  // namespace mimetest
