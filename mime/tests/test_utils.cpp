// Library set-up and utilities: the settings variable, boundaries, the lazy
// writers' buffering and failures, and the line reader's two line modes.
#include <gtest/gtest.h>

#include <regex>

#include "mimetest.h"
#include "w32/file.h"

using namespace mime;
using mimetest::Lib;
using mimetest::MemoryStream;

namespace {

// Checks the library context, the boundary and GUID strings, the two buffering writers and the
// text reader against small inputs with exact results. The writers are judged by the sizes of the
// writes that reach the target and by the exception a failing one raises at the flush, the reader
// by the lines it returns and the stream position it leaves behind. The tests share no state.
TEST(MimeUtils, UnfoldModeFromEnvironment) {
    struct Case {
        const char* value;
        int mode;
    } cases[] = {{"2", 2}, {"1", 1}, {"0", 0}, {"12", 0}, {"x", 0}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        ulvtest::Sandbox sb;
        // The variable is set before the context is created, and nullopt stands for an unset one.
        // Only a lone 1 or 2 counts; "12" gives 0, not 1.
        sb.setEnv("ULV_MIME_UF", c.value ? std::optional<std::string>(c.value) : std::nullopt);
        CUtils* ctx = nullptr;
        ASSERT_EQ(MimeLibCreateA(sb.dir().c_str(), &ctx), w32::S_OK);
        EXPECT_EQ(ctx->Settings().UnfoldMode(), c.mode) << (c.value ? c.value : "(unset)");
        MimeLibRelease(ctx);
    }
    EXPECT_EQ(MimeLibCreate(u"/tmp", nullptr), w32::E_POINTER);
    EXPECT_EQ(MimeLibRelease(nullptr), w32::S_OK);
}

TEST(MimeUtils, BoundariesAreNewAndShapedLikeGuids) {
    // The fixed 4 and the [89AB] digit are the version and variant marks of a random GUID.
    std::regex shape("part__[0-9A-F]{8}_[0-9A-F]{4}_4[0-9A-F]{3}_[89AB][0-9A-F]{3}_[0-9A-F]{12}_");
    std::string a = NewBoundary(), b = NewBoundary();
    // 6 for the prefix, 32 hex digits, 4 separators and the closing underscore make 43.
    EXPECT_EQ(a.size(), 43u);
    EXPECT_TRUE(std::regex_match(a, shape)) << a;
    EXPECT_NE(a, b);
    EXPECT_EQ(NewGuidString().size(), 38u);
}

TEST(MimeUtils, LazyStreamWriterWritesOnlyFullBuffersAndAtFlush) {
    Lib lib;
    MemoryStream out;
    {
        CLazyStreamWriter w(&out, lib.ctx());
        std::string block(kWriterBufferSize, 'z');
        w.Write(block.data(), kWriterBufferSize);
        // A buffer that is exactly full goes out at once, without waiting for the next byte or a
        // flush.
        EXPECT_EQ(out.writes, (std::vector<w32::ULONG>{kWriterBufferSize}));
        w.Put('!');
        EXPECT_EQ(out.writes.size(), 1u);
        w.Write("abc", 3);
        w.Flush();
        EXPECT_EQ(out.writes, (std::vector<w32::ULONG>{kWriterBufferSize, 4}));
        // A block larger than the buffer goes in buffer-sized writes.
        std::string big(kWriterBufferSize * 2 + 10, 'y');
        w.Write(big.data(), static_cast<unsigned>(big.size()));
        w.Flush();
    }
    EXPECT_EQ(out.writes, (std::vector<w32::ULONG>{kWriterBufferSize, 4, kWriterBufferSize, kWriterBufferSize, 10}));
    EXPECT_EQ(out.data.size(), kWriterBufferSize * 3 + 14);
    EXPECT_EQ(out.refs, 1u);  // the writer gave its reference back

    MemoryStream broken;
    broken.failWrites = w32::HRESULT_FROM_WIN32(w32::ERROR_HANDLE_DISK_FULL);
    CLazyStreamWriter w(&broken, lib.ctx());
    // Put only fills the buffer, so it can stand outside the try; the failure shows at Flush.
    w.Put('x');
    try {
        w.Flush();
        FAIL() << "no exception";
    } catch (const CIOException& e) {
        EXPECT_EQ(e.GetCode(), broken.failWrites);
        EXPECT_EQ(e.GetMessage(), nullptr);
    }
}

TEST(MimeUtils, LazyFileWriterReportsTheSystemError) {
    Lib lib;
    std::string p = lib.path("ro.txt");
    ASSERT_TRUE(ulvtest::writeFile(p, ""));
    w32::HANDLE h = w32::CreateFileA(p.c_str(), w32::GENERIC_READ, 0, nullptr, w32::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, w32::INVALID_HANDLE_VALUE);
    {
        CLazyFileWriter w(h, lib.ctx());
        w.Write("data", 4);
        try {
            w.Flush();
            FAIL() << "no exception";
        } catch (const CIOException& e) {
            EXPECT_EQ(static_cast<w32::DWORD>(e.GetCode()) & 0xFFFF0000u, 0x80070000u);
        }
    }
    w32::CloseHandle(h);
}

// Collects the lines the reader gives for a text. AtEnd is asked after each ReadLine, so even an
// empty text gives one line, and the guard stops at 1000 should the end never be reported.
std::vector<std::string> lines(Lib& lib, const std::string& text, int mode) {
    StreamRef s = lib.file(text);
    CStreamTextReader r(lib.ctx());
    r.Attach(s.get());
    r.SetLineMode(mode);
    std::vector<std::string> out;
    for (int guard = 0; guard < 1000; ++guard) {
        int n = 0;
        const char* l = r.ReadLine(&n);
        out.emplace_back(l, static_cast<std::size_t>(n));
        if (r.AtEnd()) break;
    }
    return out;
}

TEST(MimeUtils, ReaderLineModes) {
    Lib lib;
    using V = std::vector<std::string>;
    // Mode 1 ends a line at CR LF, LF or a lone CR; mode 0 at CR LF only. A break at the very end
    // gives one more, empty line.
    struct Case {
        std::string in;
        int mode;
        V out;
    } cases[] = {
        {"a\r\nb\nc\rd", 1, V{"a", "b", "c", "d"}},
        {"a\r\n", 1, V{"a", ""}},
        {"a\r", 1, V{"a", ""}},
        {"", 1, V{""}},
        {"a\nb\rc\r\nd", 0, V{"a\nb\rc", "d"}},
        {"x\r\r\ny", 0, V{"x\r\r\ny"}},  // the byte after a lone CR is not looked at again
        {"x\r", 0, V{"x\r"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines(lib, c.in, c.mode), c.out) << c.in << " mode " << c.mode;
    std::string longLine(5000, 'L');
    EXPECT_EQ(lines(lib, longLine + "\r\nnext", 1), (V{longLine, "next"}));
    std::string longer(70000, 'M');  // across buffer refills
    EXPECT_EQ(lines(lib, "a\r\n" + longer + "\r\n", 0), (V{"a", longer, ""}));
}

TEST(MimeUtils, ReaderLeavesStreamAfterLastConsumedByte) {
    Lib lib;
    StreamRef s = lib.file("first\r\nsecond\r\nthird");
    {
        CStreamTextReader r(lib.ctx());
        r.Attach(s.get());
        r.SetLineMode(1);
        int n = 0;
        r.ReadLine(&n);
        // "first" and its CR LF are 7 bytes; the peek below must not move this, the read does.
        EXPECT_EQ(r.Tell(), 7u);
        EXPECT_EQ(r.PeekByte(), 's');
        EXPECT_EQ(r.Tell(), 7u);
        EXPECT_EQ(r.ReadByte(), 's');
    }
    std::uint64_t pos = 0;
    s->Seek(0, STREAM_SEEK_CUR, &pos);
    // Although the reader fetches ahead into its buffer, its end puts the stream back to 8: the 7
    // bytes of the first line and the one byte read.
    EXPECT_EQ(pos, 8u);
    // A reader attached mid-stream starts there and counts from there.
    CStreamTextReader r(lib.ctx());
    r.Attach(s.get());
    EXPECT_EQ(r.Tell(), 8u);
    int n = 0;
    EXPECT_STREQ(r.ReadLine(&n), "econd");
}

TEST(MimeUtils, ReaderRefusesAFailingStream) {
    Lib lib;
    MemoryStream s;
    s.failSeeks = w32::E_FAIL;
    CStreamTextReader r(lib.ctx());
    // Attach needs the stream's position, so a failing Seek must surface here and not at the first
    // read.
    EXPECT_THROW(r.Attach(&s), CIOException);
}

}  // namespace
