// Hand-overs with the address books: the gateway's picker through the
// callback, the address book program's contacts as WM_COPYDATA from another
// process, and the messages about duplicates and invalid numbers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "bxform/addressbooks.h"
#include "formfixture.h"
#include "testgateway_client.h"
#include "w32/handle.h"
#include "w32/process.h"
#include "w32/text.h"
#include "w32/time.h"
#include "waits.h"

namespace {

using namespace bxform;

// The Fixture base supplies box, ui, shared and resources. Bases are built before members, so box
// exists by the time gw takes it.
struct AddressBookTest : formtest::Fixture, ::testing::Test {
    testgw::Control gw{box};
    GatewayBinder binder;
    CRecipientLists lists;
    // A made-up handle with no real window behind it. Its number comes back as "parent" in the
    // recorded cgwAddressBook call, and the handle itself as the owner of the warnings.
    w32::HWND window = w32::hwndFromId(4242);
    // Handed to each OnAdrAddbook call. The tests expect it to be 1 still after duplicates and
    // after failed address books, so one bad visit does not switch the address book off.
    int usable = 1;

    // A fatal failure in SetUp keeps the test body from running, so no test works with an unloaded
    // gateway.
    void SetUp() override { ASSERT_EQ(binder.Load(testgw::path().c_str()), 1); }
};

TEST_F(AddressBookTest, GatewayContactsGoToTheTargetList) {
    // A contact line has seven fields between bars, among them the company third, the fax number
    // fifth, the e-mail sixth and the voice number last. Empty fields still need their bar, or the
    // later ones would shift.
    gw.configure({"contact=Ann|Lee|Acme|Ops|0123|ann@example.com|99", "contact=|Solo|||555||", "contact=Bo||||777||"});
    CAddressBookHandover handover(lists, *shared, 0, window);
    handover.OnAdrAddbook(binder, usable);
    // ASSERT rather than EXPECT, because the lines below index into the list and would read past
    // its end if contacts were absent.
    ASSERT_EQ(lists.to.size(), 3u);
    EXPECT_EQ(lists.to[0].company, u"Acme");
    EXPECT_EQ(lists.to[0].email, u"ann@example.com");
    EXPECT_EQ(lists.to[0].voiceNumber, u"99");
    EXPECT_EQ(lists.to[1].lastName, u"Solo");
    EXPECT_TRUE(ui.boxes.empty());
    auto init = gw.calls("cgwInitAddressBook");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]["notice"], 0);
    EXPECT_EQ(init[0]["mobile"], 0);
    EXPECT_EQ(gw.calls("cgwAddressBook")[0]["parent"], 4242);

    // With the Cc button used last, the next picks go to Cc; duplicates warn once each.
    handover.target = TargetList::Cc;
    // Ann Lee with 0123 already stands in To from the first round, there with a company and an
    // e-mail that this line lacks. It counts as a duplicate all the same, although the target is
    // now Cc. So To stays at three, Cc gains only New One, and one box appears.
    gw.configure({"contact=Ann|Lee|||0123||", "contact=New|One|||1||"});
    handover.OnAdrAddbook(binder, usable);
    EXPECT_EQ(lists.to.size(), 3u);
    ASSERT_EQ(lists.cc.size(), 1u);
    EXPECT_EQ(lists.cc[0].firstName, u"New");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, resources.format(2706, u"'Ann Lee'"));
    EXPECT_EQ(ui.boxes[0].style, MB_ICONWARNING);
    EXPECT_EQ(ui.boxes[0].owner, window);
    EXPECT_EQ(usable, 1);
}

