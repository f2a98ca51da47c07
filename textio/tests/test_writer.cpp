// Text writer: output against Python's codecs, the mark rules, failures and
// the queued path's offsets and completions.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "sandbox.h"
#include "textio/textwriter.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/handle.h"
#include "w32/text.h"

using namespace w32;

namespace {

// The bytes Python writes for the lines: the code page's mark, then each
// line and CR LF encoded with errors="replace".
const char kPythonScript[] = R"(import codecs, sys
src, cp, out = sys.argv[1], sys.argv[2], sys.argv[3]
lines = open(src, encoding="utf-8", newline="").read().split("\n")
names = {"65001": "utf-8", "1200": "utf-16-le"}
marks = {"65001": codecs.BOM_UTF8, "1200": codecs.BOM_UTF16_LE}
data = marks.get(cp, b"") + b"".join((l + "\r\n").encode(names.get(cp, "cp" + cp), "replace") for l in lines)
open(out, "wb").write(data)
)";

// Checks the text writer by comparing the bytes it leaves in a sandbox file with literals or with
// what Python's codecs produce for the same lines. The fixture's written runs a fresh writer over
// a new file, while python passes the lines to a script and reads back its output, so both sides
// can be compared as plain strings. Tests on marks, failures and queued writes hold the handle
// themselves, because they depend on the file pointer and on several calls or writers sharing it.
// The handle belongs to the test and is closed there.
class WriterTest : public testing::Test {
protected:
    std::string path(const std::string& name) { return sandbox_.path(name); }

    // CREATE_ALWAYS empties an existing file, so a test may use the same name again. The caller
    // closes the handle.
    HANDLE create(const std::string& p, DWORD flags = 0) {
        HANDLE h = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        return h;
    }

    // What the writer puts in a new file for the lines (one WriteLine each).
    std::string written(UINT codePage, const std::vector<std::u16string>& lines) {
        // The file name is fixed, so each call replaces the previous output, and the bytes have to
        // be returned rather than the path.
        std::string p = path("out.txt");
        HANDLE h = create(p);
        {
            CTextWriter w(h);
            EXPECT_EQ(w.Open(codePage, false), S_OK);
            // The length is passed explicitly, so a line is not measured up to a terminator.
            for (const auto& l : lines) EXPECT_EQ(w.WriteLine(l.c_str(), static_cast<int>(l.size())), S_OK);
        }
        CloseHandle(h);
        return ulvtest::readFile(p);
    }

    std::string python(UINT codePage, const std::vector<std::u16string>& lines) {
        std::string joined;
        // The separator goes between lines and not after the last, because the script's split
        // would otherwise see one more, empty line. A line must not contain LF itself.
        for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + text::utf16ToUtf8(lines[i]);
        std::string script = path("enc.py"), in = path("in.txt"), out = path("expected.bin");
        EXPECT_TRUE(ulvtest::writeFile(script, kPythonScript));
        EXPECT_TRUE(ulvtest::writeFile(in, joined));
        // The quotes keep a path with spaces as one argument.
        std::string cmd = "/usr/bin/python3 '" + script + "' '" + in + "' " + std::to_string(codePage) + " '" + out + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return ulvtest::readFile(out);
    }

    ulvtest::Sandbox sandbox_;
};

