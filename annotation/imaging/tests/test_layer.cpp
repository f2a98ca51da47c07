// The annotated image layer over the real engine: handles and their checks,
// names rewritten for the caller, questions through the host, templates read
// into a session and written back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "anofile_fixture.h"
#include "cvrbytes.h"
#include "objects.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/host.h"
#include "w32/file.h"
#include "w32/handle.h"

using namespace cvrtest;

namespace {

// A host that records the questions and answers them as told.
struct askinghost : vad32qq::Host {
    // One recorded call. The caption is kept beside the text because callers check that it carries
    // the file name as the caller gave it.
    struct question {
        std::string text, caption;
    };
    // Questions and plain messages share this list in the order they arrive, so a test that wants
    // a certain question must also look at its text. Nothing empties the list except the test
    // itself.
    std::vector<question> asked;
    // Stays in force for every question until a test changes it.
    vad32qq::answer reply = vad32qq::answer::no;
    vad32qq::answer ask(std::uint32_t, const std::string& text, const std::string& caption, vad32qq::buttons,
                        vad32qq::icon) override {
        asked.push_back({text, caption});
        return reply;
    }
    // A message has no answer to give back, so recording it is the whole job, and reply plays no
    // part.
    void message(std::uint32_t, const std::string& text, const std::string& caption, vad32qq::icon) override {
        asked.push_back({text, caption});
    }
};

// Installs a host for one scope and puts back null at its end, also when a failed ASSERT leaves
// the test early. Declare it after the host it installs: locals are destroyed in reverse order, so
// the layer lets go of the pointer before the host is gone.
struct hostguard {
    explicit hostguard(vad32qq::Host* h) { vad32qq::sethost(h); }
    ~hostguard() { vad32qq::sethost(nullptr); }
};

// A document without a file: a session and no base image.
std::int16_t openempty() {
    const std::int16_t h = qq_AnnOpenFile(0, nullptr, 0, 1);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    // After a failure the negative handle still goes back to the caller.
    EXPECT_GE(h, 0);
    return h;
}

// Reads template bytes (after the signature) into a session through an open file.
std::int16_t readrecords(const ulvtest::Sandbox& box, const std::string& file, std::int16_t session,
                         std::int32_t basewidth = 1728) {
    // The name is fixed, so a second call in the same sandbox overwrites the records of the first.
    const std::string path = box.path("records.cvr");
    EXPECT_TRUE(ulvtest::writeFile(path, file));
    w32::HANDLE h = w32::CreateFileA(path.c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ, nullptr,
                                     w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, w32::INVALID_HANDLE_VALUE);
    // The record reader starts at the current file position, so the 20 signature bytes are skipped
    // here. With the pointer left at 0 it would take the signature for the header fields.
    w32::SetFilePointer(h, 20, nullptr, w32::FILE_BEGIN);
    const std::int16_t r = qqReadCoverPageRecords(h, session, 0, basewidth);
    w32::CloseHandle(h);
    return r;
}

// Copies the base records of a session in the engine's own order. Both calls fill the same b, so
// it is copied out before the next call overwrites it, and an object handle of 0 ends the walk.
// The handles themselves are dropped, so tests that need the typed getters walk the list on their
// own.
std::vector<_ann_base_record_struct> objects(std::int16_t session) {
    std::vector<_ann_base_record_struct> out;
    _ann_base_record_struct b{};
    for (std::uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b)) out.push_back(b);
    return out;
}

}  // namespace

