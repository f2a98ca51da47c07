/*
 * Asks the online service by HTTPS to reset a mailbox password and turns its answer into a message
 * for the user. RequestPasswordReset builds the URL from the address, posts an empty body through
 * HttpRequest::Post, and has mapResetAnswer translate the reply; passwordResetMessage then picks
 * the text for the result code. Post returns 0 only for a complete answer with status 200 and
 * empties the response on failure. The libcurl callbacks report to Post through a Reading record
 * and the caller's cancel flag.
 */
#include "bxform/passwordreset.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "bxform/httpsca.h"
#include "ulvhlps/registry.h"
#include "w32/folders.h"
#include "w32/pipesignal.h"
#include "w32/text.h"

namespace bxform {
namespace {

constexpr const char16_t* kOnlineServiceKey = u"SOFTWARE\\Ulv FAX & VOICE\\Online Service";
constexpr const char* kDefaultWebHost = "www.ulvonline.example";
constexpr const char* kDefaultWebTestHost = "www-test.ulvonline.example";
constexpr const char* kLogFile = "BXOResetPassword.log";
constexpr const char* kLogSource = "BXO Reset Password";

// A host setting that would change the URL's path or authority is ignored.
std::string webHost(bool staging) {
    ulvhlps::registry_c key(ulvhlps::registry_c::localmachine);
    std::vector<w32::WCHAR> buffer(256, 0);
    std::string host;
    // A missing key or value leaves host empty, which leads to the built-in default below.
    if (key.open(kOnlineServiceKey, ulvhlps::registry_c::readaccess) &&
        key.getstring(staging ? u"WebTestHost" : u"WebHost", buffer.data(), static_cast<int>(buffer.size())))
        host = w32::text::utf16ToUtf8(w32::text::view(buffer.data()));
    // A setting such as "host/path" or "user@host" falls back to the default, while "host:8443"
    // passes because a colon is allowed.
    if (host.empty() || host.find_first_of("/?#@\\ \t\r\n") != std::string::npos)
        host = staging ? kDefaultWebTestHost : kDefaultWebHost;
    return host;
}

// Tells Post why onData broke off the transfer, since libcurl itself reports just a write error
// for both cases.
struct Reading {
    std::string* response;
    bool tooLong = false;
    bool noMemory = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* r = static_cast<Reading*>(user);
    const std::size_t n = size * count;
    // The size is checked before appending, so the response never grows beyond kMaxAnswerBytes.
    // Returning 0 for a non-empty block makes libcurl abort.
    if (r->response->size() + n > reset::kMaxAnswerBytes) {
        r->tooLong = true;
        return 0;
    }
    // An exception must not travel through libcurl's C code, so it becomes a flag and an abort.
    try {
        r->response->append(data, n);
    } catch (const std::bad_alloc&) {
        r->noMemory = true;
        return 0;
    }
    return n;
}

// Stops the transfer once the caller cancelled.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // A non-zero return makes curl_easy_perform fail, so a cancelled request ends in Post as
    // kTransport.
    return cancel && cancel->load() ? 1 : 0;
}

struct CurlUrlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Copies the part and releases libcurl's string. A part that the URL lacks, such as a port that
// was not given, yields an empty string.
std::string urlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
    std::string out = text;
    curl_free(text);
    return out;
}

}  // namespace

int HttpRequest::Post(const std::u16string& wideUrl, const void* body, std::size_t length, std::string& response,
                      CLoggingHandler& logger) {
    // A server that closes while the request goes out fails the request; it
    // must not end the form (held until the handle is cleaned up, too).
    w32::PipeSignalHold hold;
    response.clear();
    const std::string url = w32::text::utf16ToUtf8(wideUrl);
    // Declared before the curl handle and therefore destroyed after it: the handle uses this
    // parsed URL through CURLOPT_CURLU.
    std::unique_ptr<CURLU, CurlUrlFree> parts(curl_url());
    CURLUcode uc = parts ? curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) : CURLUE_OUT_OF_MEMORY;
    const std::string scheme = parts ? urlPart(parts.get(), CURLUPART_SCHEME) : std::string();
    if (uc != CURLUE_OK || (scheme != "https" && scheme != "http")) {
        logger.Error("Parsing the URL failed, Error %u, URL: %s", static_cast<unsigned>(uc), url.c_str());
        return reset::kBadUrl;
    }
    const std::string host = urlPart(parts.get(), CURLUPART_HOST);
    const std::string portText = urlPart(parts.get(), CURLUPART_PORT);
    // The port is needed just for the log lines; libcurl takes its own from the parsed URL.
    const int port = portText.empty() ? (scheme == "https" ? 443 : 80) : std::atoi(portText.c_str());

    // The static makes the global set-up run once per process, even with several threads; if it
    // fails, every later Post fails as well.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    std::unique_ptr<CURL, CurlFree> curl(initialised ? curl_easy_init() : nullptr);
    if (!curl) {
        logger.Error("Opening the HTTP session failed");
        return reset::kBadUrl;
    }
    CURL* c = curl.get();
    Reading reading{&response};
    curl_easy_setopt(c, CURLOPT_CURLU, parts.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Ulv Brevonix");
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so it must stay valid until the transfer ends. The empty
    // string matters: with a null pointer libcurl would ask a read callback for the data.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body ? static_cast<const char*>(body) : "");
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? length : 0));
    // A redirect is not followed; its 3xx status is then refused by the check for 200.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would disturb other threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Connecting gets at most 30 seconds of the total: a limit of 60 gives 30 for the connection,
    // a limit of 10 gives 10 for both.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min(options_.timeoutSeconds, 30L));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, options_.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a file libcurl keeps its built-in certificate store; verification stays on in both
    // cases.
    if (!options_.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options_.caFile.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reading);
    if (options_.cancel) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(options_.cancel.get()));
        // libcurl calls the progress function only when progress reporting is switched on.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    // No retries: a refused certificate is not tried again.
    const CURLcode rc = curl_easy_perform(c);
    // The two flags come before rc, because an abort by onData also makes rc an error and would
    // hide the real cause.
    if (reading.noMemory) {
        logger.Error("Out of Memory allocating response buffer");
        response.clear();
        return reset::kNoMemory;
    }
    if (reading.tooLong) {
        logger.Error("The answer of '%s' is longer than %u bytes", host.c_str(),
                     static_cast<unsigned>(reset::kMaxAnswerBytes));
        response.clear();
        return reset::kTransport;
    }
    if (rc != CURLE_OK) {
        logger.Error("Request to '%s' on port: %d failed, Error %u (%s)", host.c_str(), port,
                     static_cast<unsigned>(rc), curl_easy_strerror(rc));
        response.clear();
        return reset::kTransport;
    }
    logger.Info("Request sent okay...");
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        logger.Error("Status code error, value: %ld", status);
        response.clear();
        return reset::kTransport;
    }
    logger.Info("Succesfully connected to '%s' on port: %d Status Code 200", host.c_str(), port);
    return 0;
}

