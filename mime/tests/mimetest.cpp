/*
 * Gives the MIME tests a library context in a sandbox, streams over files and memory, and short
 * ways to read or write whole bodies. Lib makes the folder and the context, and its file method
 * fills a stream that output has opened. readAll turns a stream back into a string, and body
 * builds on it. Setup failures show up as gtest failures, not as exceptions.
 */
#include "mimetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "w32/file.h"
#include "w32/text.h"

namespace mimetest {

Lib::Lib() {
    std::string tmp = sandbox_.path("tmp");
    w32::CreateDirectoryA(tmp.c_str(), nullptr);
    EXPECT_EQ(mime::MimeLibCreateA(tmp.c_str(), &ctx_), w32::S_OK);
}

Lib::~Lib() { mime::MimeLibRelease(ctx_); }

mime::StreamRef Lib::output(const std::string& name) {
    // Unnamed files are numbered out1, out2 and so on, so that one does not overwrite another.
    std::string p = sandbox_.path(name.empty() ? "out" + std::to_string(++files_) : name);
    mime::CStreamOnFile* s = nullptr;
    mime::CreateStreamOnFile(&s);
    std::u16string wp = w32::text::utf8ToUtf16(p);
    EXPECT_EQ(s->Open(wp.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE, w32::FILE_SHARE_READ, w32::CREATE_ALWAYS,
                      w32::FILE_ATTRIBUTE_NORMAL),
              w32::S_OK);
    return mime::StreamRef::adopt(s);
}

mime::StreamRef Lib::file(const std::string& bytes, const std::string& name) {
    mime::StreamRef s = output(name);
    w32::ULONG n = 0;
    if (!bytes.empty()) {
        EXPECT_EQ(s->Write(bytes.data(), static_cast<w32::ULONG>(bytes.size()), &n), w32::S_OK);
    }
    // The write left the position at the end; callers expect to read from the first byte.
    s->Seek(0, mime::STREAM_SEEK_SET, nullptr);
    return s;
}

w32::HRESULT MemoryStream::Read(void* buffer, w32::ULONG size, w32::ULONG* read) {
    // Seek may leave pos beyond the data; the test keeps the unsigned difference from wrapping
    // round.
    std::size_t n = pos >= data.size() ? 0 : std::min<std::size_t>(size, data.size() - pos);
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    if (read) *read = static_cast<w32::ULONG>(n);
    return w32::S_OK;
}

w32::HRESULT MemoryStream::Write(const void* buffer, w32::ULONG size, w32::ULONG* written) {
    if (failWrites != w32::S_OK) return failWrites;
    // A write told to fail returns before this, so the list holds only sizes that were stored.
    writes.push_back(size);
    // A write past the end fills the gap with zeros: 2 bytes at position 5 of an empty stream give
    // a size of 7.
    if (data.size() < pos + size) data.resize(pos + size);
    std::memcpy(data.data() + pos, buffer, size);
    pos += size;
    if (written) *written = size;
    return w32::S_OK;
}

w32::HRESULT MemoryStream::Seek(std::int64_t move, w32::DWORD origin, std::uint64_t* newPosition) {
    if (failSeeks != w32::S_OK) return failSeeks;
    std::int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<std::int64_t>(pos) : static_cast<std::int64_t>(data.size());
    // Checked before pos changes, so a refused seek leaves the position alone.
    if (origin > 2 || base + move < 0) return w32::E_INVALIDARG;
    pos = static_cast<std::uint64_t>(base + move);
    if (newPosition) *newPosition = pos;
    return w32::S_OK;
}

std::string readAll(mime::IStream* s) {
    std::string out;
    s->Seek(0, mime::STREAM_SEEK_SET, nullptr);
    char buf[65536];
    for (;;) {
        w32::ULONG n = 0;
        // A failed read ends the loop like the end of the data, and the bytes read so far are
        // returned.
        if (w32::FAILED(s->Read(buf, sizeof buf, &n)) || n == 0) break;
        out.append(buf, n);
    }
    return out;
}

std::string body(mime::CMimeEntity* e) {
    mime::IStream* s = nullptr;
    if (e->GetBodyStream(&s) != w32::S_OK) return "<no body>";
    // r releases the stream on return; s is usable while r lives.
    mime::StreamRef r = mime::StreamRef::adopt(s);
    return readAll(s);
}

void setBody(mime::CMimeEntity* e, const std::string& bytes) {
    mime::IStream* s = nullptr;
    // ASSERT_EQ leaves the function with a plain return, so it needs one that returns void, unlike
    // body.
    ASSERT_EQ(e->GetBodyStream(&s), w32::S_OK);
    mime::StreamRef r = mime::StreamRef::adopt(s);
    w32::ULONG n = 0;
    if (!bytes.empty()) {
        ASSERT_EQ(s->Write(bytes.data(), static_cast<w32::ULONG>(bytes.size()), &n), w32::S_OK);
    }
}

std::u16string u16(const std::string& utf8) { return w32::text::utf8ToUtf16(utf8); }
std::string u8(const std::u16string& s) { return w32::text::utf16ToUtf8(s); }

}  // namespace mimetest
