/*
 * Stores the job ids of one accepted job through a single prepared insert, which is bound, run and
 * reset for each row. No transaction is opened, so each row is committed by itself: one that fails
 * is logged and the others stay.
 */
#include "sentjobs.h"

#include <sqlite3.h>

#include <algorithm>

#include "cgw/gatewaylog.h"
#include "w32/text.h"

namespace onx {
namespace {

constexpr const char* kInsert =
    "INSERT INTO outbound_faxes(fax_job_id, fax_status, last_modified, fax_phone_number, fax_ccid) "
    "VALUES (?, ?, ?, ?, ?);";
constexpr int kBusyMilliseconds = 5000;

}  // namespace

void recordSentJobs(const std::string& databasePath, const std::vector<std::string>& jobIds,
                    const std::vector<SentRecipient>& recipients, std::time_t sentAt) {
    if (databasePath.empty()) {
        cgw::logError("No sent-jobs database is configured: %d job ids not recorded", static_cast<int>(jobIds.size()));
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        cgw::logError("Sent-jobs database '%s' cannot be opened: %s", databasePath.c_str(),
                      db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite can hand back a handle even when opening fails, and it must be closed as well;
        // closing null does nothing. The message is read first, since it belongs to the handle.
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) != SQLITE_OK) {
        cgw::logError("Sent-jobs database '%s': the insert cannot be prepared: %s", databasePath.c_str(),
                      sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    static constexpr char kStatus[] = "Unknown";
    // Three ids and two recipients give 2 pairs, and the third id is only logged below. With two
    // ids and three recipients, the last recipient gets no row.
    const std::size_t paired = std::min(jobIds.size(), recipients.size());
    for (std::size_t n = 0; n < paired; ++n) {
        const std::string& id = jobIds[n];
        if (id.empty()) continue;  // the service named no job for this recipient
        const std::string name = w32::text::utf16ToUtf8(recipients[n].name);
        const std::string& number = recipients[n].faxNumber;
        // SQLITE_STATIC makes SQLite use these buffers without copying them, so they must live
        // until the step is done; the bindings are cleared before `name` goes out of scope.
        sqlite3_bind_text(insert, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, kStatus, sizeof kStatus - 1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 3, static_cast<sqlite3_int64>(sentAt));
        sqlite3_bind_text(insert, 4, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            cgw::logError("Sent-jobs database: job id '%s' not recorded: %s", id.c_str(), sqlite3_errmsg(db));
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
    }
    for (std::size_t n = paired; n < jobIds.size(); ++n)
        if (!jobIds[n].empty()) cgw::logError("Job id '%s' has no recipient in the request: not recorded", jobIds[n].c_str());
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

}  // namespace onx
