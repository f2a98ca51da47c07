// The layer's saves and burns as the viewer and bxannotate make them: a
// document saved again after its file was squeezed, targets that are the
// document's own images, the modes of what they write, and burns that stop
// or have no page to write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "anofile_fixture.h"
#include "cvrbytes.h"
#include "faxfiles.h"
#include "objects.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"

namespace fs = std::filesystem;

namespace {

// A fine fax whose page p has a black run from 0 to 100 + 100 p on every line.
void faxof(const std::string& path, int pages) {
    std::vector<faxtest::Page> out(static_cast<std::size_t>(pages));
    for (int p = 0; p < pages; ++p) {
        out[p].width = 1728;
        out[p].height = 200;
        out[p].yres = 196;
        out[p].lines.assign(200, faxtest::blackruns({{0, 100 + 100 * p}}));
    }
    ASSERT_TRUE(faxtest::writewithlibtiff(path, out));
}

std::int16_t opendoc(const std::string& path) {
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, path.c_str());
    return qq_AnnOpenFile(0, name, 1, 1);
}

int modeof(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

std::set<std::string> namesin(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// The pages of a document burnt in, as libtiff reads them.
std::vector<faxtest::Page> burnt(std::int16_t h, const std::string& out) {
    if (qq_AnnMergeFile(h, out.c_str(), 0, 0, 0x7FFF, 0, 0, 0, 0, 0, 0) != 0) return {};
    return faxtest::readwithlibtiff(out);
}

bool samepages(const std::vector<faxtest::Page>& a, const std::vector<faxtest::Page>& b) {
    if (a.empty() || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].width != b[i].width || a[i].height != b[i].height || a[i].lines != b[i].lines) return false;
    return true;
}

}  // namespace

