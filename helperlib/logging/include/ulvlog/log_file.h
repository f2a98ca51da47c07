// ulv_log_file: the CSV output of one log context.
//
// File format: UTF-8 with a byte-order mark; a 90-byte header (EF BB BF,
// "Date,Time,Milliseconds,Log Level,Process ID,Thread ID,Event Type,Source,
// Description", CR LF, CR LF) in an empty file and after each rotation; one
// row per event:
//   2026-12-14,03:04:05,006,1,"#00001a2b","#0000003c","info   ","bxfrm","started"\r\n
// Control characters of the text become blanks; a row is at most 4,095
// UTF-16 units and a long text is cut so that the row keeps its closing
// quote and line end.
//
// Rotation: with a size limit the size is checked on the first row and
// every 1,024th after it; the writer that finds the file too big and wins
// the shared rotation flag copies it to the backup (extension "bak") and
// empties it to the header. Every process that writes the path shares
//   "Global\" + path with '/', ':' and '\' as '|'   4-byte flag: 0, or the
//                                                    id of the rotating process
//   "Global\ev_" + the same                         manual-reset event, set
//                                                    at the end of a rotation
// and a cross-process reader/writer lock on the log file (rows shared,
// rotation and header exclusive), so that no row is lost or torn while a
// rotation runs. Every wait is bounded; a flag left by a process that died
// is taken back.
//
// The shared objects are made at the first event, not when the log starts,
// so a process that never writes does not pay for them.
//
// Logs started with "%usefile" 0 hand each event to the logging service
// (see service.h); while no service takes the log, error rows are appended
// to the file directly and the other events are dropped.
//
// A log that the safe open refuses (a folder on the way that another user
// may change; for a privileged writer also another user's file at its
// name, a link on the way) is said once on standard error, with the
// reason; its rows are then dropped.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "ulvlog/detail.h"
#include "w32/types.h"

class ulv_log_c;
class ulv_log_config_c;

namespace ulvlog {
struct Param;

// The mark a refusal's line on standard error begins with, for a host whose
// standard error another program reads in a form of its own (a CUPS filter
// or backend gives "WARNING: ", which cupsd keeps at its default log level;
// an unmarked line it keeps only at LogLevel debug). mark lives as long as
// the process (a literal); none (null) by default.
void setrefusalmark(const char* mark);
}  // namespace ulvlog

class ulv_log_file {
public:
    ulv_log_file();
    ~ulv_log_file();
    ulv_log_file(const ulv_log_file&) = delete;
    ulv_log_file& operator=(const ulv_log_file&) = delete;

    // The list form: reads %source, %csvlogname, %csvlogpath, %csvlimit,
    // %usefile from the parsed list and builds the path with `config`.
    int initfromformat(const std::vector<ulvlog::Param>& params, const ulv_log_config_c& config,
                       ulvlog::Generation generation);
    // The explicit form.
    int initwide(const std::u16string& source, const std::u16string& csvLogName, w32::DWORD limit,
                 ulvlog::Generation generation);
    // Writes one event. 0 with the last error set when the log file cannot
    // be opened; 1 once it is open (a row the file refuses is lost).
    int write(int type, int level, const void* data, w32::DWORD size, const std::u16string& text);
    void close();

    const std::u16string& path() const { return path_; }
    // The name of the shared rotation flag ("Global\..."), for the path.
    static std::u16string flagname(const std::u16string& path);
    // The backup of a log path: its last three characters after the last
    // '.' replaced by "bak", or ".bak" appended.
    static std::u16string backupname(const std::u16string& path);

private:
    int finishinit();
    void createsharedobjects();
    void ensuresharedobjects();
    bool openlog();
    // Opens the log file for the rows (null on failure), saying a refusal once.
    w32::HANDLE openlogforrows(w32::DWORD access);
    void writerow(int type, int level, const void* data, w32::DWORD size, const std::u16string& text);
    void checksize();
    void rotate();
    void waitforrotation();
    bool writebytes(const std::string& bytes);
    // Service output.
    void writeviaservice(int type, const std::u16string& text);
    w32::HANDLE getmailslot();
    w32::HANDLE openmailslot();
    int askservice();
    void writerowdirect(const w32::SYSTEMTIME& time, w32::DWORD pid, w32::DWORD tid, const std::u16string& text);

    // Rows shared, rotation and header exclusive, within the process and
    // across processes (an OFD lock on one byte of the log far beyond data).
    bool lockrows(bool exclusive);
    void unlockrows(bool exclusive, bool held);

    std::u16string path_;
    std::string pathUtf8_;
    w32::DWORD limit_ = 0;
    std::u16string source_;
    ulvlog::Generation generation_ = ulvlog::Generation::v203;
    bool useFile_ = true;
    std::atomic<w32::HANDLE> mailslot_;
    std::atomic<w32::HANDLE> file_;
    std::atomic<std::uint32_t> rowCounter_{0xFFFFFFFFu};
    std::atomic<std::uint32_t> lastGeneration_{0};
    w32::HANDLE servicesMapping_ = nullptr;
    const volatile std::uint32_t* servicesView_ = nullptr;
    w32::HANDLE flagMapping_ = nullptr;
    std::uint32_t* flagView_ = nullptr;
    w32::HANDLE event_ = nullptr;
    std::atomic<bool> sharedReady_{false};
    std::mutex sharedLock_;

    std::shared_mutex rowsLocal_;
    std::mutex rowsCount_;
    int rowsHolders_ = 0;
    bool rowsShared_ = false;  // the OFD shared lock is held for the holders
    std::mutex openLock_;
    std::atomic<bool> refusalSaid_{false};
};
