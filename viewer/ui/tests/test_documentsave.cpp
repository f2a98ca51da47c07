// Save of a fax whose annotations live in an annotation file beside it
// ("fax.ANO" beside "fax.tif", which opening takes without asking): where
// the annotations go, what becomes of the image, and what the next opening
// shows.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document.h"
#include "objects.h"
#include "sandbox.h"
#include "targetrig.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "viewerwindows.h"

namespace fs = std::filesystem;
using ulvtest::TargetKind;
using ulvtest::TargetRig;

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pages of a TIFF as libtiff reads it; -1 when libtiff cannot open it.
int tiffPages(const std::string& path) {
    TIFFErrorHandler quiet = TIFFSetErrorHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "r");
    TIFFSetErrorHandler(quiet);
    if (!t) return -1;
    int n = TIFFNumberOfDirectories(t);
    TIFFClose(t);
    return n;
}

// The left edges of the rectangles of a session's objects, in list order:
// each fixture's rectangle has its own left edge.
std::vector<std::int32_t> lefts(std::int16_t image) {
    std::vector<std::int32_t> out;
    _ann_base_record_struct b{};
    const std::int16_t session = qq_AnnGetHandle(image);
    for (std::uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b)) out.push_back(b.left);
    return out;
}

std::vector<std::int32_t> leftsAfterOpening(const std::string& path) {
    viewerui::CImgviewDoc doc;
    if (!doc.OnOpenDocument(path)) return {-1};
    return lefts(doc.image());
}

int workFilesIn(const std::string& folder) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder)) n += e.path().filename().string().rfind("bxv", 0) == 0;
    return n;
}

constexpr std::int32_t kOld = 100, kNew = 700;

struct DocumentSaveTest : ViewerTest {
    std::string fax = box.path("fax.tif");
    std::string twin = box.path("fax.ANO");

    void SetUp() override {
        ViewerTest::SetUp();
        ASSERT_TRUE(writeFax(fax, 2));
        ASSERT_EQ(tiffPages(fax), 2);
    }
    // fax.ANO beside fax.tif with one rectangle at kOld, written by the kit.
    void writeTwin() {
        char name[QQ_NAME_BUFFER] = {};
        std::strncpy(name, fax.c_str(), sizeof name - 1);
        const std::int16_t h = qq_AnnOpenFile(0, name, 0, 1);
        ASSERT_GE(h, 0);
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(h), ANN_TYPE_RECT, kOld, 100, kOld + 300, 400, 1, 8));
        ASSERT_EQ(qq_AnnSaveImage(h, twin.c_str(), 34), 0);
        qq_AnnCloseFile(h, 0);
        ASSERT_EQ(leftsAfterOpening(fax), std::vector<std::int32_t>{kOld});
    }
    // Opens fax.tif, adds a rectangle at kNew (beside whatever opening took)
    // and saves with the given answer to the burn-in question; whether the
    // question was asked goes to `asked`.
    viewerui::CImgviewDoc::SaveResult annotateAndSave(bool answer, bool& asked) {
        viewerui::CImgviewDoc doc;
        if (!doc.OnOpenDocument(fax)) return viewerui::CImgviewDoc::SaveResult::Failed;
        qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, kNew, 100, kNew + 300, 400, 1, 8);
        asked = false;
        return doc.save([&] {
            asked = true;
            return answer;
        });
    }
};

// With a twin the annotations are saved into it, whatever the burn-in
// answer would have been: the image stays byte for byte as it was, and the
// next opening shows the annotations once, old and new.
TEST_F(DocumentSaveTest, ATwinTakesTheAnnotationsAndTheImageStays) {
    for (bool answer : {true, false}) {
        SCOPED_TRACE(answer ? "Yes" : "No");
        fs::remove(twin);
        writeTwin();
        const std::string image = bytesOf(fax);
        bool asked = true;
        EXPECT_EQ(annotateAndSave(answer, asked), viewerui::CImgviewDoc::SaveResult::Saved);
        EXPECT_FALSE(asked);
        EXPECT_TRUE(bytesOf(fax) == image) << "the image changed";
        EXPECT_EQ(tiffPages(fax), 2);
        EXPECT_EQ(leftsAfterOpening(fax), (std::vector<std::int32_t>{kOld, kNew}));
        EXPECT_EQ(workFilesIn(box.dir()), 0);
    }
}

// The document keeps the name the user opened (title, printing); only the
// save goes to the twin, and the document reopened after the save is the
// twin again.
TEST_F(DocumentSaveTest, TheReopenedDocumentStillSavesIntoItsTwin) {
    writeTwin();
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax));
    EXPECT_EQ(doc.path(), fax);
    EXPECT_EQ(doc.annotationTarget(), twin);
    const std::string image = bytesOf(fax);
    for (std::int32_t left : {kNew, kNew + 200}) {
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, left, 100, left + 100, 400, 1, 8));
        EXPECT_EQ(doc.save([] { return true; }), viewerui::CImgviewDoc::SaveResult::Saved);
        EXPECT_EQ(doc.path(), fax);
        EXPECT_EQ(doc.annotationTarget(), twin);
    }
    EXPECT_EQ(lefts(doc.image()), (std::vector<std::int32_t>{kOld, kNew, kNew + 200}));
    EXPECT_TRUE(bytesOf(fax) == image) << "the image changed";
}