std::u16string repeat(std::u16string_view s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(WriterTest, OutputMatchesPythonCodecs) {
    struct Case {
        UINT codePage;
        std::vector<std::u16string> lines;
    };
    // The long lines give more than 4,096 converted bytes.
    const Case cases[] = {
        {65001, {u"abc", u"", u"Gr\u00FC\u00DFe \u20AC", u"\u65E5\u672C\u8A9E \U0001F600", repeat(u"\u00FC\u20AC", 2000)}},
        {1200, {u"abc", u"", u"\u65E5\u672C\u8A9E \U0001F600", repeat(u"xy", 3000)}},
        {1252, {u"abc", u"", u"Gr\u00FC\u00DFe \u20AC \u2122", u"\u03A9 \u65E5", repeat(u"\u00E9", 5000)}},
        {1250, {u"\u0141\u00F3d\u017A \u20AC", u"\u00E4"}},
        {932, {u"\u65E5\u672C\u8A9E abc", u"\uFF76\uFF85"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        // A code page the codec does not offer is passed over, since Open would refuse it.
        if (!text::isSupportedCodePage(c.codePage)) continue;
        EXPECT_EQ(written(c.codePage, c.lines), python(c.codePage, c.lines));
    }
}

TEST_F(WriterTest, MarkBytesAndCrLf) {
    EXPECT_EQ(written(65001, {u"abc"}), "\xEF\xBB\xBF" "abc\r\n");
    // The length is given because the zeros would end the literal early: 2 mark bytes and 5 units
    // of 2 bytes make 12.
    EXPECT_EQ(written(1200, {u"abc"}), std::string("\xFF\xFE" "a\0b\0c\0\r\0\n\0", 12));
    EXPECT_EQ(written(1252, {u"abc"}), "abc\r\n");
    EXPECT_EQ(written(65001, {u"a", u"b"}), "\xEF\xBB\xBF" "a\r\nb\r\n");
    EXPECT_EQ(written(65001, {u""}), "\xEF\xBB\xBF\r\n");
}

TEST_F(WriterTest, OneMarkPerObject) {
    std::string p = path("mark.txt");
    HANDLE h = create(p);
    {
        CTextWriter w(h);
        ASSERT_EQ(w.Write(u"x", -1), E_POINTER);  // before Open: nothing written, mark still pending
        ASSERT_EQ(w.Open(65001, false), S_OK);
        EXPECT_EQ(w.Write(u"", -1), S_OK);        // only the mark
        EXPECT_EQ(w.Write(nullptr, 0), S_OK);
        EXPECT_EQ(w.Open(65001, false), S_OK);    // a second Open does not bring the mark back
        // The length stops the text at abc although the string goes on.
        EXPECT_EQ(w.Write(u"abcdef", 3), S_OK);
    }
    {
        CTextWriter again(h);  // a new object marks again, at the current position
        ASSERT_EQ(again.Open(65001, false), S_OK);
        EXPECT_EQ(again.Write(u"d", -1), S_OK);
    }
    {
        CTextWriter unmarked(h, FALSE);
        ASSERT_EQ(unmarked.Open(1200, false), S_OK);
        EXPECT_EQ(unmarked.Write(u"e", -1), S_OK);
    }
    CloseHandle(h);
    // 12 bytes: mark and abc take 6, the second mark and d take 4, and e in UTF-16 takes 2. The
    // second writer's mark stands in the middle of the file because it starts where the first one
    // stopped.
    EXPECT_EQ(ulvtest::readFile(p), std::string("\xEF\xBB\xBF" "abc" "\xEF\xBB\xBF" "d" "e\0", 12));
}

TEST_F(WriterTest, AFailedMarkIsNotRetried) {
    std::string p = path("full.txt");
    HANDLE h = create(p);
    CTextWriter w(h);
    ASSERT_EQ(w.Open(65001, false), S_OK);

    // No room in the file for anything: the first write fails at the mark.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit none = saved;
    // Only the soft limit drops. The hard limit stays, so the process may raise the soft one
    // again.
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    HRESULT failed = w.WriteLine(u"abc", -1);
    // Limit and handler are restored before the result is checked, so the later writes and tests
    // are not affected.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(failed, HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE));

    EXPECT_EQ(w.WriteLine(u"abc", -1), S_OK);
    CloseHandle(h);
    // The text has no mark: the failed attempt used it up, and its abc was not tried because
    // WriteLine stopped at the mark.
    EXPECT_EQ(ulvtest::readFile(p), "abc\r\n");
}

TEST_F(WriterTest, FailuresAreHresults) {
    std::string p = path("ro.txt");
    ASSERT_TRUE(ulvtest::writeFile(p, ""));
    HANDLE ro = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(ro, INVALID_HANDLE_VALUE);
    CTextWriter w(ro);
    ASSERT_EQ(w.Open(65001, false), S_OK);
    EXPECT_EQ(w.WriteLine(u"abc", -1), E_ACCESSDENIED);
    // The argument checks come before any file access, so these results do not depend on the
    // read-only handle.
    EXPECT_EQ(w.Write(u"abc", -2), E_INVALIDARG);
    EXPECT_EQ(w.Write(nullptr, 2), E_POINTER);
    CloseHandle(ro);

    // Without a file, Open still succeeds as long as no queue is asked for; the missing handle
    // shows at the write.
    CTextWriter unlent;
    ASSERT_EQ(unlent.Open(65001, false), S_OK);
    EXPECT_EQ(unlent.Write(u"abc", -1), E_HANDLE);
    EXPECT_EQ(unlent.Open(65001, true), E_FAIL);  // no file to queue writes on

    // A code page the codec cannot convert fails at Open; the writer stays
    // unopened, or keeps the code page it had.
    for (UINT cp : {12345u, 4242u, 65535u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(cp);
        std::string q = path("cp.txt");
        HANDLE h = create(q);
        CTextWriter odd(h);
        EXPECT_EQ(odd.Open(cp, false), E_INVALIDARG);
        // The refused Open left the writer unopened, hence the same result as a write before Open.
        EXPECT_EQ(odd.WriteLine(u"abc", -1), E_POINTER);
        ASSERT_EQ(odd.Open(1252, false), S_OK);
        // The code page is checked before the queue, so this call changes neither. The byte E9
        // below shows that 1252 is still in force; UTF-8 would have given C3 A9.
        EXPECT_EQ(odd.Open(cp, true), E_INVALIDARG);
        EXPECT_EQ(odd.Write(u"\u00E9", -1), S_OK);
        CloseHandle(h);
        EXPECT_EQ(ulvtest::readFile(q), "\xE9");  // still 1252
    }
    for (UINT cp : {0u /* CP_ACP */, 1200u, 1201u, 65001u, 932u, 1252u, 437u}) {
        CTextWriter w;
        EXPECT_EQ(w.Open(cp, false), S_OK) << cp;
    }
}

TEST_F(WriterTest, QueuedWritesLandInOrderAndCompleteTagged) {
    const std::u16string longText = repeat(u"\u00E9", 3000);  // 6,000 bytes: a heap block
    // The offsets and bytes have to be the same for an ordinary and an overlapped handle.
    for (DWORD flags : {DWORD(0), FILE_FLAG_OVERLAPPED}) {
        SCOPED_TRACE(flags);
        std::string p = path("queued.txt");
        HANDLE h = create(p, flags);
        DWORD n = 0;
        ASSERT_TRUE(WriteFile(h, "head", 4, &n, nullptr));

        std::vector<TextWriteCompletion> seen;
        // The copies outlive the packets, which FreeCompletedWrites frees, so later checks only
        // compare the pointer with null.
        auto observe = [&](const TextWriteCompletion& c) { seen.push_back(c); };
        {
            CTextWriter w(h);
            ASSERT_EQ(w.Open(65001, true), S_OK);
            EXPECT_EQ(w.WriteQueued(u"abc", -1), S_OK);
            EXPECT_EQ(w.WriteQueued(longText.c_str(), static_cast<int>(longText.size())), S_OK);
            EXPECT_EQ(w.WriteQueued(u"", 0), S_OK);
            // Made with new and not deleted here, because a successful WriteAsync hands it to the
            // writer.
            auto* mine = new TextWritePacket;
            EXPECT_EQ(w.WriteAsync(u"xyz", mine, -1), S_OK);
            EXPECT_EQ(w.FreeCompletedWrites(observe), S_OK);
            EXPECT_EQ(w.FreeCompletedWrites(observe), S_OK);  // nothing left
            // A synchronous write continues after the queued ones.
            EXPECT_EQ(w.WriteLine(u"end", -1), S_OK);
            EXPECT_EQ(w.WriteQueued(u"!", -1), S_OK);  // freed by the destructor
        }
        CloseHandle(h);

        struct Want {
            TextWriteCompletion::Kind kind;
            ULONGLONG offset;
            DWORD bytes;
        };
        // Each offset is the previous one plus its bytes: 4 + 3 = 7, 7 + 3 = 10, 10 + 6,000 =
        // 6,010. The empty write takes no room, so the next one has the same offset. "end" and "!"
        // are absent, being written after the completions were collected.
        const Want want[] = {{TextWriteCompletion::ByteOrderMark, 4, 3},
                             {TextWriteCompletion::Packet, 7, 3},
                             {TextWriteCompletion::Packet, 10, 6000},
                             {TextWriteCompletion::Packet, 6010, 0},
                             {TextWriteCompletion::Packet, 6010, 3}};
        ASSERT_EQ(seen.size(), std::size(want));
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].kind, want[i].kind);
            EXPECT_EQ(seen[i].packet == nullptr, want[i].kind == TextWriteCompletion::ByteOrderMark);
            EXPECT_EQ(seen[i].offset, want[i].offset);
            EXPECT_EQ(seen[i].bytes, want[i].bytes);
            EXPECT_EQ(seen[i].error, 0u);
        }
        EXPECT_EQ(ulvtest::readFile(p),
                  "head\xEF\xBB\xBF" "abc" + text::utf16ToUtf8(longText) + "xyz" "end\r\n" "!");
    }
}

TEST_F(WriterTest, QueuedWritesThatCannotStart) {
    std::string p = path("q.txt");
    HANDLE h = create(p);
    CTextWriter w(h);
    ASSERT_EQ(w.Open(1200, false), S_OK);
    // A packet on the stack is fine only because this call fails and so does not take ownership.
    TextWritePacket packet;
    EXPECT_EQ(w.WriteAsync(u"a", &packet, -1), E_UNEXPECTED);  // no completion queue asked for
    CloseHandle(h);

    ASSERT_TRUE(ulvtest::writeFile(p, "x"));
    HANDLE ro = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    CTextWriter r(ro);
    ASSERT_EQ(r.Open(1200, true), S_OK);
    EXPECT_EQ(r.WriteQueued(u"abc", -1), E_ACCESSDENIED);  // the mark's write fails
    // The mark is no longer pending after the first failure, so this call gets as far as the
    // packet's own write.
    EXPECT_EQ(r.WriteQueued(u"abc", -1), E_ACCESSDENIED);  // and then the packet's
    int completions = 0;
    r.FreeCompletedWrites([&](const TextWriteCompletion&) { ++completions; });
    EXPECT_EQ(completions, 0);
    LARGE_INTEGER pos{};
    ASSERT_TRUE(SetFilePointerEx(ro, LARGE_INTEGER{}, &pos, FILE_CURRENT));
    // The mark had claimed 2 bytes and the packet 6; both claims were given back when the writes
    // did not start.
    EXPECT_EQ(pos.QuadPart, 0);  // no bytes were taken for them
    CloseHandle(ro);
    EXPECT_EQ(ulvtest::readFile(p), "x");
}

}  // namespace
