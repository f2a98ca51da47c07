// The shared runtime: both online schemas in one process, beside a plug-in
// that carries its own copy of them and its own staging switch; no debug
// logging in the runtime; text at the SOAP boundary; the CA file's place.
#include <gtest/gtest.h>

#include <dlfcn.h>


#include "ulvsoap/runtime.h"  // before any generated schema header

#include "AccountMgmtLoopH.h"
#include "FaxWSLoopH.h"
#include "loopback_server.h"
#include "sandbox.h"
#include "test_client.h"
#include "ulvsoap/accountmgmt.h"
#include "ulvsoap/faxws.h"
#include "ulvsoap/tls.h"
#include "ulvsoap/wire_text.h"
#include "w32/text.h"

using loopback::LoopbackServer;
using loopback::Schema;

namespace {

// Answers SOAP calls from loopback servers with fixed data and checks what the client code of both
// schemas reads back, in this program and in a plug-in opened with dlopen. serveBoth registers the
// handlers, which build answers with the FaxWSLoop and AccountMgmtLoop classes; programCoverList
// and programAccountCover call through the FaxWS and AccountMgmt classes and reduce each answer to
// one value to compare. A Context owns the client's soap for the length of one such call. The
// remaining tests need no server: they look up symbols, convert text and compare a path.
struct Context {
    Context() : soap(loopback::newTestClient()) {}
    ~Context() { loopback::freeTestClient(soap); }
    struct soap* soap;
};

// Answer objects come from soap_new_ functions on the context s, which owns and frees them, so the
// handlers delete nothing.
void serveBoth()
{
    loopback::on<FaxWSLoop::_ns1__GetFaxCoverList, FaxWSLoop::_ns1__FaxCoverResponse>(
        "GetFaxCoverList", [](struct soap* s, auto&, auto& response) {
            response.return_ = true;
            response.FaxCoverList = FaxWSLoop::soap_new_ns1__FaxCoverList(s);
            // The two covers stay empty because the callers compare only the count.
            for (int i = 0; i < 2; ++i)
                response.FaxCoverList->item.push_back(FaxWSLoop::soap_new_ns1__FaxCover(s));
            response.WSError = FaxWSLoop::soap_new_ns1__WSError(s);
            return SOAP_OK;
        });
    loopback::on<AccountMgmtLoop::_ns2__GetAuthenticatedUserAccount,
                 AccountMgmtLoop::_ns2__GetAuthenticatedUserAccountResponse>(
        "GetAuthenticatedUserAccount", [](struct soap* s, auto&, auto& response) {
            using namespace AccountMgmtLoop;
            auto* result = soap_new_ns2__GetAuthenticatedUserAccountResponse(s);
            result->Success = true;
            // Every step down to Name is a pointer of its own and must be allocated before the
            // next one is set; programAccountCover walks the same chain.
            result->UserAccount = soap_new_ns2__UserAccount(s);
            result->UserAccount->OutboundDefaults = soap_new_ns2__UserAccountOutboundDefaults(s);
            result->UserAccount->OutboundDefaults->CoverPage = soap_new_ns2__UserCoverPage(s);
            result->UserAccount->OutboundDefaults->CoverPage->Name = soap_new_std__string(s);
            *result->UserAccount->OutboundDefaults->CoverPage->Name = "Cover B";
            response.GetAuthenticatedUserAccountResult = result;
            return SOAP_OK;
        });
}

// Returns the number of covers. A successful answer without a list gives -SOAP_OK, thus 0, the
// same as an empty list; a failed call gives the gSOAP code with its sign turned. The size is
// taken while context still holds the list.
int programCoverList(const std::string& endpoint)
{
    Context context;
    FaxWS::_ns1__GetFaxCoverList request;
    FaxWS::_ns1__FaxCoverResponse response;
    const int rc = FaxWS::soap_call___ns3__GetFaxCoverList(context.soap, endpoint.c_str(), nullptr, &request, &response);
    return rc == SOAP_OK && response.FaxCoverList ? static_cast<int>(response.FaxCoverList->item.size()) : -rc;
}

// Returns a copy of the name, since the answer's own text goes with context. "(failed)" marks a
// call that did not succeed and "(none)" a gap in the pointer chain, so a mismatch shows which it
// was.
std::string programAccountCover(const std::string& endpoint)
{
    Context context;
    AccountMgmt::ns2__GetAuthenticatedUserAccountRequest inner;
    AccountMgmt::_ns2__GetAuthenticatedUserAccount request;
    // Only the address is stored, so inner has to live until the call has returned.
    request.request = &inner;
    AccountMgmt::_ns2__GetAuthenticatedUserAccountResponse response;
    if (AccountMgmt::soap_call___ns4__GetAuthenticatedUserAccount(context.soap, endpoint.c_str(), nullptr, &request,
                                                                  &response) != SOAP_OK)
        return "(failed)";
    const auto* r = response.GetAuthenticatedUserAccountResult;
    if (r && r->UserAccount && r->UserAccount->OutboundDefaults && r->UserAccount->OutboundDefaults->CoverPage &&
        r->UserAccount->OutboundDefaults->CoverPage->Name)
        return *r->UserAccount->OutboundDefaults->CoverPage->Name;
    return "(none)";
}

// The program and a plug-in loaded RTLD_LOCAL each carry both schemas; both
// call both services, interleaved, through the one runtime and env library.
TEST(SoapRuntime, SchemasInProgramAndPluginInOneProcess)
{
    ulvtest::Sandbox sandbox;
    loopback::clearHandlers();
    // Registration has to follow clearHandlers, which would otherwise drop these handlers too.
    serveBoth();
    LoopbackServer fax(Schema::Fax);
    LoopbackServer account(Schema::Account);
    const std::string faxUrl = fax.url("/fax/v5");
    const std::string accountUrl = account.url("/acctmgmt/v4.5/acctmgmtws.asmx");

    // RTLD_LOCAL keeps the plug-in's symbols out of the global scope, so its schema copy stays
    // apart from the program's. RTLD_NOW resolves its functions at load, so a missing one fails
    // here with a dlerror text.
    void* plugin = dlopen(SOAPPROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    // The compiler can't check these casts: each signature must match the plug-in's function of
    // that name.
    auto probeSetStaging = reinterpret_cast<void (*)(int)>(dlsym(plugin, "probeSetStaging"));
    auto probeFaxEndpoint = reinterpret_cast<void (*)(char*, int)>(dlsym(plugin, "probeFaxEndpoint"));
    auto probeCoverList = reinterpret_cast<int (*)(const char*)>(dlsym(plugin, "probeCoverList"));
    auto probeAccountCover = reinterpret_cast<int (*)(const char*, char*, int)>(dlsym(plugin, "probeAccountCover"));
    ASSERT_TRUE(probeSetStaging && probeFaxEndpoint && probeCoverList && probeAccountCover);

    // The calls go program, plug-in, plug-in, program. The second round repeats them after both
    // copies have used the runtime, so state left behind by either would show.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(programCoverList(faxUrl), 2);
        EXPECT_EQ(probeCoverList(faxUrl.c_str()), 2);
        char cover[64] = {};
        EXPECT_EQ(probeAccountCover(accountUrl.c_str(), cover, sizeof cover), SOAP_OK);
        EXPECT_STREQ(cover, "Cover B");
        EXPECT_EQ(programAccountCover(accountUrl), "Cover B");
    }

    // Each carries its own staging switch.
    ulvsoap::g_staging = 0;
    // Only the plug-in's switch is turned on. With one shared variable, both endpoints below would
    // name the same host; here the plug-in must give ws-test and the program ws.
    probeSetStaging(1);
    char endpoint[256] = {};
    probeFaxEndpoint(endpoint, sizeof endpoint);
    EXPECT_STREQ(endpoint, "https://ws-test.ulvonline.example/fax/v5");
    EXPECT_EQ(ulvsoap::faxServiceEndpoint(), "https://ws.ulvonline.example/fax/v5");
    EXPECT_EQ(dlclose(plugin), 0);
}

// The runtime's debug logging writes every message with its credentials; the
// runtime the suite links must be built without it.
TEST(SoapRuntime, RuntimeHasNoDebugLogging)
{
    // RTLD_DEFAULT searches the program and the libraries in its global scope, so null means that
    // none of them exports the name.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "soap_open_logfile"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "soap_close_logfile"), nullptr);
}

TEST(SoapRuntime, WireText)
{
    ulvtest::Sandbox sandbox;
    EXPECT_EQ(ulvsoap::toWire("Zürich €"), "Zürich €");
    // With no code page set, input is taken as UTF-8. The byte FF is not valid there and becomes
    // U+FFFD, written EF BF BD. The literals are split because "\xFFb" would read b as another hex
    // digit.
    EXPECT_EQ(ulvsoap::toWire("a\xFF"
                              "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ulvsoap::fromWire("Zürich"), "Zürich");

    // In code page 1252 the byte FC is ü and 80 is €. 東 has no place in it, so fromWire puts '?'
    // there.
    w32::text::detail::setAnsiCodePage(1252);
    EXPECT_EQ(ulvsoap::toWire("Z\xFCrich \x80"), "Zürich €");
    EXPECT_EQ(ulvsoap::fromWire("Zürich € 東"), "Z\xFCrich \x80 ?");
    // Back to the default, so that tests run later in this process don't convert with 1252.
    w32::text::detail::setAnsiCodePage(0);

    struct Case {
        std::u16string utf16;
        std::wstring wide;
    };
    // wchar_t has 32 bits here, so the surrogate pair of U+1F600 becomes one element. The lone
    // surrogate D800 becomes U+FFFD and the x after it is kept.
    const Case cases[] = {
        {u"Anna", L"Anna"},
        {u"\U0001F600!", std::wstring{wchar_t(0x1F600), L'!'}},
        {std::u16string{char16_t(0xD800), u'x'}, std::wstring{wchar_t(0xFFFD), L'x'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ulvsoap::toWide(c.utf16), c.wide);
    EXPECT_EQ(ulvsoap::fromWide(ulvsoap::toWide(u"\U0001F600 Müller")), u"\U0001F600 Müller");
}

TEST(SoapRuntime, CaFileBesideTheModule)
{
    char self[4096] = {};
    // readlink writes no terminator; the length n bounds the text instead.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string folder(self, static_cast<std::size_t>(n));
    // Keeps the slash: "/a/b/test" becomes "/a/b/", ready for the file name.
    folder.erase(folder.rfind('/') + 1);
    // A function of this program serves as the address that tells which module is meant, so the
    // folder expected is the executable's.
    EXPECT_EQ(ulvsoap::caFileBesideModule(reinterpret_cast<const void*>(&programCoverList)), folder + "cacerts.pem");
}

}  // namespace