// Without a twin, No keeps the annotations apart: they go to the twin the
// next opening takes, and the fax stays a TIFF any program reads. Yes burns
// them into the fax, which stays a TIFF, and leaves no twin behind.
TEST_F(DocumentSaveTest, WithoutATwinTheFaxStaysATiff) {
    const std::string image = bytesOf(fax);
    bool asked = false;
    EXPECT_EQ(annotateAndSave(false, asked), viewerui::CImgviewDoc::SaveResult::Saved);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(bytesOf(fax) == image) << "the image changed";
    EXPECT_EQ(tiffPages(fax), 2);
    EXPECT_TRUE(fs::exists(twin));
    EXPECT_EQ(leftsAfterOpening(fax), std::vector<std::int32_t>{kNew});

    fs::remove(twin);
    EXPECT_EQ(annotateAndSave(true, asked), viewerui::CImgviewDoc::SaveResult::Saved);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(bytesOf(fax) != image) << "nothing burnt in";
    EXPECT_EQ(tiffPages(fax), 2);
    EXPECT_FALSE(fs::exists(twin));
    EXPECT_EQ(leftsAfterOpening(fax), std::vector<std::int32_t>{});
    EXPECT_EQ(workFilesIn(box.dir()), 0);
}

// When the annotation file cannot take the place of its name (here a folder
// is in the way), nothing changes: the fax is byte for byte as it was, no
// work file is left and the annotations stay unsaved.
TEST_F(DocumentSaveTest, AFailedSaveChangesNoFile) {
    fs::create_directory(twin);
    ulvtest::writeFile(twin + "/keep", "x");
    const std::string image = bytesOf(fax);
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax));
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, kNew, 100, kNew + 300, 400, 1, 8));
    EXPECT_EQ(doc.save([] { return false; }), viewerui::CImgviewDoc::SaveResult::Failed);
    EXPECT_TRUE(doc.isDirty());
    EXPECT_TRUE(bytesOf(fax) == image) << "the image changed";
    EXPECT_TRUE(fs::is_directory(twin));
    EXPECT_EQ(workFilesIn(box.dir()), 0);
}

// A document that is an annotation file itself is saved in place; nothing
// appears beside it.
TEST_F(DocumentSaveTest, AnAnnotationFileIsSavedInPlace) {
    writeTwin();
    const std::string own = box.path("copy.ano");
    fs::copy_file(twin, own);
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(own));
    EXPECT_EQ(doc.annotationTarget(), own);
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, kNew, 100, kNew + 300, 400, 1, 8));
    bool asked = false;
    EXPECT_EQ(doc.save([&] { return asked = true; }), viewerui::CImgviewDoc::SaveResult::Saved);
    EXPECT_FALSE(asked);
    EXPECT_EQ(leftsAfterOpening(own), (std::vector<std::int32_t>{kOld, kNew}));
    EXPECT_FALSE(fs::exists(box.path("copy.ANO")));
    EXPECT_EQ(leftsAfterOpening(fax), std::vector<std::int32_t>{kOld});
}

// A document opened through a link or under one of its names is saved into
// the file the link names, under all its names: the link stays a link, the
// names stay one file, and the file shows the new annotations. The same for
// a fax burnt in through a link.
TEST_F(DocumentSaveTest, SaveWritesTheFileALinkOrAnotherNameLeadsTo) {
    writeTwin();
    const std::string annotations = bytesOf(twin);
    for (TargetKind kind : {TargetKind::regular, TargetKind::symlink, TargetKind::hardlink}) {
        SCOPED_TRACE(ulvtest::targetKindName(kind));
        const std::string folder = box.path(std::string("k-") + ulvtest::targetKindName(kind));
        ASSERT_TRUE(fs::create_directory(folder));
        TargetRig rig(folder, kind, "doc.ano", annotations);
        ASSERT_TRUE(rig.available());
        viewerui::CImgviewDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(rig.name()));
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, kNew, 100, kNew + 300, 400, 1, 8));
        EXPECT_EQ(doc.save([] { return false; }), viewerui::CImgviewDoc::SaveResult::Saved) << doc.writeError();
        doc.OnCloseDocument();
        EXPECT_TRUE(rig.check(true));
        EXPECT_EQ(leftsAfterOpening(rig.file()), (std::vector<std::int32_t>{kOld, kNew}));
    }
    fs::remove(twin);
    const std::string image = bytesOf(fax);
    for (TargetKind kind : {TargetKind::symlink, TargetKind::hardlink}) {
        SCOPED_TRACE(std::string("burnt in, ") + ulvtest::targetKindName(kind));
        const std::string folder = box.path(std::string("b-") + ulvtest::targetKindName(kind));
        ASSERT_TRUE(fs::create_directory(folder));
        TargetRig rig(folder, kind, "fax.tif", image);
        viewerui::CImgviewDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(rig.name()));
        ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, kNew, 100, kNew + 300, 400, 1, 8));
        EXPECT_EQ(doc.save([] { return true; }), viewerui::CImgviewDoc::SaveResult::Saved) << doc.writeError();
        doc.OnCloseDocument();
        EXPECT_TRUE(rig.check(true));
        EXPECT_TRUE(bytesOf(rig.file()) != image) << "nothing burnt in";
        EXPECT_EQ(tiffPages(rig.file()), 2);
    }
}