// The road the viewer takes: a document whose fax and stamps are embedded
// (a stamp's bytes first), the first stamp deleted, saved in place (the
// section is squeezed and the fax moves), then to another name with its
// images linked, then in place again. Every save answers 0, the handle
// shows its page after each, and every file written burns in as the
// document did.
TEST(LayerSaves, SavesAfterTheFileWasSqueezedKeepTheDocument) {
    ulvtest::Sandbox box;
    faxof(box.path("fax.tif"), 1);
    const std::vector<std::uint8_t> fax = anotest::readAll(box.path("fax.tif"));
    QImage seal(120, 120, QImage::Format_RGB32);
    std::uint32_t x = 7;
    for (int y = 0; y < 120; ++y)
        for (int i = 0; i < 120; ++i) seal.setPixel(i, y, (x = x * 1103515245u + 12345u) >> 8);
    ASSERT_TRUE(seal.save(QString::fromStdString(box.path("seal.png")), "PNG"));
    const std::vector<std::uint8_t> first = anotest::readAll(box.path("seal.png"));
    const std::vector<std::uint8_t> second = anotest::png(30, 10, box.path("small.png"));
    using namespace anotest;
    const std::uint32_t firstAt = 92 + 170, faxAt = static_cast<std::uint32_t>(firstAt + first.size() + 170),
                        secondAt = static_cast<std::uint32_t>(faxAt + fax.size() + 170);
    Bytes f = header(92, 0);
    imageRecord(f, faxAt - 170, "seal.png", first, 0);
    imageRecord(f, secondAt - 170, "fax.tif", fax, 0);
    imageRecord(f, 0, "small.png", second, 0);
    f.set32(68, static_cast<std::uint32_t>(f.size()));
    pageRecord(f, 0, 0, "*", 0, faxAt, static_cast<std::uint32_t>(fax.size()), 3);
    objectHeader(f, ANN_TYPE_BITMAP, 500, 10, 620, 130, 0, 0, ANN_SRCAND);
    stampRecord(f, "*", firstAt, static_cast<std::uint32_t>(first.size()), 120, 120, 1);
    objectHeader(f, ANN_TYPE_RECT, 700, 20, 900, 120, 0, 0, ANN_SRCAND);
    shapeRecord(f, 3, 0, 0, 0, 0);
    objectHeader(f, ANN_TYPE_BITMAP, 1000, 10, 1300, 110, 0, 0, ANN_SRCAND);
    stampRecord(f, "*", secondAt, static_cast<std::uint32_t>(second.size()), 30, 10, 1);
    const std::string doc = box.path("doc.ano");
    writeAll(doc, f.b);

    const std::int16_t h = opendoc(doc);
    ASSERT_GE(h, 0) << qq_GetLastError();
    _ann_base_record_struct b{};
    const std::uint32_t stamp = an_GetFirstBase(qq_AnnGetHandle(h), &b);
    ASSERT_EQ(an_DeleteAnnotation(qq_AnnGetHandle(h), 0, stamp), 0);
    const std::vector<faxtest::Page> want = burnt(h, box.path("want.tif"));
    ASSERT_EQ(want.size(), 1u);
    const struct {
        const char* target;
        std::uint16_t flags;
    } saves[] = {{"doc.ano", 0x22}, {"linked.ano", 0x11}, {"doc.ano", 0x22}, {"doc.ano", 0x21}};
    for (const auto& save : saves) {
        SCOPED_TRACE(std::string(save.target) + " " + std::to_string(save.flags));
        ASSERT_EQ(qq_AnnSaveImageEx(h, box.path(save.target).c_str(), save.flags, 1), 0) << qq_GetLastError();
        EXPECT_EQ(qq_GetTrueImgHeight(h), 200) << "the page is shown again";
        EXPECT_TRUE(samepages(burnt(h, box.path("now.tif")), want)) << "the document as it was";
        const std::int16_t again = opendoc(box.path(save.target));
        ASSERT_GE(again, 0) << qq_GetLastError();
        EXPECT_TRUE(samepages(burnt(again, box.path("read.tif")), want)) << "the file written";
        EXPECT_EQ(qq_AnnCloseFile(again, 0), 0);
    }
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// The layer's saves refuse a target that is the document's page image
// (by its name or through a link), with the engine's code as the last
// error; the fax keeps its bytes and the handle still shows it.
TEST(LayerSaves, TheDocumentsOwnImagesAreNoTarget) {
    ulvtest::Sandbox box;
    faxof(box.path("fax.tif"), 1);
    fs::create_symlink(box.path("fax.tif"), box.path("link.tif"));
    const std::string bytes = ulvtest::readFile(box.path("fax.tif"));
    const std::int16_t h = opendoc(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, 10, 10, 200, 100));
    for (const char* target : {"fax.tif", "link.tif"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(qq_AnnSaveImageEx(h, box.path(target).c_str(), 0x11, 1), -1);
        EXPECT_EQ(qq_GetLastError(), -23);
        EXPECT_EQ(qq_SaveAsCvr(h, box.path(target).c_str()), -5);
        EXPECT_EQ(qq_GetLastError(), -23);
        EXPECT_EQ(ulvtest::readFile(box.path("fax.tif")), bytes);
        EXPECT_EQ(qq_GetTrueImgHeight(h), 200);
    }
    EXPECT_EQ(qq_AnnIsViewDirty(h), 1) << "nothing was saved";
    EXPECT_EQ(qq_AnnSaveImageEx(h, box.path("fax.ano").c_str(), 0x11, 1), 0);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// A burn or a template save onto a file keeps that file's mode; a new burnt
// file, one a page included, takes the mode of the document it comes from
// (within the umask, 022 here). Nothing is left beside them.
TEST(LayerSaves, BurnsAndTemplatesKeepModes) {
    ulvtest::Sandbox box;
    const struct {
        const char* what;
        bool perpage, template_;
        std::vector<std::pair<const char*, int>> before;  // files there before, their modes
        std::vector<std::pair<const char*, int>> after;
    } rows[] = {
        {"onto another fax", false, false, {{"out.tif", 0640}}, {{"out.tif", 0640}}},
        {"to a new file", false, false, {}, {{"out.tif", 0600}}},
        {"a file a page, one there", true, false, {{"OUT01.TIF", 0640}}, {{"OUT.TIF", 0600}, {"OUT01.TIF", 0640}}},
        {"a template onto its file", false, true, {{"out.cvr", 0640}}, {{"out.cvr", 0640}}},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string dir = box.path("case" + std::to_string(n++));
        fs::create_directory(dir);
        faxof(dir + "/fax.tif", 2);
        ASSERT_EQ(::chmod((dir + "/fax.tif").c_str(), 0600), 0);
        for (const auto& [name, mode] : row.before) {
            ASSERT_TRUE(ulvtest::writeFile(dir + "/" + name, "old"));
            ASSERT_EQ(::chmod((dir + "/" + name).c_str(), static_cast<mode_t>(mode)), 0);
        }
        const std::int16_t h = opendoc(dir + "/fax.tif");
        ASSERT_GE(h, 0);
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, 10, 10, 200, 100));
        const std::string target = dir + "/" + row.after[0].first;
        if (row.template_) {
            EXPECT_EQ(qq_SaveAsCvr(h, target.c_str()), 0);
        } else {
            EXPECT_EQ(qq_AnnMergeFile(h, target.c_str(), 0, 0, 0x7FFF, 0, row.perpage ? 1 : 0, 0, 0, 0, 0), 0);
        }
        EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
        std::set<std::string> names = {"fax.tif"};
        for (const auto& [name, mode] : row.after) {
            EXPECT_EQ(modeof(dir + "/" + name), mode) << name;
            EXPECT_NE(ulvtest::readFile(dir + "/" + name), "old") << name;
            names.insert(name);
        }
        EXPECT_EQ(namesin(dir), names);
    }
}

