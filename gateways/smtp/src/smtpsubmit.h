// Hands one saved mail to an SMTP server with libcurl: the envelope given
// explicitly (MAIL FROM the sender, one RCPT TO per receiver), the mail read
// from an open file as a stream. TLS: implicit on port 465, else STARTTLS
// when asked for, or implicit when the server is named smtps://host. With
// credentials TLS is required too (STARTTLS), unless allowPlainAuth lets
// the login go over a session without TLS when the server offers none.
// The server's certificate is always verified (against caFile when given).
// Every wait is bounded. Credentials are never logged.
#pragma once

#include <string>
#include <vector>

namespace bxsmtpgw {

enum class SmtpAuth { None, Login, Ntlm };

struct SmtpServer {
    std::string host;
    int port = 25;
    bool useTls = false;       // STARTTLS required (implicit TLS on port 465)
    bool implicitTls = false;  // TLS from the first byte (smtps)
    SmtpAuth auth = SmtpAuth::None;
    std::string account;
    std::string password;
    std::string caFile;
    bool allowPlainAuth = false;
    long connectTimeoutSeconds = 30;
    long stallTimeoutSeconds = 60;  // no progress for this long ends the transfer
};

struct SubmitResult {
    bool ok = false;
    int curlCode = 0;
    long responseCode = 0;  // the server's last reply code
    std::string error;      // for the log: libcurl's text
    bool plainLogin = false;  // the login went out over a session without TLS
};

// mailFd: the mail, read from its current position to the end; the caller
// keeps and closes it.
SubmitResult submitMail(const SmtpServer& server, const std::string& from, const std::vector<std::string>& to,
                        int mailFd);

// An address that can go on a MAIL FROM or RCPT TO line: printable ASCII
// or UTF-8, no blanks, no angle brackets, no controls, an '@' not first and
// not last.
bool isEnvelopeAddress(const std::string& address);
// The same in ASCII only: the sender, since the gateway does not ask the
// server for SMTPUTF8.
bool isAsciiEnvelopeAddress(const std::string& address);

}  // namespace bxsmtpgw