// Export onto every kind of target, as an annotation file and burnt in: a
// file kind holds what an export to a new file holds (the TIFF libtiff
// reads), through its link or under every name; a device stays a device, a
// FIFO's reader gets the bytes; a socket or a folder fails, named in the
// reason, and stays as it was.
TEST_F(DocumentSaveTest, ExportTreatsEveryKindOfTargetByWhatItIs) {
    viewerui::CImgviewDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(fax));
    ASSERT_TRUE(qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, kNew, 100, kNew + 300, 400, 1, 8));
    for (int filter : {6, 1}) {
        SCOPED_TRACE(filter == 6 ? "annotation file" : "burnt in");
        const std::string plain = box.path(filter == 6 ? "plain.ano" : "plain.tif");
        ASSERT_EQ(doc.exportTo(plain, filter, false), viewerui::CImgviewDoc::ExportResult::Written);
        const std::string expected = bytesOf(plain);
        for (TargetKind kind : ulvtest::allTargetKinds()) {
            SCOPED_TRACE(ulvtest::targetKindName(kind));
            const std::string folder = box.path("f" + std::to_string(filter) + "-" + ulvtest::targetKindName(kind));
            ASSERT_TRUE(fs::create_directory(folder));
            TargetRig rig(folder, kind, "out.file");
            if (!rig.available()) continue;
            const auto r = doc.exportTo(rig.name(), filter, false);
            if (kind == TargetKind::fifo || rig.holdsContent()) EXPECT_TRUE(rig.received() == expected);
            EXPECT_TRUE(rig.check(r == viewerui::CImgviewDoc::ExportResult::Written));
            if (rig.refused()) {
                EXPECT_EQ(r, viewerui::CImgviewDoc::ExportResult::Failed);
                EXPECT_NE(doc.writeError().find("cannot write " + rig.name()), std::string::npos) << doc.writeError();
            }
            if (filter == 1 && rig.holdsContent()) EXPECT_EQ(tiffPages(rig.file()), 2);
        }
    }
}

// A save whose folder the user may not write says which folder, for a file
// the user may write too (a save takes the document's images out beside it,
// so it needs the folder), and changes nothing.
TEST_F(DocumentSaveTest, AFailedSaveSaysWhichFolderAndWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    writeTwin();
    const std::string folder = box.path("shared");
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string own = folder + "/doc.ano", closed = folder + "/closed.ano";
    fs::copy_file(twin, own);
    fs::copy_file(twin, closed);
    ::chmod(box.dir().c_str(), 0755);
    ::chmod(fax.c_str(), 0644);
    ::chmod(closed.c_str(), 0644);
    ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    const std::string runtime = box.path("nobody-run");
    ASSERT_TRUE(fs::create_directory(runtime));
    ::chmod(runtime.c_str(), 0700);
    ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
    const std::string before = bytesOf(own), closedBefore = bytesOf(closed);
    struct stat was {};
    ASSERT_EQ(::stat(own.c_str(), &was), 0);
    for (const std::string& file : {own, closed}) {
        SCOPED_TRACE(file);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            viewerui::CImgviewDoc doc;
            if (!doc.OnOpenDocument(file)) ::_exit(2);
            qqtest::addrect(qq_AnnGetHandle(doc.image()), ANN_TYPE_RECT, kNew, 100, kNew + 300, 400, 1, 8);
            const auto saved = doc.save([] { return false; });
            if (saved != viewerui::CImgviewDoc::SaveResult::Failed) ::_exit(3);
            ::_exit(doc.writeError().find("the folder " + folder + " may not be written") != std::string::npos ? 0 : 4);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2 not opened, 3 not failed, 4 another reason";
    }
    EXPECT_TRUE(bytesOf(own) == before);
    struct stat is {};
    ASSERT_EQ(::stat(own.c_str(), &is), 0);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_TRUE(bytesOf(closed) == closedBefore);
}

}  // namespace