std::u16string passwordResetUrl(const std::u16string& address) {
    // The mere presence of the variable selects the test host, even with an empty value.
    const bool staging = std::getenv("BXOSTAGING") != nullptr;
    std::string url = "https://" + webHost(staging) + "/Account/MbxForgotPassword?email=";
    const std::string utf8 = w32::text::utf16ToUtf8(address);
    // Escaping keeps characters of the address from being read as URL syntax: "a+b@c" becomes
    // "a%2Bb%40c".
    if (char* escaped = curl_easy_escape(nullptr, utf8.c_str(), static_cast<int>(utf8.size()))) {
        url += escaped;
        curl_free(escaped);
    }
    return w32::text::utf8ToUtf16(url);
}

// Reads one signed decimal number with optional blanks around it. For " -2\r\n" the blank is
// skipped, the sign noted, the digit gives 2, the line end is accepted, and the negated value maps
// to kNoAccount.
int mapResetAnswer(const std::string& answer) {
    std::size_t i = 0;
    const std::size_t end = answer.size();
    auto blank = [](char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); };
    while (i < end && blank(answer[i])) ++i;
    bool negative = false;
    if (i < end && (answer[i] == '+' || answer[i] == '-')) negative = answer[i++] == '-';
    const std::size_t digits = i;
    long value = 0;
    for (; i < end && answer[i] >= '0' && answer[i] <= '9'; ++i) {
        // The tenth digit is refused, so value stays at or below 999999999 and fits a 32-bit long.
        if (i - digits >= 9) return reset::kOtherAnswer;
        value = value * 10 + (answer[i] - '0');
    }
    // A number, then the end, a blank or a line end ("0 OK"); an empty body,
    // a word or a page that merely starts with a digit is no answer.
    if (i == digits || (i < end && !blank(answer[i]))) return reset::kOtherAnswer;
    if (negative) value = -value;
    if (value == 0) return reset::kSent;
    if (value == -2) return reset::kNoAccount;
    if (value == -3) return reset::kLocked;
    return reset::kOtherAnswer;
}

int RequestPasswordReset(const std::u16string& address, const HttpOptions& options) {
    HttpOptions checked = options;
    // The file is filled in on a copy; the caller's options stay as they are, and a file the
    // caller named takes precedence.
    if (checked.caFile.empty()) checked.caFile = httpsCaFile(w32::folders::programFolder());
    HttpRequest request(checked);
    CLoggingHandler logger;
    logger.Open(kLogFile, kLogSource, 1);
    const std::u16string url = passwordResetUrl(address);
    std::string answer;
    int result = request.Post(url, nullptr, 0, answer, logger);
    if (result == 0) {
        result = mapResetAnswer(answer);
        if (result == reset::kOtherAnswer) logger.Error("Unexpected answer of %u bytes", static_cast<unsigned>(answer.size()));
    }
    logger.Close();
    return result;
}

std::u16string passwordResetMessage(const CFormResources& resources, int result, const std::u16string& address) {
    switch (result) {
    case reset::kSent: return resources.format(108, address.c_str());
    case reset::kNoAccount: return resources.format(110, address.c_str());
    case reset::kLocked: return resources.format(111, address.c_str(), address.c_str());
    // Transport failures from Post and unexpected answers share this general text.
    default: return resources.text(109);
    }
}

}  // namespace bxform
