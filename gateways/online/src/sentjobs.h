// The sent-jobs database: one row of the table outbound_faxes per job id
// the online service returned, tying the id to the number it was sent to.
// The database file and its table come from the installation
// (sql/outbound_faxes.sql); the gateway only inserts rows.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace onx {

// What was sent to one recipient: the fax number as it went (UTF-8) and the
// first name (UTF-16; stored as UTF-8).
struct SentRecipient {
    std::string faxNumber;
    std::u16string name;
};

// Writes one row per job id, the n-th id paired with the n-th recipient;
// ids beyond the recipients have no number and are not written. The file
// must exist (it is never created here); a lock held by another writer is
// waited for up to five seconds. Every failure is logged and changes nothing
// else: the send's result stands.
void recordSentJobs(const std::string& databasePath, const std::vector<std::string>& jobIds,
                    const std::vector<SentRecipient>& recipients, std::time_t sentAt);

}  // namespace onx
