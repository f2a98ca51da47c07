// The decisions behind the window's dialogs and keys, without widgets: the
// recipient dialog's OK, removal and what is selected afterwards, the
// context menu of a box, the Tab order and the signature dialog's Save.
#include <gtest/gtest.h>

#include "bxform/commandstate.h"
#include "bxform/formtext.h"
#include "bxform/recipientdialog.h"
#include "bxform/taborder.h"
#include "formfixture.h"
#include "w32/text.h"

namespace {

using namespace bxform;

// Calls the decision functions behind the dialogs directly and compares what they return: message
// texts, list indexes, menu ids, the next control. The recipient lists in the fixture are the only
// state shared within a test, so the steps of a recipient test build on each other and their order
// matters. The tests of keys and signature need no fixture, because those functions work from
// their arguments alone.
struct DialogRules : formtest::Fixture, ::testing::Test {
    CRecipientLists lists;
    CRecipData person(std::u16string first, std::u16string last, std::u16string number) {
        CRecipData r;
        r.firstName = std::move(first);
        r.lastName = std::move(last);
        r.faxNumber = std::move(number);
        return r;
    }
};

TEST_F(DialogRules, RecipientDialogRefusesStoresAndEdits) {
    // One recipient sits in To and one in Cc, while every case below adds to Cc. The 2703 cases
    // therefore show that a duplicate is looked for in both lists, not just in the target.
    lists.SaveRecipient(person(u"John", u"Smith", u"555"));
    lists.SaveCCRecipient(person(u"", u"", u"777"));
    struct Case {
        int sms;
        CRecipData fields;
        std::u16string says;  // empty: stored and closed
    } cases[] = {
        {0, person(u"A", u"B", u"  "), resources.format(2702, text(150).c_str())},
        {1, person(u"A", u"B", u"abc"), resources.format(2705, text(151).c_str(), text(151).c_str())},
        {0, [&] { auto r = person(u"A", u"B", u"1"); r.email = u"@x"; return r; }(), text(2711)},
        {0, [&] { auto r = person(u"A", u"B", u"1"); r.email = u"x@"; return r; }(), text(2711)},
        {0, person(u" John ", u"Smith", u"555 "), resources.format(2703, text(150).c_str(), text(150).c_str())},
        {1, person(u"", u"", u"777"), resources.format(2703, text(152).c_str(), text(151).c_str())},
        {0, [&] { auto r = person(u"Ann", u"", u"+44 (0)20"); r.email = u"a@b"; return r; }(), u""},
    };
    // Each case gets its own rules object on the same lists. A refused case must leave the lists
    // as they were, or a later case would meet an unexpected duplicate.
    for (const auto& c : cases) {
        CRecipientDialogRules rules(lists, resources, c.sms, RecipientDialogType::Add, TargetList::Cc, -1);
        auto out = rules.OnOK(c.fields);
        EXPECT_EQ(out.message, c.says) << w32::text::utf16ToUtf8(c.fields.faxNumber);
        // An empty message, a closed dialog and a stored recipient go together: no case may store
        // and stay open, or close without storing.
        EXPECT_EQ(out.close, c.says.empty());
        EXPECT_EQ(out.saved, c.says.empty());
    }
    // The seeded 777 and Ann from the last case; the six refused cases added nothing.
    ASSERT_EQ(lists.cc.size(), 2u);
    EXPECT_EQ(lists.cc[1].firstName, u"Ann");
    // The number is stored as typed: blanks, brackets and plus sign stay.
    EXPECT_EQ(lists.cc[1].faxNumber, u"+44 (0)20");

    // Editing without changing names or number is never a duplicate and
    // keeps the names; a new number takes all seven fields.
    CRecipientDialogRules edit(lists, resources, 0, RecipientDialogType::Edit, TargetList::To, 0);
    EXPECT_EQ(edit.caption(), text(2700));
    EXPECT_EQ(edit.initialFields().lastName, u"Smith");
    auto same = person(u"John", u"Smith", u"555");
    same.company = u"Acme";
    EXPECT_TRUE(edit.OnOK(same).saved);
    EXPECT_EQ(lists.to[0].company, u"Acme");
    auto moved = person(u"John", u"Smith", u"556");
    // The fields passed here have no company, so taking all of them also clears the Acme stored
    // just before.
    EXPECT_TRUE(edit.OnOK(moved).saved);
    EXPECT_EQ(lists.to[0].faxNumber, u"556");
    EXPECT_EQ(lists.to[0].company, u"");
    // Changing it to a number another recipient with the same names has: 2703.
    lists.SaveRecipient(person(u"John", u"Smith", u"999"));
    // The list now holds John Smith twice, 556 at index 0 and 999 at index 1. The edited entry
    // itself is exempt from the duplicate check, the other one is not.
    EXPECT_FALSE(edit.OnOK(person(u"John", u"Smith", u"999")).close);
    EXPECT_EQ(lists.to[0].faxNumber, u"556");

    CRecipientDialogRules sms(lists, resources, 1, RecipientDialogType::Add, TargetList::To, -1);
    EXPECT_EQ(sms.caption(), text(2701));
    EXPECT_EQ(sms.numberLabel(), text(300));
    // Only an empty field disables OK. A blank enables it, and it is OnOK that refuses a number of
    // blanks, as the first case above shows with 2702.
    EXPECT_FALSE(CRecipientDialogRules::okEnabled(u""));
    EXPECT_TRUE(CRecipientDialogRules::okEnabled(u" "));
}

// DelRecipient returns the index to select next, so the caller needs no arithmetic of its own
// after a removal.
TEST_F(DialogRules, RemovalSelectsTheItemThatTakesThePlace) {
    for (auto n : {u"1", u"2", u"3"}) lists.SaveRecipient(person(u"", u"", n));
    // Three entries have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(lists.DelRecipient(TargetList::To, 3), CRecipientLists::kNotListed);
    EXPECT_EQ(lists.DelRecipient(TargetList::To, 1), 1);  // the middle one: "3" moves up
    EXPECT_EQ(lists.to[1].faxNumber, u"3");
    EXPECT_EQ(lists.DelRecipient(TargetList::To, 1), 0);  // the last: the new last
    EXPECT_EQ(lists.DelRecipient(TargetList::To, 0), -1);  // the only one: nothing
    EXPECT_TRUE(lists.to.empty());
    EXPECT_EQ(lists.DelRecipient(TargetList::Cc, 0), CRecipientLists::kNotListed);
}

TEST(WindowKeys, ContextMenusAndTabOrder) {
    EXPECT_EQ(contextMenuId(ContextBox::To, true), 143);
    EXPECT_EQ(contextMenuId(ContextBox::To, false), 142);
    EXPECT_EQ(contextMenuId(ContextBox::Cc, true), 146);
    EXPECT_EQ(contextMenuId(ContextBox::Cc, false), 144);
    EXPECT_EQ(contextMenuId(ContextBox::Attachments, true), 136);
    EXPECT_EQ(contextMenuId(ContextBox::Attachments, false), 135);

    using C = FormControl;
    // From Body backwards the attachment box comes first, even in SMS mode; without attachments
    // SMS mode goes to CcBox and fax mode to Subject. None means that the function names no target
    // for that key.
    struct Case {
        C from;
        bool back, attachments, sms;
        C to;
    } cases[] = {
        {C::ToButton, false, false, false, C::ToBox},  {C::ToButton, true, false, false, C::Body},
        {C::Subject, false, true, false, C::AttachButton}, {C::Subject, false, false, false, C::Body},
        {C::Subject, true, false, false, C::CcBox},    {C::Attachments, false, true, false, C::Body},
        {C::Attachments, true, true, false, C::AttachButton}, {C::Body, true, true, true, C::Attachments},
        {C::Body, true, false, true, C::CcBox},        {C::Body, true, false, false, C::Subject},
        {C::Body, false, false, false, C::None},       {C::CcButton, false, false, false, C::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tabTarget(c.from, c.back, c.attachments, c.sms), c.to)
            << int(c.from) << (c.back ? " back" : "") << (c.attachments ? " att" : "") << (c.sms ? " sms" : "");
    EXPECT_TRUE(tabTypesIntoBody(C::Body, false));
    EXPECT_FALSE(tabTypesIntoBody(C::Body, true));
}

// saveSignature trims the typed text, compares it with the page's text and replaces that only when
// they differ; the result says whether it did.
TEST(SignatureDialog, SaveSetsTheChangedFlagOnlyOnAChange) {
    std::u16string page = u"Ann Lee";
    EXPECT_FALSE(saveSignature(page, u"  Ann Lee \r\n"));
    EXPECT_EQ(page, u"Ann Lee");
    // Trimming works on the ends only, so the line break inside stays.
    EXPECT_TRUE(saveSignature(page, u"Ann Lee\r\nAcme"));
    EXPECT_EQ(page, u"Ann Lee\r\nAcme");
    // Blanks trim to nothing, which differs from the old text: clearing a signature is a change
    // too.
    EXPECT_TRUE(saveSignature(page, u"   "));
    EXPECT_EQ(page, u"");
}

}  // namespace
