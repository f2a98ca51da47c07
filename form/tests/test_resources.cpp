// The form's resource module: a text for every number the form uses, each
// taking exactly the arguments the form formats it with, and the message
// boxes built from them.
#include <gtest/gtest.h>

#include <string>

#include "bxform/sharedfuncs.h"
#include "formfixture.h"
#include "w32/window.h"

namespace {

using namespace bxform;

// The conversions of a format, in order ("s" per %s, "d" per %d).
std::string conversions(const std::u16string& format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') continue;
        std::size_t j = i + 1;
        while (j < format.size() && std::u16string_view(u"-+ #0123456789.l").find(format[j]) != std::u16string_view::npos)
            ++j;
        if (j < format.size() && format[j] == u'%') {
            i = j;
            continue;
        }
        if (j < format.size()) out += static_cast<char>(format[j]);
        i = j;
    }
    return out;
}

TEST(FormResources, EveryNumberHasATextWithItsArguments) {
    formtest::Fixture f;
    struct Entry { w32::UINT id; const char* args; } entries[] = {
        {1, ""}, {2, ""}, {3, ""}, {4, ""}, {104, ""}, {105, ""}, {106, ""}, {107, ""},
        {108, "s"}, {109, ""}, {110, "s"}, {111, "ss"}, {113, ""}, {129, ""}, {130, ""}, {131, ""},
        {132, "s"}, {133, "s"}, {134, ""}, {137, ""}, {138, ""}, {139, ""}, {141, ""}, {142, ""},
        {143, ""}, {150, ""}, {151, ""}, {152, ""}, {200, ""}, {201, ""}, {202, ""}, {300, ""},
        {2001, ""}, {2003, ""}, {2500, ""}, {2501, ""}, {2502, ""}, {2503, ""}, {2504, ""},
        {2600, ""}, {2601, ""}, {2602, ""}, {2603, ""}, {2607, ""}, {2608, "ss"},
        {2700, ""}, {2701, ""}, {2702, "s"}, {2703, "ss"}, {2705, "ss"}, {2706, "s"}, {2707, "ss"},
        {2708, ""}, {2709, "ss"}, {2710, "s"}, {2711, ""}, {3016, ""}, {4000, "s"}, {4020, "ssd"}, {0xE000, ""},
    };
    for (auto e : entries) {
        std::u16string t = f.text(e.id);
        EXPECT_FALSE(t.empty()) << e.id;
        EXPECT_EQ(conversions(t), e.args) << e.id;
    }
    // 2704 is formatted with four arguments after a typed entry and with two
    // from the recipient dialog: it may use only the first two.
    EXPECT_EQ(conversions(f.text(2704)), "ss");
    for (w32::UINT id = 3000; id <= 3015; ++id) EXPECT_EQ(conversions(f.text(id)), "") << id;
    for (w32::UINT id = 4001; id <= 4019; ++id) {
        if (id == 4018) continue;
        EXPECT_EQ(conversions(f.text(id)), "") << id;
    }
}

TEST(SharedFuncs, BoxesTheirCaptionsExitAndFocus) {
    formtest::Fixture f;
    CSharedFuncs& s = *f.shared;
    w32::HWND owner = w32::hwndFromId(7), focus = w32::hwndFromId(8);

    EXPECT_EQ(s.MessageBoxFromId(131, 0, MB_ICONERROR, 0, owner, focus), 1);
    EXPECT_EQ(f.ui.boxes.back().text, f.text(131));
    EXPECT_EQ(f.ui.boxes.back().caption, f.text(0xE000));
    EXPECT_EQ(f.ui.focused.back(), focus);

    s.SetSmsMode(1);
    s.MessageBoxText(u"x", 0, MB_ICONWARNING, 0, owner, nullptr);
    EXPECT_EQ(f.ui.boxes.back().caption, f.text(143));
    s.MessageBoxText(u"x", 0, MB_ICONWARNING, 0, nullptr, nullptr);
    EXPECT_EQ(f.ui.boxes.back().caption, f.text(0xE000));
    s.SetSmsMode(0);
    s.MessageBoxText(u"x", 0, MB_ICONWARNING, 0, owner, nullptr);
    EXPECT_EQ(f.ui.boxes.back().caption, f.text(134));

    // A yes/no box gives the answer and neither ends the process nor moves the focus.
    f.ui.answer = IDNO;
    std::size_t focusCount = f.ui.focused.size();
    EXPECT_EQ(s.MessageBoxText(u"q", 1, MB_ICONWARNING, 1, owner, focus), IDNO);
    EXPECT_EQ(f.ui.boxes.back().style, MB_ICONWARNING | MB_YESNO);
    EXPECT_TRUE(f.ui.exits.empty());
    EXPECT_EQ(f.ui.focused.size(), focusCount);

    // The exit flag ends the process after the box.
    EXPECT_THROW(s.MessageBoxFromId(129, 1, MB_ICONERROR, 0, nullptr, nullptr), formtest::ProcessExit);
    EXPECT_EQ(f.ui.exits, std::vector<int>{0});
}

}  // namespace
