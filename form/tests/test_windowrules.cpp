// The main window's decisions without widgets: command states, priority
// commands, titles, the SMS counter, recipient items, typed entries, the
// flowing layout of a box and the control bar's rows.
#include <gtest/gtest.h>

#include "bxform/commandstate.h"
#include "bxform/formtext.h"
#include "bxform/framelayout.h"
#include "formfixture.h"

namespace {

using namespace bxform;

// Pins the answer of commandState for one command per row: the wanted value is compared as a
// whole, so a change to any of its three fields fails the row. Several commands appear twice with
// one condition changed, which shows what the answer depends on; kEditCut, for example, goes from
// enabled to disabled when only foreground turns false.
TEST(CommandState, TableOfRules) {
    CFaxData data;
    FrameState f;
    struct Case { int command; std::function<void(FrameState&, CFaxData&)> set; CommandState want; } cases[] = {
        {cmd::kEditCopy, [](FrameState& s, CFaxData&) { s.focusIsEdit = true; }, {false, false, false}},
        {cmd::kEditCut, [](FrameState& s, CFaxData&) { s.focusIsEdit = s.focusHasSelection = true; }, {true, false, false}},
        {cmd::kEditCut, [](FrameState& s, CFaxData&) { s.focusIsEdit = s.focusHasSelection = true; s.foreground = false; }, {false, false, false}},
        {cmd::kEditPaste, [](FrameState& s, CFaxData&) { s.focusIsEdit = s.clipboardHasText = true; }, {true, false, false}},
        {cmd::kSelectAll, [](FrameState& s, CFaxData&) { s.focusIsEdit = true; }, {false, false, false}},
        {cmd::kPriorityNormal, nullptr, {true, true, true}},
        {cmd::kPriorityHigh, [](FrameState&, CFaxData& d) { d.priorityHigh = 1; }, {true, true, true}},
        {cmd::kResolutionHigh, nullptr, {true, true, true}},
        {cmd::kResolutionNormal, nullptr, {true, false, true}},
        {cmd::kPriorityMarker, [](FrameState& s, CFaxData&) { s.priorityMarker = true; }, {true, true, false}},
        {cmd::kInsertSignature, [](FrameState& s, CFaxData& d) { s.bodyHasFocus = true; d.useSignature = 1; }, {false, false, false}},
        {cmd::kInsertSignature, [](FrameState& s, CFaxData& d) { s.bodyHasFocus = true; d.useSignature = 1; d.signature = u"Ann"; }, {true, false, false}},
        {cmd::kGatewayAddressBook, nullptr, {false, false, false}},
        {cmd::kAddRecipient, [](FrameState& s, CFaxData&) { s.addressBookOnly = true; }, {false, false, false}},
        {cmd::kToAddRecipient, [](FrameState& s, CFaxData&) { s.addressBookOnly = true; }, {true, false, false}},
        {cmd::kToClear, nullptr, {false, false, false}},
        {cmd::kCcClear, nullptr, {true, false, false}},
        {cmd::kListAddAttachment, [](FrameState& s, CFaxData&) { s.attachmentLimit = true; }, {false, false, false}},
        {cmd::kRemoveAllAttachments, nullptr, {false, false, false}},
        {cmd::kOpenAttachment, [](FrameState& s, CFaxData&) { s.selectedAttachments = 2; }, {false, false, false}},
        {cmd::kFaxSend, nullptr, {true, false, false}},
    };
    // Each row works on its own copy of the default state, so what one setter changes cannot reach
    // the next row. A null setter tests the defaults, and the command number is printed on a
    // failure.
    for (auto& c : cases) {
        FrameState s = f;
        CFaxData d;
        if (c.set) c.set(s, d);
        EXPECT_EQ(commandState(c.command, s, d), c.want) << c.command;
    }
}

// Follows one CFaxData through several commands, because the result of kPriorityHigh depends on
// what the call before it left behind.
TEST(CommandState, PriorityHighTwiceLeavesNormal) {
    CFaxData d;
    bool marker = false;
    d.priorityLow = 1;
    EXPECT_TRUE(applyMessageCommand(cmd::kPriorityHigh, d, marker));
    EXPECT_EQ(d.priorityHigh, 1);
    EXPECT_EQ(d.priorityLow, 0);
    // The same command again works as a toggle: priorityHigh goes from 1 back to 0, and with both
    // flags at 0 the Normal command reads as checked.
    applyMessageCommand(cmd::kPriorityHigh, d, marker);
    EXPECT_EQ(d.priorityHigh, 0);
    EXPECT_TRUE(commandState(cmd::kPriorityNormal, {}, d).checked);
    applyMessageCommand(cmd::kPriorityMarker, d, marker);
    EXPECT_TRUE(marker);
    // The return value tells whether the command was a message setting: true for kPriorityHigh
    // above, false for kFaxSend.
    EXPECT_FALSE(applyMessageCommand(cmd::kFaxSend, d, marker));
}

TEST(FormText, TitlesCounterItemsEntries) {
    formtest::Fixture fx;
    const auto& r = fx.resources;
    // An empty subject is replaced by text 138, and an empty name leaves out the square brackets.
    EXPECT_EQ(windowTitle(r, 0, u"", u"", u"a@b"), r.text(138) + r.text(137) + u" <a@b>");
    EXPECT_EQ(windowTitle(r, 0, u"Hi", u"Ann", u"a@b"), u"Hi" + r.text(137) + u" [Ann <a@b>]");
    // A subject of 101 characters is cut to 100 and gets three dots.
    EXPECT_EQ(windowTitle(r, 0, std::u16string(101, u'x'), u"", u"a"), std::u16string(100, u'x') + u"..." + r.text(137) + u" <a>");
    EXPECT_EQ(windowTitle(r, 1, u"ignored", u"", u"a"), r.text(139) + u" <a>");

    // The counter reads length/parts with 160 characters to a part: 160 still fits one, 161 needs
    // two, and an empty text has 0 parts rather than 1.
    EXPECT_EQ(smsCounterText(0), u"0/0");
    EXPECT_EQ(smsCounterText(1), u"1/1");
    EXPECT_EQ(smsCounterText(160), u"160/1");
    EXPECT_EQ(smsCounterText(161), u"161/2");
    // A CR LF pair counts as one character, so six code units give 5, the same as with a bare LF.
    EXPECT_EQ(smsLength(u"ab\r\ncd"), 5u);
    EXPECT_EQ(smsLength(u"ab\ncd"), 5u);

    // With both names the item reads last name first; with one name the comma goes, and with none
    // the quotes go too.
    EXPECT_EQ(recipientItemText({u"John", u"Smith", u"", u"", u"", u"555", u""}), u"'Smith, John' 555;");
    EXPECT_EQ(recipientItemText({u"John", u"", u"", u"", u"", u"555", u""}), u"'John' 555;");
    EXPECT_EQ(recipientItemText({u"", u"", u"", u"", u"", u"555", u""}), u"555;");

    EXPECT_EQ(splitTypedEntries(u"1;2;3"), (std::vector<std::u16string>{u"1", u"2", u"3"}));
    // Entries keep their leading blank, and a semicolon at the end yields one more, empty entry,
    // so callers must expect both.
    EXPECT_EQ(splitTypedEntries(u"0123; 0456;"), (std::vector<std::u16string>{u"0123", u" 0456", u""}));
    EXPECT_EQ(splitTypedEntries(u"7"), (std::vector<std::u16string>{u"7"}));
    // An entry of 600 characters is cut to 511.
    EXPECT_EQ(splitTypedEntries(std::u16string(600, u'1'))[0].size(), 511u);
    // Backspace is in the accepted set along with the digits and separators.
    for (char16_t c : std::u16string(u"0123456789#*+- ,();.\b")) EXPECT_TRUE(isTypingChar(c)) << int(c);
    for (char16_t c : std::u16string(u"aZ/@_")) EXPECT_FALSE(isTypingChar(c)) << int(c);
    EXPECT_EQ(openErrorTextId(31), 3011u);
    EXPECT_EQ(openErrorTextId(99), 3015u);
}

TEST(FrameLayout, FlowWrapsAndCountsFourLines) {
    BoxMetrics m;
    // Empty box: the typing box spans the width, at least 21 high.
    auto e = flowItems({}, 300, 10, 1, 0, 4, m);
    // The third argument, 10, is raised to 21 here; the 30 in the wide case below is kept, giving
    // 2 to 32.
    EXPECT_EQ(e.typing, (Rect{0, 0, 300, 21}));
    EXPECT_EQ(e.height, 3 + 2 + 14);
    BoxMetrics wide{true};
    EXPECT_EQ(flowItems({}, 300, 30, 1, 0, 4, wide).typing, (Rect{4, 2, 296, 32}));
    // Three items of 100 in 250: two on line one, one on line two.
    auto r = flowItems({{100, 16}, {100, 16}, {100, 16}}, 250, 40, 1, 0, 4, m);
    // Two items and the gap of 1 take 100 + 1 + 100 = 201 of the 250; a third would end at 302, so
    // it wraps to the left edge.
    EXPECT_EQ(r.lines, 2);
    EXPECT_EQ(r.items[1], (Rect{101, 0, 201, 16}));
    EXPECT_EQ(r.items[2], (Rect{0, 16, 100, 32}));
    EXPECT_EQ(r.typing.left, 102);
    EXPECT_EQ(r.height, 3 + 2 + 32);
    // Six lines: the height stays at four.
    std::vector<Size> many(6, Size{200, 16});
    auto six = flowItems(many, 250, 40, 1, 0, 4, m);
    // Two items of 200 do not fit in 250, so each takes a line; lines still reports all 6, while
    // the height stops at 4 * 16 = 64.
    EXPECT_EQ(six.lines, 6);
    EXPECT_EQ(six.height, 3 + 2 + 64);
    // One item wider than the box: overflow adds a scroll bar.
    auto wideItem = flowItems({{400, 16}}, 250, 40, 1, 0, 4, m);
    EXPECT_TRUE(wideItem.overflow);
    EXPECT_EQ(wideItem.height, 3 + 2 + 16 + 16);
}

TEST(FrameLayout, ControlBarRows) {
    // A fixed row height of 21 makes the expected positions plain sums: margins of 8, gaps of 5,
    // so the Cc row starts at 8 + 21 + 5 = 34 and the subject at 60.
    auto h = [](int, int) { return 21; };
    auto fax = layoutControlBar(600, false, false, h);
    EXPECT_EQ(fax.toButton, (Rect{8, 8, 92, 29}));
    EXPECT_EQ(fax.toBox, (Rect{97, 8, 592, 29}));
    EXPECT_EQ(fax.ccButton.top, 34);
    EXPECT_TRUE(fax.subjectShown);
    EXPECT_EQ(fax.subject, (Rect{97, 60, 592, 81}));
    EXPECT_FALSE(fax.attachmentsShown);
    EXPECT_EQ(fax.height, 89);
    auto sms = layoutControlBar(600, true, true, h);
    EXPECT_FALSE(sms.subjectShown);
    EXPECT_EQ(sms.attachButton.top, 60);  // right after the Cc row
    // The edge opposite the dragged one stays put: 300 - 520 = -220 on the left, 200 - 350 = -150
    // at the top. A drag of the left edge leaves the height of 100 alone, though it is below 350.
    EXPECT_EQ(enforceMinimumSize({100, 100, 300, 200}, DragEdge::Left), (Rect{-220, 100, 300, 200}));
    EXPECT_EQ(enforceMinimumSize({100, 100, 300, 200}, DragEdge::BottomRight), (Rect{100, 100, 620, 450}));
    EXPECT_EQ(enforceMinimumSize({100, 100, 300, 200}, DragEdge::Top), (Rect{100, -150, 300, 200}));
}

}  // namespace
