// The file stream: interfaces it answers, seeking and sizing, stat, the
// 64-KB block copy, the end of the file and errors as HRESULTs.
#include <gtest/gtest.h>

#include "mimetest.h"
#include "w32/file.h"
#include "w32/text.h"

using namespace mime;
using mimetest::Lib;
using mimetest::MemoryStream;

namespace {

// Drives the file-backed stream through its COM-style calls and checks the HRESULT, the count or
// position handed back and the number of references. Each test builds its own Lib and works on a
// file of known content, so the expected values can be worked out by hand. MemoryStream is the
// target of the copies and records the size of its writes, which makes block boundaries visible as
// well as content.
TEST(MimeStreamOnFile, QueryInterfaceAnswersOnlyUnknownAndStream) {
    Lib lib;
    StreamRef s = lib.file("x");
    struct Case {
        const IID* iid;
        HRESULT hr;
    } cases[] = {{&IID_IUnknown, w32::S_OK}, {&IID_IStream, w32::S_OK}, {&IID_ISequentialStream, w32::E_NOINTERFACE}};
    for (const Case& c : cases) {
        // The non-null start value shows that a refused query sets the pointer to null instead of
        // leaving it alone.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(s->QueryInterface(*c.iid, &out), c.hr);
        if (c.hr == w32::S_OK) {
            EXPECT_EQ(out, static_cast<IStream*>(s.get()));
            // A granted query adds one reference; a result of 1 means only the one held by s is
            // left.
            EXPECT_EQ(s->Release(), 1u);
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(s->QueryInterface(IID_IStream, nullptr), w32::E_POINTER);
}

TEST(MimeStreamOnFile, SeekOriginsAndSetSizeKeepsOrClampsPosition) {
    Lib lib;
    StreamRef s = lib.file(std::string(30, 'a'));
    std::uint64_t pos = 99;
    // The valid origins are 0 to 2, so 3 is the first number that must be refused.
    EXPECT_EQ(s->Seek(0, 3, &pos), w32::E_INVALIDARG);
    EXPECT_EQ(s->Seek(-4, STREAM_SEEK_END, &pos), w32::S_OK);
    EXPECT_EQ(pos, 26u);
    EXPECT_EQ(s->Seek(-6, STREAM_SEEK_CUR, &pos), w32::S_OK);
    EXPECT_EQ(pos, 20u);
    // The position, 20, lies past the new end and is pulled back to 10; the later cut to 8 leaves
    // position 5 alone.
    EXPECT_EQ(s->SetSize(10), w32::S_OK);
    s->Seek(0, STREAM_SEEK_CUR, &pos);
    EXPECT_EQ(pos, 10u);
    s->Seek(5, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(s->SetSize(8), w32::S_OK);
    s->Seek(0, STREAM_SEEK_CUR, &pos);
    EXPECT_EQ(pos, 5u);
    STATSTG st;
    EXPECT_EQ(s->Stat(&st, STATFLAG_DEFAULT), w32::S_OK);
    EXPECT_EQ(st.size, 8u);
    EXPECT_EQ(st.type, STGTY_STREAM);
    EXPECT_EQ(st.name, u"CStreamOnFile");
    // The same st still holds the name from the call before, so this also proves that the flag
    // empties it.
    EXPECT_EQ(s->Stat(&st, STATFLAG_NONAME), w32::S_OK);
    EXPECT_TRUE(st.name.empty());
}

TEST(MimeStreamOnFile, CopyToMovesWholeFileIn64KBlocks) {
    Lib lib;
    std::string data(100000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    StreamRef s = lib.file(data);
    MemoryStream target;
    std::uint64_t read = 0, written = 0;
    EXPECT_EQ(s->CopyTo(&target, kCopyWholeFile, &read, &written), w32::S_OK);
    EXPECT_EQ(read, 100000u);
    EXPECT_EQ(written, 100000u);
    // 100000 bytes are one full block of 65536 and a rest of 34464.
    EXPECT_EQ(target.writes, (std::vector<w32::ULONG>{65536, 34464}));
    EXPECT_EQ(target.data, data);
    // A count smaller than the file stops there; no target is E_POINTER.
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    MemoryStream part;
    EXPECT_EQ(s->CopyTo(&part, 70000, &read, nullptr), w32::S_OK);
    EXPECT_EQ(part.writes, (std::vector<w32::ULONG>{65536, 4464}));
    EXPECT_EQ(s->CopyTo(nullptr, 1, nullptr, nullptr), w32::E_POINTER);
    EXPECT_EQ(s->CopyTo(&part, 0, nullptr, nullptr), w32::S_OK);
    // A failing target's HRESULT comes back.
    MemoryStream broken;
    broken.failWrites = w32::HRESULT_FROM_WIN32(w32::ERROR_HANDLE_DISK_FULL);
    s->Seek(0, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(s->CopyTo(&broken, kCopyWholeFile, nullptr, nullptr), broken.failWrites);
}

TEST(MimeStreamOnFile, ReadAtEndAndErrors) {
    Lib lib;
    StreamRef s = lib.file("abc");
    char buf[8];
    w32::ULONG n = 99;
    EXPECT_EQ(s->Read(buf, sizeof buf, &n), w32::S_OK);
    EXPECT_EQ(n, 3u);
    // The end of the file is no error: the count of 0 is the only sign of it.
    EXPECT_EQ(s->Read(buf, sizeof buf, &n), w32::S_OK);
    EXPECT_EQ(n, 0u);
    CStreamOnFile missing;
    std::u16string p = w32::text::utf8ToUtf16(lib.path("nothing/here"));
    HRESULT hr = missing.Open(p.c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ, w32::OPEN_EXISTING, 0);
    // Keeps just the upper half, so either not-found error passes: 0x80070002 and 0x80070003 both
    // become 0x80070000.
    EXPECT_EQ(static_cast<w32::DWORD>(hr) & 0xFFFF0000u, 0x80070000u);
    EXPECT_EQ(missing.Handle(), w32::INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateStreamOnFile(nullptr), w32::E_POINTER);
    EXPECT_EQ(s->LockRegion(0, 1, 0), w32::E_NOTIMPL);
    IStream* clone = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(s->Clone(&clone), w32::E_NOTIMPL);
}

TEST(MimeStreamOnFile, DeleteOnCloseFileGoesWithLastRelease) {
    Lib lib;
    std::string path = lib.path("doomed");
    std::u16string wp = w32::text::utf8ToUtf16(path);
    CStreamOnFile* s = nullptr;
    ASSERT_EQ(CreateStreamOnFile(&s), w32::S_OK);
    ASSERT_EQ(s->Open(wp.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE, 0, w32::CREATE_ALWAYS,
                      w32::FILE_FLAG_DELETE_ON_CLOSE),
              w32::S_OK);
    EXPECT_NE(w32::GetFileAttributesA(path.c_str()), w32::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    // The count reaches 0 here, which closes the handle and with it removes the name.
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_EQ(w32::GetFileAttributesA(path.c_str()), w32::INVALID_FILE_ATTRIBUTES);
}

}  // namespace
