// The online account's password reset: one HTTPS POST to the online fax
// service's web site, "https://<web host>/Account/MbxForgotPassword?email=
// <address>", answered with a decimal code in the body, mapped to a result
// and to the text the connection page shows. The request writes its own log
// "BXOResetPassword.log" (errors only unless the logging setting "debug" is 1).
//
// The web hosts are settings: HKLM "SOFTWARE\Ulv FAX & VOICE\Online Service"
// values "WebHost" (default "www.ulvonline.example") and "WebTestHost"
// (default "www-test.ulvonline.example", used while "BXOSTAGING" exists),
// each a host with an optional ":port".
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "bxform/formresources.h"
#include "bxform/logginghandler.h"

namespace bxform {

// Results of RequestPasswordReset.
namespace reset {
inline constexpr int kSent = 0;          // the site answered 0
inline constexpr int kBadUrl = 1;        // the URL or the HTTP session failed
inline constexpr int kNoMemory = 4;
inline constexpr int kTransport = 85;    // connection, TLS, status other than 200, answer too long
inline constexpr int kOtherAnswer = 140; // any other answer, also one that is not a number
inline constexpr int kNoAccount = 141;   // the site answered -2
inline constexpr int kLocked = 142;      // the site answered -3
// The longest answer read, in bytes; a longer one fails with kTransport.
inline constexpr std::size_t kMaxAnswerBytes = 64 * 1024;
}  // namespace reset

// How the request checks the server: always against the system's
// certificate store, and against caFile too when it is named (the form
// names httpsCaFile, bxform/httpsca.h). cancel, when given, may be set from
// another thread: the transfer then stops (within about a second) with
// kTransport.
struct HttpOptions {
    std::string caFile;
    long timeoutSeconds = 60;
    std::shared_ptr<const std::atomic<bool>> cancel;
};

class IHttpRequest {
public:
    virtual ~IHttpRequest() = default;
    // 0 when the server answered status 200 and the body was read into
    // response (emptied first); else 1, 4 or 85 with an error line in the log.
    virtual int Post(const std::u16string& url, const void* body, std::size_t length, std::string& response,
                     CLoggingHandler& logger) = 0;
};

class HttpRequest : public IHttpRequest {
public:
    explicit HttpRequest(HttpOptions options = {}) : options_(std::move(options)) {}
    int Post(const std::u16string& url, const void* body, std::size_t length, std::string& response,
             CLoggingHandler& logger) override;

private:
    HttpOptions options_;
};

// The reset URL for the address, the web host chosen by "BXOSTAGING" now;
// the address is percent-encoded.
std::u16string passwordResetUrl(const std::u16string& address);
// The site's answer: a decimal number with an optional sign, leading blanks
// allowed, followed by the end, a blank or a line end and then anything
// ("0 OK"); an answer without digits (an empty one too) or whose number runs
// into other text ("0<html>") is kOtherAnswer.
int mapResetAnswer(const std::string& answer);
// Sends the request and maps the answer; options without a CA file take the
// form's HTTPS authorities (httpsCaFile of the program folder).
int RequestPasswordReset(const std::u16string& address, const HttpOptions& options = {});
// The text the page shows for a result: 108, 110, 111 with the address, else 109.
std::u16string passwordResetMessage(const CFormResources& resources, int result, const std::u16string& address);

}  // namespace bxform