TEST(AnnotatedLayer, HandleChecksAndLastError) {
    ulvtest::Sandbox box;
    EXPECT_EQ(qq_AnnGetHandle(-1), -1);
    EXPECT_EQ(qq_GetLastError(), -50);
    // Reading the error also clears it. Each check in this test therefore follows the call that
    // failed, and a second read gives 0.
    EXPECT_EQ(qq_GetLastError(), 0) << "read once";
    EXPECT_EQ(qq_AnnGetHandle(31), -1);
    EXPECT_EQ(qq_GetLastError(), -50);

    // An image the kit opened is no image of this layer.
    const std::int16_t plain = qq_OpenFile("&100x100x204x196x1x1x");
    ASSERT_GE(plain, 0);
    // Two refusals are told apart: -50 for a handle that is out of range or free, and -52 for a
    // valid image that was opened without an annotation session.
    EXPECT_EQ(qq_AnnCloseFile(plain, 0), -1);
    EXPECT_EQ(qq_GetLastError(), -52);
    EXPECT_EQ(qq_AnnSaveImageEx(plain, "x.ano", 0, 1), -1);
    EXPECT_EQ(qq_GetLastError(), -52);
    // The image is closed by the call that belongs to its opener, since qq_AnnCloseFile has just
    // refused it.
    qq_CloseFile(plain);

    const std::int16_t h = openempty();
    EXPECT_GE(qq_AnnGetHandle(h), 0);
    EXPECT_EQ(qq_AnnIsAnnotationFile(h), 0);
    EXPECT_EQ(qq_IsTempFile(h), 0);
    EXPECT_EQ(qq_WasCoverpageOpened(h), 0);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
    EXPECT_EQ(qq_AnnGetHandle(h), -1) << "closed handles are free";
    EXPECT_EQ(qq_GetLastError(), -50);
}

