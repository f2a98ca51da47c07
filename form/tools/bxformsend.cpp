// bxformsend: sends one fax through the message form's core, without a
// window, with the gateway and settings an installation has configured.
//
//   bxformsend -to NUMBER[:FIRST:LAST:COMPANY] ... [-cc ...] [-subject TEXT]
//              [-body TEXT] [-attach PATH] ... [-sms]
//
// Prints the gateway's result; exit status 0 when the gateway took the fax.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bxform/formcore.h"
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
                 "                  [-attach PATH] ... [-sms]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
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