TEST_F(AddressBookTest, MessagesNameTheContact) {
    struct Case { const char* contact; int sms; w32::UINT id; std::u16string who; } cases[] = {
        {"contact=||||1234||", 0, 2706, u"'1234'"},     // listed already, no names
        {"contact=|Lee|||x||", 0, 2707, u"'Lee'"},      // no digit: invalid
        {"contact=Ann||||abc||", 1, 2707, u"'Ann'"},    // SMS: the mobile-number word
    };
    // Lists 1234 without any name, so that the first case meets a duplicate and the message must
    // fall back to the number. This entry is also the one that the size check after the loop still
    // counts.
    lists.SaveRecipient({u"", u"", u"", u"", u"", u"1234", u""});
    for (auto& c : cases) {
        ui.boxes.clear();
        gw.configure({c.contact});
        CAddressBookHandover handover(lists, *shared, c.sms, window);
        handover.OnAdrAddbook(binder, usable);
        ASSERT_EQ(ui.boxes.size(), 1u) << c.contact;
        // Text 2706 takes only the name. Text 2707 takes two insertions, first the word for the
        // kind of number (151 for SMS, 150 otherwise) and then the name, so their order matters
        // here.
        std::u16string expected = c.id == 2706 ? resources.format(2706, c.who.c_str())
                                               : resources.format(2707, text(c.sms ? 151 : 150).c_str(), c.who.c_str());
        EXPECT_EQ(ui.boxes[0].text, expected);
    }
    EXPECT_EQ(lists.to.size(), 1u);
}

// The gateway's answer reaches the user: a failed address book is not
// taken for one where nothing was chosen, and a failed contact source is
// told with the gateway's reason after the form's own text.
TEST_F(AddressBookTest, AFailedAddressBookIsShown) {
    // The same reason text is configured for each row, but only result 5 shows it, after a blank
    // line; result 1 shows the form's text alone. The configuration spells the line break as
    // backslash and n, and the box is expected to hold a real one.
    struct Case { const char* result; std::size_t boxes; w32::UINT id; const char16_t* reason; } cases[] = {
        {"addressbook=0", 0, 0, u""},
        {"addressbook=5", 1, 4005, u"\n\nldaps://dir.example.org: timed out after 10 s\nldap://b: Can't contact LDAP server"},
        {"addressbook=1", 1, 4002, u""},
        {"addressbook=7", 0, 0, u""},     // the form's own callback stopped it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ui.boxes.clear();
        gw.configure({c.result, "contact=Ann|Lee|||0123||",
                      "addressbookerror=ldaps://dir.example.org: timed out after 10 s\\nldap://b: Can't contact LDAP server"});
        CAddressBookHandover handover(lists, *shared, 0, window);
        handover.OnAdrAddbook(binder, usable);
        ASSERT_EQ(ui.boxes.size(), c.boxes);
        // Rows that expect no box have no boxes[0] to look at.
        if (c.boxes) {
            EXPECT_EQ(ui.boxes[0].text, text(c.id) + c.reason);
            EXPECT_EQ(ui.boxes[0].style, MB_ICONWARNING);
            EXPECT_EQ(ui.boxes[0].owner, window);
        }
        // Ann Lee is configured in each row. Left in the list, she could be reported as a
        // duplicate in the next row and upset its count of boxes.
        lists.to.clear();
    }
    EXPECT_EQ(usable, 1);
}

TEST_F(AddressBookTest, NoticeFlagShowsThePlainNotice) {
    gw.configure({"notice=1"});
    // The third argument is the SMS switch. It reaches the gateway as "mobile" and selects word
    // 151 in the notice.
    CAddressBookHandover handover(lists, *shared, 1, window);
    handover.OnAdrAddbook(binder, usable);
    EXPECT_EQ(gw.calls("cgwInitAddressBook")[0]["mobile"], 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, resources.format(2710, text(151).c_str()));
    // Unlike the warnings about contacts, the notice has no owner window and no icon.
    EXPECT_EQ(ui.boxes[0].owner, nullptr);
    EXPECT_EQ(ui.boxes[0].style, MB_OK);
}

// Runs the helper that sends one contact from another process, dispatching
// the window's messages until it ends (bounded).
int sendFromAnotherProcess(w32::WindowEndpoint& window, std::vector<std::string> args) {
    // The receiving window's id goes first, ahead of the contact's fields, so the helper knows
    // where to send.
    args.insert(args.begin(), std::to_string(w32::idFromHwnd(window.hwnd())));
    // WM_COPYDATA is a sent message: the sender waits until the receiver has handled it. This
    // process must therefore dispatch while the helper runs; merely waiting for its end would
    // leave both sides waiting for each other.
    return formtest::runProgram(ulvtest::helperProgram("bxform_sendcontact"), args, [&] { window.waitAndDispatch(50); });
}