// A burn that stops at a page of more than two colours leaves the files of
// the output's names as they were, one file a page or not.
TEST(LayerSaves, ABurnThatStopsLeavesTheFilesItWouldReplace) {
    ulvtest::Sandbox box;
    faxof(box.path("fax.tif"), 2);
    QImage colour(64, 64, QImage::Format_RGB32);
    colour.fill(qRgb(255, 255, 255));
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) colour.setPixel(x, y, qRgb(255, 0, 0));
    ASSERT_TRUE(colour.save(QString::fromStdString(box.path("colour.png")), "PNG"));
    const std::int16_t h = opendoc(box.path("fax.tif"));
    ASSERT_GE(h, 0);
    ASSERT_EQ(an_SetBasePage((box.path("colour.png") + ";0").c_str(), qq_AnnGetHandle(h), 1), 0);
    for (const std::string& name : {"OUT.TIF", "OUT01.TIF", "one.tif"})
        ASSERT_TRUE(ulvtest::writeFile(box.path(name), "kept " + name));
    const std::set<std::string> before = namesin(box.dir());
    EXPECT_EQ(qq_AnnMergeFile(h, box.path("OUT.TIF").c_str(), 0, 0, 1, 0, 1, 0, 0, 0, 0), 4);
    EXPECT_EQ(qq_AnnMergeFile(h, box.path("one.tif").c_str(), 0, 0, 1, 0, 0, 0, 0, 0, 0), 4);
    for (const std::string& name : {"OUT.TIF", "OUT01.TIF", "one.tif"})
        EXPECT_EQ(ulvtest::readFile(box.path(name)), "kept " + name);
    EXPECT_EQ(namesin(box.dir()), before);
    EXPECT_EQ(qq_AnnCloseFile(h, 0), 0);
}

// bxannotate burn with a first page past the document's fails with a
// message and writes nothing, one file a page or not.
TEST(LayerSaves, BurningFromAPagePastTheLastFails) {
    ulvtest::Sandbox box;
    faxof(box.path("fax.tif"), 2);
    const std::string tool = std::string(ULV_PROGRAM_DIR) + "/bxannotate burn '" + box.path("fax.tif") + "' '" +
                             box.path("out.tif") + "'";
    for (const std::string extra : {" --first 3", " --first 3 --per-page", " --first 2 --last 1"}) {
        SCOPED_TRACE(extra);
        std::string said;
        EXPECT_NE(faxtest::run(tool + extra + " 2>&1", &said), 0);
        EXPECT_FALSE(said.empty());
        EXPECT_EQ(namesin(box.dir()).count("out.tif"), 0u);
    }
    EXPECT_EQ(faxtest::run(tool + " --first 2 --per-page"), 0);
    EXPECT_EQ(faxtest::readwithlibtiff(box.path("out.tif")).size(), 1u);
}
