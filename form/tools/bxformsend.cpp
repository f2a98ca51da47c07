// bxformsend: sends one fax through the message form's core, without a
// window, with the gateway and settings an installation has configured.
//
//   bxformsend -to NUMBER[:FIRST:LAST:COMPANY] ... [-cc ...] [-subject TEXT]
//              [-body TEXT] [-attach PATH] ... [-sms]
//   bxformsend -store-password
//
// Prints the gateway's result; exit status 0 when the gateway took the fax,
// non-zero otherwise (also when no gateway could be bound).
// -store-password reads the SMTP password from standard input (one line;
// never from the command line, where other users could see it) and stores
// it scrambled where the form's connection page does.
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bxform/formcore.h"
#include "smtpsettings/smtpsettings.h"
#include "w32/text.h"

namespace {

std::u16string wide(const char* s) { return w32::text::utf8ToUtf16(s); }

bxform::CRecipData recipient(const std::string& spec) {
    bxform::CRecipData r;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = spec.find(':', start);
        parts.push_back(spec.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    r.faxNumber = wide(parts[0].c_str());
    if (parts.size() > 1) r.firstName = wide(parts[1].c_str());
    if (parts.size() > 2) r.lastName = wide(parts[2].c_str());
    if (parts.size() > 3) r.company = wide(parts[3].c_str());
    return r;
}

int usage() {
    std::fprintf(stderr,
                 "usage: bxformsend -to NUMBER[:FIRST:LAST:COMPANY] ... [-cc ...] [-subject TEXT] [-body TEXT]\n"
                 "                  [-attach PATH] ... [-sms]\n"
                 "       bxformsend -store-password   (the password on standard input)\n");
    return 2;
}

// One line of standard input without its line end; from a terminal
// without echo. False at once at the end of the input or on a read error.
bool readSecretLine(std::string& out) {
    termios saved{};
    bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        std::fprintf(stderr, "SMTP password: ");
    }
    bool any = false;
    for (int c; (c = std::getchar()) != EOF;) {
        any = true;
        if (c == '\n') break;
        out.push_back(static_cast<char>(c));
    }
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return any && !std::ferror(stdin);
}

int storePassword() {
    std::string line;
    if (!readSecretLine(line)) {
        std::fprintf(stderr, "bxformsend: no password on standard input\n");
        return 1;
    }
    bool stored = smtpsettings::storePassword(w32::text::utf8ToUtf16(line));
    std::fill(line.begin(), line.end(), '\0');
    if (!stored) {
        std::fprintf(stderr, "bxformsend: the password could not be stored\n");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "-store-password") == 0) return argc == 2 ? storePassword() : usage();
    bxform::ComposedMessage message;
    std::vector<std::u16string> attachments;
    int sms = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "-sms") sms = 1;
        else if (a == "-to" && hasValue) message.recipients.SaveRecipient(recipient(argv[++i]));
        else if (a == "-cc" && hasValue) message.recipients.SaveCCRecipient(recipient(argv[++i]));
        else if (a == "-subject" && hasValue) message.subject = wide(argv[++i]);
        else if (a == "-body" && hasValue) message.body = wide(argv[++i]);
        else if (a == "-attach" && hasValue) attachments.push_back(wide(argv[++i]));
        else return usage();
    }
    if (message.recipients.empty()) return usage();

    bxform::ConsoleMessageBoxUi ui;
    bxform::CFormCore core(ui, nullptr, sms);
    if (!core.loadResources()) std::fprintf(stderr, "bxformsend: the form's texts are missing\n");
    if (core.bind() != 1) {
        std::fprintf(stderr, "bxformsend: no gateway could be bound\n");
        return 1;
    }
    for (const std::u16string& path : attachments) {
        if (core.data.addAttachment(path, 0) < 0) {
            std::fprintf(stderr, "bxformsend: attachment refused: %s\n", w32::text::utf16ToUtf8(path).c_str());
            return 1;
        }
    }
    int sent = core.send(message);
    std::printf("bxformsend: gateway result %d, %s\n", static_cast<int>(core.sender->lastResult()),
                sent == 1 ? "sent" : "not sent");
    return sent == 1 ? 0 : 1;
}