TEST_F(AddressBookTest, ContactsFromTheAddressBookProgram) {
    std::vector<CAddressBookHandover::CopyDataResult> results;
    // Stays null until the window exists, because the handover needs the window's handle while the
    // window procedure needs the handover. No record may arrive in between. Being declared before
    // the window, it and the results also outlive it.
    std::unique_ptr<CAddressBookHandover> handover;
    w32::WindowEndpoint window;
    ASSERT_NE(window.create(u"Brevonix_Fax_Msg_Form", u"form",
                            [&](w32::HWND, w32::UINT msg, w32::WPARAM, w32::LPARAM lParam) -> w32::LRESULT {
                                if (msg == w32::WM_COPYDATA)
                                    results.push_back(
                                        handover->OnCopyData(reinterpret_cast<const w32::COPYDATASTRUCT*>(lParam)));
                                return 0;
                            }),
              nullptr);
    handover = std::make_unique<CAddressBookHandover>(lists, *shared, 0, window.hwnd());
    using R = CAddressBookHandover::CopyDataResult;

    EXPECT_EQ(sendFromAnotherProcess(window, {"Ann", "Lee", "0123"}), 0);
    EXPECT_EQ(sendFromAnotherProcess(window, {"Bo", "", "456"}), 0);
    EXPECT_EQ(sendFromAnotherProcess(window, {"Ann", "Lee", "0123"}), 0);         // listed already
    EXPECT_EQ(sendFromAnotherProcess(window, {"Cy", "", "7", "1091"}), 0);        // not a recipient record
    EXPECT_EQ(sendFromAnotherProcess(window, {"Dee", "", "", "1092"}), 0);        // no number: the list refuses
    // The target is read for each record, so changing it on the living handover sends Eve to Cc
    // while the earlier contacts stay in To.
    handover->target = TargetList::Cc;
    EXPECT_EQ(sendFromAnotherProcess(window, {"Eve", "", "8"}), 0);
    EXPECT_EQ(sendFromAnotherProcess(window, {"x", "", "1", "4", "0x10246902"}), 0);

    // One result for each of the seven sends, in order. The helper ends with 0 even for refused
    // records, so only this list tells the outcomes apart.
    EXPECT_EQ(results, (std::vector<R>{R::Added, R::Added, R::Duplicate, R::Ignored, R::NotAdded, R::Added, R::Close}));
    ASSERT_EQ(lists.to.size(), 2u);
    EXPECT_EQ(lists.to[0].firstName, u"Ann");
    EXPECT_EQ(lists.to[0].company, u"Acme");
    EXPECT_EQ(lists.to[0].email, u"c@example.com");
    EXPECT_EQ(lists.to[1].faxNumber, u"456");
    ASSERT_EQ(lists.cc.size(), 1u);
    EXPECT_EQ(lists.cc[0].firstName, u"Eve");
    // Three records were neither added nor a close request, yet there is one box: the duplicate is
    // reported, while the ignored record and the one without a number pass silently.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, resources.format(2706, u"'Ann Lee'"));
    EXPECT_EQ(ui.focused, std::vector<w32::HWND>{window.hwnd()});
}

