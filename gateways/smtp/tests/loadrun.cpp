// smtp_load GATEWAY COUNT ATTACHMENT: sends COUNT jobs in a row through the
// gateway with the configured settings and reports the open descriptors and
// temporary files before and after, and the mean time of a send after the
// first (run by scripts/bench-smtp.sh).
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cgw/clientgateway.h"
#include "w32/folders.h"
#include "w32/module.h"
#include "w32/text.h"

namespace {
int countEntries(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    w32::HMODULE m = w32::LoadLibraryA(argv[1]);
    auto send = m ? reinterpret_cast<cgwSendMessageEx_t>(w32::GetProcAddress(m, "cgwSendMessageEx")) : nullptr;
    if (!send) return 1;
    std::u16string path = w32::text::utf8ToUtf16(argv[3]);
    CGWATTACH a{0, path.c_str(), u"page.bin"};
    RecipientRecord r{};
    r.faxNumber[0] = '1';
    std::u16string body = u"load";
    SendMessageExRecord job{};
    job.flags = CGW_F_BODYTEXT;
    job.body = body.c_str();
    job.recipients = &r;
    job.recipientCount = 1;
    job.attachments = &a;
    job.attachmentCount = 1;
    // The first send opens what stays for the process (log, libraries).
    int failures = send(nullptr, &job) != 0;
    int fdsBefore = countEntries("/proc/self/fd");
    int count = std::atoi(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i < count; ++i) failures += send(nullptr, &job) != 0;
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    int fdsAfter = countEntries("/proc/self/fd");
    std::printf("jobs: %d, failed: %d, open descriptors after the first job: %d, after the last: %d, "
                "temporary files: %d, mean time of a send after the first: %.1f ms\n",
                count, failures, fdsBefore, fdsAfter, countEntries(w32::folders::userTemp()),
                count > 1 ? took.count() / (count - 1) : 0.0);
    return failures ? 1 : 0;
}
