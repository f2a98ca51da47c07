// Test helper: one side of several programs sharing a phone book.
//   bxbook_bookload write <book> <n>   adds contacts N1..Nn, then updates each
//   bxbook_bookload read <book> <n>    lists the book until it holds n updated
//                                      contacts (at most 60 s)
//   bxbook_bookload import <book> <list>  imports the contact list file
//   bxbook_bookload create <book> <bytes>  creates the book with files limited
//                                          to that size (beyond it the
//                                          program is killed, SIGXFSZ)
// Every listed contact must be whole (first, last, fax and company agree);
// the exit code is 0, 1 for a torn or wrong contact, 2 for a refused
// operation, 3 for running out of time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "bxbook/contactlist.h"
#include "bxbook/phonebookfile.h"
#include "bxbook/storedtext.h"
#include "w32/text.h"

using bxbook::PhoneBookEntry;

int main(int argc, char** argv) {
    if (argc < 4) return 9;
    const std::string mode = argv[1];
    const std::u16string path = w32::text::utf8ToUtf16(argv[2]);
    const int n = std::atoi(argv[3]);
    bxbook::PhoneBookFile book;
    if (mode == "create") {
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        limit.rlim_cur = static_cast<rlim_t>(n);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        return book.Create(path, u"Created") ? 0 : 2;
    }
    if (!book.Open(path)) return 2;
    if (mode == "import") {
        bxbook::ContactListResult result;
        const bool ok = bxbook::ImportContactList(book, w32::text::utf8ToUtf16(argv[3]), nullptr, result);
        return ok && result.skipped == 0 ? 0 : 2;
    }
    if (mode == "write") {
        for (int i = 1; i <= n; ++i) {
            PhoneBookEntry e;
            const std::string k = std::to_string(i);
            bxbook::setWide(e.firstName, w32::text::utf8ToUtf16("N" + k));
            bxbook::setWide(e.lastName, w32::text::utf8ToUtf16("L" + k));
            bxbook::setAnsi(e.faxNumber, k);
            if (book.Add(e) != static_cast<std::uint32_t>(i)) return 2;
        }
        for (int i = 1; i <= n; ++i) {
            PhoneBookEntry e;
            if (!book.Read(i, e)) return 2;
            bxbook::setWide(e.company, w32::text::utf8ToUtf16("C" + std::to_string(i)));
            if (!book.Update(e, i)) return 2;
        }
        return 0;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::size_t lastCount = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::size_t count = 0, updated = 0;
        bool whole = true;
        bool ok = book.List([&](std::uint32_t index, const PhoneBookEntry& e) {
            const std::string k = std::to_string(index);
            const std::string company = bxbook::fieldText(e.faxNumber) == k
                                            ? w32::text::utf16ToUtf8(bxbook::fieldText(e.company))
                                            : "?";
            whole = whole && w32::text::utf16ToUtf8(bxbook::fieldText(e.firstName)) == "N" + k &&
                    w32::text::utf16ToUtf8(bxbook::fieldText(e.lastName)) == "L" + k &&
                    (company.empty() || company == "C" + k);
            ++count;
            if (!company.empty()) ++updated;
        });
        if (!ok) return 2;
        if (!whole || count < lastCount) return 1;
        lastCount = count;
        if (updated == static_cast<std::size_t>(n)) return 0;
        // A page lists on the user's actions, not in a tight loop: leave the
        // writer its turns.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 3;
}