TEST_F(AddressBookTest, RecordsFromAnotherProcessMustBeText) {
    std::vector<CAddressBookHandover::CopyDataResult> results;
    std::unique_ptr<CAddressBookHandover> handover;
    w32::WindowEndpoint window;
    ASSERT_NE(window.create(u"Brevonix_Fax_Msg_Form", u"form",
                            [&](w32::HWND, w32::UINT msg, w32::WPARAM, w32::LPARAM lParam) -> w32::LRESULT {
                                if (msg == w32::WM_COPYDATA)
                                    results.push_back(
                                        handover->OnCopyData(reinterpret_cast<const w32::COPYDATASTRUCT*>(lParam)));
                                return 0;
                            }),
              nullptr);
    handover = std::make_unique<CAddressBookHandover>(lists, *shared, 0, window.hwnd());
    using R = CAddressBookHandover::CopyDataResult;
    const std::u16string invalid = resources.format(2707, text(150).c_str(), u"'Ann'");
    // A name field filled with 0xFF bytes to its end has no terminator and reads as kCgwNameChars
    // units of 0xFFFF. The expected message holds exactly that many, which shows that reading
    // stops at the field's end.
    const std::u16string ff(kCgwNameChars, u'\xFFFF');
    const std::u16string allFF = resources.format(2707, text(150).c_str(), displayName(ff, ff, u"").c_str());
    // The doubled backslashes reach the helper as text, and it makes the raw bytes or units from
    // them. Names and numbers fare differently: a lone surrogate in a name becomes U+FFFD and the
    // contact is added, while a number that is not UTF-8 gets the contact refused.
    struct Case {
        std::vector<std::string> args;
        R result;
        std::u16string box;        // empty: none
        std::u16string firstName;  // of the added contact
    } cases[] = {
        {{"Ann", "", "555\\xFF\\xFE99"}, R::NotAdded, invalid, u""},      // not UTF-8
        {{"Ann", "", "55\\xC3"}, R::NotAdded, invalid, u""},                  // cut sequence
        {{"*FF", "", "0"}, R::NotAdded, allFF, u""},                      // every byte 0xFF
        {{"\\uD800x", "Lee", "0123"}, R::Added, u"", u"\uFFFDx"},           // lone surrogate
        {{"Zoë", "", "0456"}, R::Added, u"", u"Zoë"},
    };
    for (const auto& c : cases) {
        results.clear();
        ui.boxes.clear();
        // The list is not cleared between rows, so each row is measured against its own starting
        // size. The two added rows use different numbers and cannot collide as duplicates.
        const std::size_t before = lists.to.size();
        EXPECT_EQ(sendFromAnotherProcess(window, c.args), 0) << c.args[0];
        ASSERT_EQ(results, std::vector<R>{c.result}) << c.args[0];
        if (c.box.empty()) {
            EXPECT_TRUE(ui.boxes.empty()) << c.args[0];
            ASSERT_EQ(lists.to.size(), before + 1) << c.args[0];
            EXPECT_EQ(lists.to.back().firstName, c.firstName);
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u) << c.args[0];
            EXPECT_EQ(ui.boxes[0].text, c.box);
            EXPECT_EQ(ui.boxes[0].style, MB_ICONWARNING);
            EXPECT_EQ(lists.to.size(), before) << c.args[0];
        }
    }
}

TEST_F(AddressBookTest, StartingTheAddressBookProgram) {
    std::string folder = box.path("prog");
    CAddressBookHandover handover(lists, *shared, 0, w32::hwndFromId(31337));
    handover.setProgramFolder(folder);
    // The folder holds no bxbook yet. The same handover answers differently once the file is
    // there, so the answer must not be remembered from this first call.
    EXPECT_FALSE(handover.personalAddressBookAvailable());
    EXPECT_EQ(handover.OnAdrPeraddbook(), 0);
    // A stand-in that writes its arguments and working folder down.
    std::string out = box.path("args.txt");
    // The first line replaces the file and the second appends to it, so the finished file has two
    // lines: the arguments, then the working folder.
    ulvtest::writeFile(folder + "/bxbook", "#!/bin/sh\necho \"$@\" > '" + out + "'\npwd >> '" + out + "'\n");
    ::chmod((folder + "/bxbook").c_str(), 0755);
    EXPECT_TRUE(handover.personalAddressBookAvailable());
    EXPECT_EQ(handover.OnAdrPeraddbook(), 1);
    std::string got;
    // The program runs on after OnAdrPeraddbook returns, so its output must be waited for. The
    // first and last line breaks differ only when there are at least two; an empty or half-written
    // file gives equal positions and the wait goes on.
    ulvtest::waitUntil([&] {
        got = ulvtest::readFile(out);
        return got.find('\n') != got.rfind('\n');
    });
    EXPECT_EQ(got, "-parenthwnd:31337\n" + folder + "\n");
}

}  // namespace