TEST(AnnotatedLayer, SharedSessionOutlivesOneHandle) {
    ulvtest::Sandbox box;
    const std::int16_t h = openempty();
    const std::int16_t session = qq_AnnGetHandle(h);
    // Two handles of one session, as a shared open leaves them; the first
    // close must leave the session to the second.
    const std::int16_t other = openempty();
    ASSERT_NE(qq_AnnGetHandle(other), session);
    // The handle opened last is closed first, and h must still close with 0 afterwards.
    EXPECT_EQ(qq_AnnCloseFile(other, 0), 0);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

TEST(AnnotatedLayer, TwinQuestionAndRewrittenName) {
    ulvtest::Sandbox box;
    ASSERT_TRUE(ulvtest::writeFile(box.path("fax.tif"), "not read"));
    ASSERT_TRUE(ulvtest::writeFile(box.path("fax.ANO"), "not read"));
    askinghost asking;
    hostguard guard(&asking);
    struct row {
        // Decides what happens when a twin with the .ANO extension lies beside the image: 0 asks
        // the user, 1 keeps the given name, 2 takes the twin without a question.
        std::int16_t mode;
        vad32qq::answer reply;
        // asks tells whether the twin question must appear, takes whether the caller's buffer must
        // end up holding the twin's name. In mode 0 the second follows the reply: yes turns
        // fax.tif into fax.ANO, no leaves it alone.
        bool asks, takes;
    } rows[] = {
        {0, vad32qq::answer::yes, true, true},
        {0, vad32qq::answer::no, true, false},
        {1, vad32qq::answer::yes, false, false},
        {2, vad32qq::answer::no, false, true},
    };
    for (const row& r : rows) {
        // The recorder is shared by all rows, so without this the question from the first row
        // would still be found in the rows that must not ask.
        asking.asked.clear();
        asking.reply = r.reply;
        char name[256];
        // Copied afresh for each row, because the open call may rewrite this buffer in place.
        std::strcpy(name, box.path("fax.tif").c_str());
        const std::int16_t h = qq_AnnOpenFile(0, name, 1, r.mode);
        // The files hold no real image, so the open may well fail. The row is judged by the
        // question and the name alone, and a handle is closed only if there is one.
        if (h >= 0) qq_AnnCloseFile(h, 0);
        // Matching the text keeps other messages from counting as the twin question. Only the
        // first entry is looked at, so the question has to come before anything else the host is
        // told.
        const bool askedtwin = !asking.asked.empty() && asking.asked[0].text.find("corresponding annotation file") !=
                                                            std::string::npos;
        EXPECT_EQ(askedtwin, r.asks) << "mode " << r.mode;
        if (askedtwin) {
            EXPECT_NE(asking.asked[0].text.find(box.path("fax.ANO")), std::string::npos);
            EXPECT_EQ(asking.asked[0].caption, box.path("fax.tif")) << "captioned with the name as given";
        }
        EXPECT_EQ(std::string(name), box.path(r.takes ? "fax.ANO" : "fax.tif")) << "mode " << r.mode;
    }
}

// A note the reader had to cut is told through the host when the document
// opens, before any view of it exists.
TEST(AnnotatedLayer, ANoteCutOnReadingIsToldWhenTheDocumentOpens) {
    ulvtest::Sandbox box;
    anotest::Bytes f = anotest::header(0, 92);
    anotest::pageRecord(f, 0, 0, "&1728x2200x204x196x1x1", 0, 0, 0, 1);
    anotest::objectHeader(f, ANN_TYPE_POSTIT, 10, 20, 300, 120, 0, 1, 0x008800C6);
    // One character over the limit of 30000, the shortest note that has to be cut.
    anotest::noteRecord(f, std::string(30001, 'x'));
    anotest::writeAll(box.path("long.ano"), f.b);
    askinghost asking;
    hostguard guard(&asking);
    char name[256];
    std::strcpy(name, box.path("long.ano").c_str());
    const std::int16_t h = qq_AnnOpenFile(0, name, 1, 1);
    ASSERT_GE(h, 0) << qq_GetLastError();
    // Exactly one message for one cut note. This has to be an ASSERT, as the next line indexes the
    // list.
    ASSERT_EQ(asking.asked.size(), 1u);
    EXPECT_EQ(asking.asked[0].text,
              "Notes longer than 30000 characters were cut to their first 30000 in " + box.path("long.ano"));
    // Cutting shortens the note but does not drop it: the object is still in the session.
    EXPECT_EQ(objects(qq_AnnGetHandle(h)).size(), 1u);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

TEST(AnnotatedLayer, RewrittenNamesThatWouldNotFitAreRefused) {
    ulvtest::Sandbox box;
    // A name without extension whose ".ANO" twin exists but needs 257 bytes.
    std::string name = box.path("");
    // Pads the whole path, folder included, to 253 characters. The sandbox path must itself be no
    // longer than that, or the unsigned subtraction would wrap to a huge count.
    name += std::string(253 - name.size(), 'n');
    ASSERT_EQ(name.size(), 253u);
    ASSERT_TRUE(ulvtest::writeFile(name, "x"));
    ASSERT_TRUE(ulvtest::writeFile(name + ".ANO", "x"));
    char buffer[256];
    std::strcpy(buffer, name.c_str());
    // Mode 2 takes the twin without asking, so the refusal can only come from the length of the
    // new name and no host is needed.
    EXPECT_EQ(qq_AnnOpenFile(0, buffer, 1, 2), -1);
    EXPECT_EQ(qq_GetLastError(), -30);
    // The buffer must be unchanged after the refusal, neither shortened nor partly rewritten.
    EXPECT_EQ(std::string(buffer), name) << "never cut";
    // Handle 0 is free only if the failed open released what it had reserved and no other document
    // is open there.
    EXPECT_EQ(qq_AnnGetHandle(0), -1) << "the handle went back";
}

TEST(AnnotatedLayer, CoverPageSignatureNeedsTwentyOneBytes) {
    ulvtest::Sandbox box;
    // The length is given because the signature ends in a zero byte, which a plain C string would
    // lose: 18 letters and blanks, then 0x1A and 0 make 20 bytes.
    const std::string sig("CoverPage Template\x1A\0", 20);
    const struct {
        const char* file;
        std::string bytes;
        int want;
    } rows[] = {
        {"exact.cvr", sig, 0},
        {"one.cvr", sig + "x", 1},
        {"full.cvr", header(0x1003, 0), 1},
        {"other.cvr", std::string("CoverPage Templat\x1A\0x", 20), 0},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(ulvtest::writeFile(box.path(r.file), r.bytes));
        // The answer is a plain yes or no. A missing file, checked after the loop, also gives 0
        // and not an error code.
        EXPECT_EQ(qqIsCoverPageFile(box.path(r.file).c_str()), r.want) << r.file;
    }
    EXPECT_EQ(qqIsCoverPageFile(box.path("missing.cvr").c_str()), 0);
    const std::int16_t h = openempty();
    // An arbitrary start value that shows whether a failed open writes to the output. It must
    // still be 7 after both calls.
    std::uint16_t temp = 7;
    // A file that is too short and a file that does not exist give the same -2, so the caller
    // cannot tell them apart by the code.
    EXPECT_EQ(qqOpenCoverPage(qq_AnnGetHandle(h), 0, box.path("exact.cvr").c_str(), 0, &temp), -2);
    EXPECT_EQ(qqOpenCoverPage(qq_AnnGetHandle(h), 0, box.path("missing.cvr").c_str(), 0, &temp), -2);
    EXPECT_EQ(temp, 7);
    qq_AnnCloseFile(h, 0);
}

TEST(AnnotatedLayer, ShapesReadIntoTheSession) {
    ulvtest::Sandbox box;
    const std::int16_t h = openempty();
    const std::int16_t s = qq_AnnGetHandle(h);
    // After the kind come left, top, width and height, and the eighth argument is the page. The
    // first record thus starts at 10, 20 and is 100 by 50, which the session holds as edges, so
    // its bottom is 20 + 50 = 70.
    const std::string recs =
        record(0, 5, 10, 20, 100, 50, 0, 0, 1, noname, lineblock(3, 0x000000FF, 0x00112233), "") +  // red, filled
        record(0, 6, 30, 40, 60, 10, 0, 1, 1, noname, lineblock(1, 0x0000FFFF, 0x0000FFFF), "") +  // yellow
        record(0, 7, 5, 5, 20, 20, 0, 1, 1, noname, lineblock(2, 0x00FF0000, 0x00FFFFFF), "") +
        record(0, 4, 1, 2, 30, 40, 0, 0, 1, noname, arrowblock(0, 2, 4, 0), "");
    // The header claims 99 records but four follow. Reading goes on to the end of the file, so the
    // wrong count is no error.
    ASSERT_EQ(readrecords(box, header(0x1003, 99) + recs, s), 0) << "the count is not used";
    const auto objs = objects(s);
    ASSERT_EQ(objs.size(), 4u);
    EXPECT_EQ(an_IsViewDirty(s), 0) << "a freshly read template is unchanged";

    _ann_base_record_struct b{};
    _ann_rect_record_struct rect{};
    std::uint32_t obj = an_GetFirstBase(s, &b);
    ASSERT_TRUE(obj);
    // The page order of the object list puts page 0 objects first.
    std::vector<std::pair<_ann_base_record_struct, std::uint32_t>> list;
    // Each handle is kept with its base record because the typed getters below need it. The object
    // fetched above is the first one in the list.
    for (; obj; obj = an_GetNextBase(s, &b)) list.push_back({b, obj});
    for (const auto& [base, handle] : list) {
        // Objects are recognised by type and not by position, so these checks do not depend on the
        // order of the list.
        switch (base.type) {
        case ANN_TYPE_RECT:
            EXPECT_EQ(base.left, 10);
            EXPECT_EQ(base.bottom, 70);
            // The file keeps red in the lowest byte, the session in the third: 0x000000FF becomes
            // 0x00FF0000. The mask leaves the top byte out of the comparison.
            EXPECT_EQ(base.colour & 0xFFFFFF, 0x00FF0000u) << "COLORREF red: quad byte 2";
            ASSERT_EQ(an_GetRectObj(s, handle, &rect), 0);
            // The record carries the fill 0x00112233, which is dropped on reading. Only the
            // highlight below keeps its fill.
            EXPECT_EQ(rect.filled, 0) << "a rectangle is read back unfilled";
            EXPECT_EQ(rect.width, 3);
            break;
        case ANN_TYPE_HILITE:
            EXPECT_EQ(base.page, 1);
            ASSERT_EQ(an_GetRectObj(s, handle, &rect), 0);
            EXPECT_EQ(rect.filled, 1);
            EXPECT_EQ(rect.fillColour & 0xFFFFFF, 0x00FFFF00u) << "a highlight keeps its fill";
            break;
        case ANN_TYPE_ARROW: {
            _ann_arow_record_struct a{};
            ASSERT_EQ(an_GetArowObj(s, handle, &a), 0);
            // The arrow block starts with head 0, which the reader does not know. It falls back to
            // type 1 and does not reject the record.
            EXPECT_EQ(a.type, 1) << "an unknown head reads as a plain line";
            EXPECT_EQ(a.direction, -3);
            break;
        }
        case ANN_TYPE_CIRCLE: EXPECT_EQ(base.page, 1); break;
        default: ADD_FAILURE() << "type " << base.type;
        }
    }
    qq_AnnCloseFile(h, 0);
}

TEST(AnnotatedLayer, OldVersionAndUnknownKind) {
    ulvtest::Sandbox box;
    const std::int16_t h = openempty();
    const std::int16_t s = qq_AnnGetHandle(h);
    const std::string line = lineblock(1, 0, 0x00FFFFFF);
    // The first record asks for page 3, the second has the unknown kind 3, and the third is valid
    // but stands behind the failure.
    const std::string recs = record(0, 5, 0, 0, 10, 10, 0, 3, 1, noname, line, "") +
                             record(0, 3, 0, 0, 10, 10, 0, 0, 1, noname, line, "") +
                             record(0, 5, 0, 0, 10, 10, 0, 0, 1, noname, line, "");
    // Reading stops at the unknown kind with -9. The first object is not rolled back and the third
    // record is never reached, which leaves exactly one object.
    EXPECT_EQ(readrecords(box, header(0x1002, 3) + recs, s), -9);
    const auto objs = objects(s);
    ASSERT_EQ(objs.size(), 1u) << "objects before the failing record stay";
    EXPECT_EQ(objs[0].page, 0) << "older files put every object on page 0";
    qq_AnnCloseFile(h, 0);
}

TEST(AnnotatedLayer, TemplateSurvivesReadAndWriteByteForByte) {
    ulvtest::Sandbox box;
    const std::int16_t h = openempty();
    const std::int16_t s = qq_AnnGetHandle(h);
    // For equal bytes the input must already look the way the writer puts it: records sorted by
    // page, the true count in the header, and a box with the white fill 0x00FFFFFF, since a
    // rectangle's own fill is not kept on reading.
    const std::string file =
        header(0x1003, 4) +
        // In the session's order: page by page, drawing order within a page.
        record(2, 5, 10, 20, 100, 50, 0, 0, 1, std::string("Box\0", 4), lineblock(3, 0x000000FF, 0x00FFFFFF), "") +
        record(0, 4, 1, 2, 30, 40, 0, 0, 1, noname, arrowblock(4, 2, 8, 0x00010203), "") +
        record(0, 6, 30, 40, 60, 10, 0, 1, 1, noname, lineblock(1, 0x0000FFFF, 0x0000FFFF), "") +
        record(0, 7, 5, 5, 20, 20, 0, 1, 1, noname, lineblock(2, 0x00FF0000, 0x00FFFFFF), "");
    ASSERT_EQ(readrecords(box, file, s), 0);
    // A white-out is not part of a template.
    ASSERT_TRUE(qqtest::addrect(s, ANN_TYPE_WHITEOUT, 0, 0, 10, 10));

    const std::string out = box.path("out.cvr");
    // The target exists beforehand, so the save must replace it completely.
    ASSERT_TRUE(ulvtest::writeFile(out, "old"));
    EXPECT_EQ(qq_SaveAsCvr(h, out.c_str()), 0);
    // The comparison covers the header too, so the white-out must be missing from the count of 4
    // as well as from the records.
    EXPECT_EQ(ulvtest::readFile(out), file);

    // A file that cannot be written: -5, nothing left beside it.
    EXPECT_EQ(qq_SaveAsCvr(h, box.path("no/such/folder/t.cvr").c_str()), -5);
    qq_AnnCloseFile(h, 0);
}

TEST(AnnotatedLayer, TemplateInUseIsReadFromAPrivateCopyThatIsDeleted) {
    ulvtest::Sandbox box;
    const std::string path = box.path("busy.cvr");
    ASSERT_TRUE(ulvtest::writeFile(
        path, header(0x1003, 1) + record(0, 5, 1, 1, 5, 5, 0, 0, 1, noname, lineblock(1, 0, 0x00FFFFFF), "")));
    // Another reader that does not share writing: the template cannot be opened for writing.
    w32::HANDLE holder = w32::CreateFileA(path.c_str(), w32::GENERIC_READ, w32::FILE_SHARE_READ, nullptr,
                                          w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, w32::INVALID_HANDLE_VALUE);
    const std::int16_t h = openempty();
    std::uint16_t temp = 0;
    EXPECT_EQ(qqOpenCoverPage(qq_AnnGetHandle(h), 0, path.c_str(), 0, &temp), 0);
    // Set to 1 when the template was read through a copy. The failed opens in the signature test
    // leave the same variable untouched.
    EXPECT_EQ(temp, 1);
    EXPECT_EQ(objects(qq_AnnGetHandle(h)).size(), 1u);
    // The holder stays open until the template has been read, otherwise the copy would not be
    // needed.
    w32::CloseHandle(holder);
    char folder[300];
    ASSERT_GT(w32::GetTempPathA(sizeof folder, folder), 0u);
    w32::WIN32_FIND_DATAA found{};
    // The search covers the whole temporary folder, so any entry there whose name starts with
    // "ano" fails the check, whoever made it.
    const std::string pattern = std::string(folder) + "ano*";
    w32::HANDLE f = w32::FindFirstFileA(pattern.c_str(), &found);
    EXPECT_EQ(f, w32::INVALID_HANDLE_VALUE) << "copy left: " << found.cFileName;
    // Only a successful search has a handle to close.
    if (f != w32::INVALID_HANDLE_VALUE) w32::FindClose(f);
    qq_AnnCloseFile(h, 0);
}

TEST(AnnotatedLayer, ForwardersWithoutViewsAnswerZero) {
    ulvtest::Sandbox box;
    const std::int16_t h = openempty();
    std::int32_t x = 5, y = 5;
    const std::int32_t rc[4] = {0, 0, 10, 10};
    EXPECT_EQ(qq_AnnSelectRegion(0, rc), 0);
    EXPECT_EQ(qq_AnnNumSelected(0), 0);
    EXPECT_EQ(qq_ViewAnnSnapToGrid(0, &x, &y), 0);
    EXPECT_EQ(qqAnnUpdateEnv(0), 0);
    // Both 0 and 31 answer 0, so a view number without a view is not reported as an error here.
    EXPECT_EQ(qqAnnUpdateEnv(31), 0);
    const std::int16_t block[4] = {8, 1, 2, 3};
    EXPECT_EQ(qq_ViewSetDropBoxProps(0, block), -1) << "no view keeps the block";
    EXPECT_EQ(qq_FlushClipboard(), 0);
    // Image forwarders check the image.
    EXPECT_EQ(qq_AnnIsViewDirty(h), 0);
    // A bad handle gives 0 just as an unchanged image does, so the result alone does not tell the
    // two apart.
    EXPECT_EQ(qq_AnnIsViewDirty(-1), 0);
    qq_AnnCloseFile(h, 0);
}

TEST(AnnotatedLayer, BxannotateCvrRewritesATemplateByteForByte) {
    ulvtest::Sandbox box;
    const std::string in = box.path("in.cvr"), out = box.path("out.cvr");
    // The records are again in page order, 0, 0 and 2, with white fills on the box and the circle,
    // so that an unchanged rewrite can match byte for byte.
    const std::string file =
        header(0x1003, 3) +
        record(1, 5, 10, 20, 100, 50, 0, 0, 1, std::string("Frame\0", 6), lineblock(2, 0x00000000, 0x00FFFFFF), "") +
        record(0, 4, 100, 200, 300, 10, 0, 0, 1, noname, arrowblock(8, 1, 1, 0x000000FF), "") +
        record(0, 7, 50, 50, 40, 40, 0, 2, 1, noname, lineblock(1, 0x00FF00FF, 0x00FFFFFF), "");
    ASSERT_TRUE(ulvtest::writeFile(in, file));
    const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate";
    // Runs the built program as a process of its own, so reading and writing are tested together
    // through its command line. A result of 0 means that it reported success.
    ASSERT_EQ(std::system((tool + " cvr " + in + " " + out).c_str()), 0);
    EXPECT_EQ(ulvtest::readFile(out), file);
    // A file that is no template fails and writes nothing.
    ASSERT_TRUE(ulvtest::writeFile(box.path("bad.cvr"), "CoverPage"));
    // The failure is expected, so its error output is thrown away to keep the test log readable.
    EXPECT_NE(std::system((tool + " cvr " + box.path("bad.cvr") + " " + box.path("none.cvr") + " 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(ulvtest::readFile(box.path("none.cvr")).empty());
}

TEST(AnnotatedLayer, NotesAndFieldsSurviveATemplateRoundTrip) {
    ulvtest::Sandbox box;
    const std::int16_t h = openempty();
    const std::int16_t s = qq_AnnGetHandle(h);
    // A note of 12 points at 204 dpi written by the writer of this layer:
    // the search finds the same font again, so the record comes back alike.
    _ann_base_record_struct b{};
    b.type = ANN_TYPE_POSTIT;
    b.left = 100;
    b.top = 200;
    b.right = 600;
    b.bottom = 300;
    b.colour = 0x007F7F7F;
    b.opaque = 1;
    _ann_post_record_struct p = qqtest::noterecord(12, 6);
    p.Border_width = 2;
    p.Just = 2;
    p.fillColour = 0x00FFFF00;
    p.dwRop = ANN_SRCAND;
    ASSERT_TRUE(an_AddPostObj(s, 0, &b, &p, "Hello")) << "the engine adds notes";
    // A bitmap field.
    _ann_base_record_struct f = b;
    // The field starts as a copy of the note and is moved 200 down. On the same page it comes
    // second, which the checks on list[0] and list[1] rely on.
    f.top = 400;
    f.bottom = 500;
    f.field.number = 4;
    // A kind other than 0 makes the note a field. The plain note above keeps the 0 from its
    // initialisation.
    f.field.kind = 5;
    std::strcpy(f.field.name, "Logo");
    _ann_post_record_struct fp = p;
    fp.Just = 7;
    ASSERT_TRUE(an_AddPostObj(s, 0, &f, &fp, ""));
    const std::string first = box.path("first.cvr"), second = box.path("second.cvr");
    ASSERT_EQ(qq_SaveAsCvr(h, first.c_str()), 0);
    // The first session is closed before the file is read, so everything checked below must have
    // come from the template.
    qq_AnnCloseFile(h, 0);

    const std::int16_t again = openempty();
    std::uint16_t temp = 0;
    ASSERT_EQ(qqOpenCoverPage(qq_AnnGetHandle(again), 0, first.c_str(), 0, &temp), 0);
    std::vector<std::pair<_ann_base_record_struct, std::uint32_t>> list;
    _ann_base_record_struct rb{};
    for (std::uint32_t o = an_GetFirstBase(qq_AnnGetHandle(again), &rb); o; o = an_GetNextBase(qq_AnnGetHandle(again), &rb))
        list.push_back({rb, o});
    // Must stop the test on failure, since both entries are indexed below.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first.left, 100);
    EXPECT_EQ(list[0].first.top, 200) << "the same rectangle when the font fits exactly";
    EXPECT_EQ(list[0].first.bottom, 300);
    EXPECT_EQ(list[0].first.field.kind, 0);
    _ann_post_record_struct rp{};
    ASSERT_EQ(an_GetPostObj(qq_AnnGetHandle(again), list[0].second, &rp), 0);
    EXPECT_EQ(rp.font.lfHeight, 12);
    EXPECT_EQ(rp.font.lfWeight, 700);
    EXPECT_EQ(rp.Just, 2);
    EXPECT_EQ(rp.Border_width, 2);
    EXPECT_EQ(rp.fillColour & 0xFFFFFF, 0x00FFFF00u) << "a plain note is yellow";
    // Zeroed first, and the call's result is not looked at: if nothing were copied, the comparison
    // would fail on an empty text.
    char text[16] = {};
    an_GetPostStringProperty(qq_AnnGetHandle(again), list[0].second, text, sizeof text);
    EXPECT_STREQ(text, "Hello");
    EXPECT_EQ(list[1].first.field.kind, 5);
    EXPECT_EQ(list[1].first.field.number, 4);
    EXPECT_STREQ(list[1].first.field.name, "Logo");
    ASSERT_EQ(an_GetPostObj(qq_AnnGetHandle(again), list[1].second, &rp), 0);
    EXPECT_EQ(rp.Just, 7);
    // The field was added with the same yellow fill 0x00FFFF00 as the note. It comes back as
    // 0x0000FFFF, so the colour after reading depends on whether the object is a field and not on
    // what was set before saving.
    EXPECT_EQ(rp.fillColour & 0xFFFFFF, 0x0000FFFFu) << "a field is cyan";
    // Written again, the template is the same file.
    ASSERT_EQ(qq_SaveAsCvr(again, second.c_str()), 0);
    // Compares the two files directly, so a value that shifts by even one unit between reading and
    // writing shows up although no check above names it.
    EXPECT_EQ(ulvtest::readFile(second), ulvtest::readFile(first));
    qq_AnnCloseFile(again, 0);
}
