// bxstart, the per-user print job starter: it reads the announcements of
// the fax printer's backend from the user's mailslot, converts each printed
// job file into a fax file in the user's private temp folder and starts the
// client program with it.
//
// Contract:
// - Paths are taken only from root (the backend) and only for regular files
//   of the user lying directly in the user's spool folder
//   (<Temp_Directory>/<user>/); "stop" (8 bytes, any case) only from the
//   user's own processes. Anything else is dropped and the loop goes on.
// - The client program is "ClientName" of bxprog.ini [General]: the user's
//   value when it exists, else the machine's. It is started as argv
//   [ClientName, path], without a shell; children are reaped.
// - A .bxk (any case) is converted to "fax" + 8 hex digits + ".fax" (mode
//   0600) in the private temp folder (the form's print-job folder): under a
//   hidden name until it is complete, so that a starter killed meanwhile
//   leaves no fax file behind, only hidden ones that the next start removes.
//   The job file is deleted only after a successful conversion. One that cannot be converted is moved
//   into the private temp folder and handed on itself, so it never comes
//   back. Other files are handed on unchanged.
#pragma once

#include <sys/types.h>

#include <string>

namespace bxstart {

inline constexpr const char16_t* kGeneralKey =
    u"Software\\ULV FAX & VOICE\\Brevonix\\Configuration Mappings\\bxprog.ini\\General";
inline constexpr const char16_t* kClientNameValue = u"ClientName";
// Longest message taken; longer ones are dropped by the mailslot.
inline constexpr unsigned kMaxMessage = 2048;
inline constexpr int kTries = 20;
inline constexpr int kTryPauseMs = 50;
// The names of conversions not yet complete, in the private temp folder.
inline constexpr const char* kUnfinishedPrefix = ".bxstart-";

// Writes "BXSTART: ..." lines to stderr.
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// HKCU first (when the value exists), else HKLM; empty when neither.
std::string clientName();

// The user's mailslot name and spool folder (ends with '/'; empty when the
// machine has no Temp_Directory).
std::string mailslotName(const std::string& user);
std::string spoolFolder(const std::string& user);

enum class MessageKind { Stop, Path, Dropped };
// Judges one message by its bytes and its sender.
MessageKind classify(const std::string& bytes, uid_t sender, uid_t self, std::string* path);

// Whether path names an entry directly inside folder (folder ends with '/').
bool directlyIn(const std::string& path, const std::string& folder);

class JobStarter {
public:
    JobStarter(std::string spoolFolder, std::string tempFolder);
    // Runs one job; false when it was dropped.
    bool runJob(const std::string& path);
    // The .bxk files left in the spool folder, oldest first.
    int takeLeftovers();
    // Removes what conversions cut short left in the temp folder; nothing
    // while a conversion into that folder is at work. The number removed.
    int removeUnfinished();

private:
    std::string spool_, temp_;
};

// The whole program (arguments as given); the exit code: 0, also when
// another instance of the user runs; 1 when the user's private folder
// cannot be used (the trace names it).
int runProgram(int argc, char** argv);

}  // namespace bxstart
