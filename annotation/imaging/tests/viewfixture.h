// A view in slot 0 showing a one-page fine fax (1728 x 2200) opened through
// the layer, its session's geometry set to window = image coordinates, and a
// fake clipboard.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "faxfiles.h"
#include "sandbox.h"
#include "ulvimaging/imaging.h"
#include "vad32an.h"
#include "vad32qq.h"
#include "vad32qq/clipboard.h"
#include "vad32qq/view.h"
#include "viewmodel.h"

namespace viewtest {

// Used both for the page written to disk and for the session's geometry, which keeps the two in
// step.
inline constexpr std::int32_t kWidth = 1728, kHeight = 2200;

// Offers what a test puts on it; `opens` false makes it refuse to be had.
struct FakeClipboard : vad32qq::Clipboard {
    std::map<std::string, std::vector<std::uint8_t>> items;
    QImage picture;
    std::string plain;
    // Kept apart from the text so that an empty string can still count as text on the clipboard.
    bool hasplain = false;
    // Checked by the calls that write or clear. The reading calls answer from the stored items
    // whatever its value.
    bool opens = true;
    // Counts successful clear() calls; the wipe inside a write does not add to it.
    int clears = 0;

    bool hasimage() override { return !picture.isNull(); }
    bool hastext() override { return hasplain; }
    bool hasformat(const std::string& mime) override { return items.count(mime) != 0; }
    bool image(QImage& out) override {
        // The output is overwritten even when there is no picture, unlike data(), which leaves it
        // alone when the format is missing.
        out = picture;
        return !picture.isNull();
    }
    bool text(std::string& utf8) override {
        utf8 = plain;
        return hasplain;
    }
    bool data(const std::string& mime, std::vector<std::uint8_t>& out) override {
        auto it = items.find(mime);
        if (it == items.end()) return false;
        out = it->second;
        return true;
    }
    bool setdata(const std::string& mime, const std::vector<std::uint8_t>& bytes) override {
        // Tested before the wipe, so a refused write keeps the old content. A successful one
        // replaces everything, so one call leaves a single format.
        if (!opens) return false;
        wipe();
        items[mime] = bytes;
        return true;
    }
    bool settext(const std::string& utf8) override {
        if (!opens) return false;
        wipe();
        plain = utf8;
        hasplain = true;
        return true;
    }
    bool clear() override {
        if (!opens) return false;
        ++clears;
        wipe();
        return true;
    }
    void wipe() {
        items.clear();
        picture = QImage();
        plain.clear();
        hasplain = false;
    }
};

inline std::int16_t openfax(const std::string& path) {
    std::vector<faxtest::Page> pages(1);
    pages[0].width = kWidth;
    pages[0].height = kHeight;
    pages[0].yres = 196;
    pages[0].lines.assign(kHeight, faxtest::whiteline());
    EXPECT_TRUE(faxtest::writewithlibtiff(path, pages));
    char name[QQ_NAME_BUFFER];
    std::strcpy(name, path.c_str());
    return qq_AnnOpenFile(0, name, 1, 1);
}

struct posted {
    std::uint32_t owner, message;
    std::uintptr_t wparam;
    std::intptr_t lparam;
    // Compares all four fields, which lets a test match whole lists of notifications.
    bool operator==(const posted&) const = default;
};

inline std::vector<posted>& notifications() {
    // One list shared by the sink and the tests. Being static it outlives a test, so SetUp has to
    // empty it.
    static std::vector<posted> all;
    return all;
}

inline constexpr std::uint32_t kOwner = 77;

class ViewFixture : public testing::Test {
protected:
    void SetUp() override {
        image = openfax(box.path("LETTER.TIF"));
        ASSERT_GE(image, 0) << qq_GetLastError();
        session = qq_AnnGetHandle(image);
        ASSERT_GE(session, 0);
        _ann_env_struct env{};
        env.hWnd = 0;
        // Client, scaled and image sizes are equal and the scale is 100, so a mouse point such as
        // (300, 200) is the same pixel in the image.
        env.clientWidth = env.scaledWidth = env.imageWidth = kWidth;
        env.clientHeight = env.scaledHeight = env.imageHeight = kHeight;
        env.scale = env.aspect = 100;
        env.resolution = 204;
        an_UpdateAnnotationEnv(session, 0, &env);
        vad32qq::view& v = vad32qq::views()[0];
        // The slot is filled by hand and no window is opened. Assigning a fresh view first drops
        // whatever an earlier user of the slot left.
        v = vad32qq::view{};
        v.inuse = true;
        v.index = 0;
        v.image = image;
        v.owner = kOwner;
        // Lends the address of a fixture member, so TearDown has to take it back before the
        // fixture is destroyed.
        vad32qq::setclipboard(&clip);
        notifications().clear();
        vad32qq::setnotifysink([](std::uint32_t owner, std::uint32_t message, std::uintptr_t wparam,
                                  std::intptr_t lparam) { notifications().push_back({owner, message, wparam, lparam}); });
    }
    void TearDown() override {
        vad32qq::setclipboard(nullptr);
        vad32qq::setnotifysink(nullptr);
        // Slots are emptied before the image is closed, so none still names it. The loop covers
        // the others too, in case a test used more than slot 0.
        for (auto& v : vad32qq::views()) v = vad32qq::view{};
        qq_AnnCloseFile(image, 0);
    }

    std::uint32_t addrect(std::uint16_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        _ann_base_record_struct base{};
        base.type = type;
        base.left = l;
        base.top = t;
        base.right = r;
        base.bottom = b;
        base.opaque = 1;
        _ann_rect_record_struct rec{};
        rec.size = sizeof rec;
        rec.width = 3;
        rec.dwRop = ANN_SRCAND;
        return an_AddRectObj(session, 0, &base, &rec);
    }
    std::uint32_t addnote(const char* text, std::int32_t l, std::int32_t t) {
        _ann_base_record_struct base{};
        _ann_post_record_struct rec{};
        // Fills both records with defaults, so it has to come before the type and box are set, or
        // it could overwrite them. A note at (100, 50) then spans 100 to 400 and 50 to 250.
        an_GetPostDefaultObj(session, &base, &rec);
        base.type = ANN_TYPE_POSTIT;
        base.left = l;
        base.top = t;
        base.right = l + 300;
        base.bottom = t + 200;
        return an_AddPostObj(session, 0, &base, &rec, text);
    }
    // Selects every object of the page.
    std::int16_t selectall() {
        // The region is selected after entering the select mode. Its corners are the last pixels,
        // 1727 and 2199, not the sizes.
        an_EnterSelectMode(session, 0);
        const std::int32_t all[4] = {0, 0, kWidth - 1, kHeight - 1};
        return an_SelectRegion(session, 0, all);
    }
    std::vector<_ann_base_record_struct> objects() {
        std::vector<_ann_base_record_struct> out;
        _ann_base_record_struct b{};
        // The record is reused for the next object, so the list takes a copy at each step.
        for (std::uint32_t o = an_GetFirstBase(session, &b); o; o = an_GetNextBase(session, &b)) out.push_back(b);
        return out;
    }

    // First of the members, so it is destroyed last, after TearDown has closed the image opened
    // from it.
    ulvtest::Sandbox box;
    FakeClipboard clip;
    std::int16_t image = -1, session = -1;
};

}  // namespace viewtest
