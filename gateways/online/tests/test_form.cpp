// onx.cgw in the message form's core, as the form binds and uses it: the
// form finds it by the client's settings, recognises the online gateway by
// its description, and a fax with a body, a cover page and an attachment
// goes to the loopback online service and is recorded.
#include <gtest/gtest.h>

#include "FaxWSLoopH.h"
#include "bxform/formcore.h"
#include "onxtest.h"
#include "ulvhlps/registry.h"

using namespace onxtest;

namespace {

// The form core learns which library to bind from the "clientgateway" value under this key, so the
// test writes the copy's path there before bind().
constexpr const char16_t* kClientKey = u"SOFTWARE\\Ulv FAX & VOICE\\Brevonix client";

TEST(OnxInTheForm, SendsAFaxToTheOnlineService) {
    // Declared first, so that its server, database and settings are there before the form reads
    // them and outlast the form core, which is destroyed earlier.
    OnlineClient client;
    {
        ulvhlps::registry_c machine(ulvhlps::registry_c::localmachine);
        ASSERT_TRUE(machine.open(kConfigKey, ulvhlps::registry_c::writeaccess));
        machine.setdword(u"InstallMode", 1);
    }
    setUserString(kClientKey, u"clientgateway", u16(gatewayCopy().path));
    setUserString(kCoverHistoryKey, u"CPLastSel", u"Business");
    {
        ulvhlps::registry_c history(ulvhlps::registry_c::currentuser);
        ASSERT_TRUE(history.open(kCoverHistoryKey, ulvhlps::registry_c::writeaccess));
        history.setdword(u"CPEnabled", 1);
    }
    std::wstring seenName, seenText;
    std::string seenNumber, seenCoverName;
    std::vector<int> seenTypes;
    // The handler only notes what arrived; the checks follow once send() has returned. Recipient
    // fields are copied only when exactly one recipient came, so none or several leave the strings
    // empty and the checks fail.
    loopback::on<FaxWSLoop::_ns1__SendFaxEx, FaxWSLoop::_ns1__FaxSendExResponse>(
        "SendFaxEx", [&](struct soap* s, auto& request, auto& response) {
            if (request.Recipients && request.Recipients->item.size() == 1) {
                seenNumber = request.Recipients->item[0]->RecipFaxNumber;
                seenName = request.Recipients->item[0]->RecipName;
            }
            if (request.JobDetails) {
                seenText = request.JobDetails->CoverText;
                seenCoverName = request.JobDetails->CoverName;
            }
            if (request.FaxJobFiles)
                for (auto* f : request.FaxJobFiles->item) seenTypes.push_back(f->FileTypeId);
            response.return_ = true;
            // The answer's objects are allocated in the soap context, which owns and frees them;
            // nothing here deletes them.
            response.FaxJobIds = FaxWSLoop::soap_new_ns1__FaxJobIds(s);
            auto* id = FaxWSLoop::soap_new_ns1__FaxJobId(s);
            id->JobId = "J-FORM-1";
            response.FaxJobIds->item.push_back(id);
            return SOAP_OK;
        });

    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui);
    ASSERT_TRUE(core.loadResources(std::string(ULV_PROGRAM_DIR) + "/bxformres.dll"));
    ASSERT_EQ(core.bind(), 1);
    EXPECT_EQ(core.data.onlineService, 1);
    bxform::ComposedMessage message;
    // Of "Ann" and "Lee" only "Ann" is expected as the recipient's name, on the wire as well as in
    // the row.
    message.recipients.SaveRecipient({u"Ann", u"Lee", u"", u"", u"", u"+41 44 000 00 00", u""});
    message.subject = u"Hello";
    message.body = u"First line\r\nSecond line";
    // The length is given because the fourth byte is a NUL, at which a plain literal would end.
    const std::string page = client.write("page.tif", std::string("II*\0", 4));
    ASSERT_GE(core.data.addAttachment(u16(page), 0), 0);
    ASSERT_EQ(core.send(message), 1);
    EXPECT_EQ(core.sender->lastResult(), CGW_OK);

    EXPECT_EQ(seenNumber, "+41 44 000 00 00");
    EXPECT_EQ(seenName, L"Ann");
    // The body has no line break at its end; the sent text has one after each of its two lines.
    EXPECT_EQ(seenText, L"First line\r\nSecond line\r\n");
    EXPECT_EQ(seenTypes, std::vector<int>{1});
    auto r = rows(client.database);
    ASSERT_EQ(r.size(), 1u);
    // "J-FORM-1|Unknown|" is 8 + 1 + 7 + 1 = 17 characters. The time that follows varies from run
    // to run, so the rest of the row is searched for separately.
    EXPECT_EQ(r[0].substr(0, 17), "J-FORM-1|Unknown|");
    EXPECT_NE(r[0].find("|+41 44 000 00 00|Ann|text"), std::string::npos) << r[0];
    EXPECT_EQ(seenCoverName, "Business");
}

}  // namespace
