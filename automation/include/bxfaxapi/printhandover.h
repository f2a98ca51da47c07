// The print hand-over's shared state outside the service: which program the
// job starter starts with a printed file ("ClientName"), the saved client
// program ("ClientNameBackup"), and which handed-over files the service
// accepts.
//
// "ClientName" is read from the per-user key HKCU "Software\ULV FAX &
// VOICE\Brevonix\Configuration Mappings\bxprog.ini\General", else from the
// same key under HKLM; this program writes only the per-user key. The backup
// is the per-user "ClientNameBackup": the client program to restore, or an
// empty text when the per-user "ClientName" was absent (restoring then
// deletes the per-user value, so the machine's applies again).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace bxfaxapi {

// The per-user value, nullopt when absent.
std::optional<std::u16string> userClientValue(const char16_t* name);
// The "ClientName" the job starter uses: per-user, else the machine's; trimmed.
std::u16string effectiveClientName();

// Set-up: fails (false, nothing written) when "ClientName" is empty or names
// no existing file. When it already names `self`, the saved backup is kept
// (this program is never backed up); otherwise the backup is written and
// "ClientName" becomes `self`.
bool switchClientToSelf(const std::u16string& self);
// Restores the backup and deletes it: false when there is none.
bool restoreClient();
// The client program a printed file is handed on to when no object takes
// it: the backup's program when one is saved, else the effective
// "ClientName"; empty when that is `self` or names nothing.
std::u16string savedClient(const std::u16string& self);

// The user's print spool folder: HKLM "SOFTWARE\ULV Fax & Voice\Brevonix
// \Configuration Mappings\ulvmntr.ini\Ulv_Print_Monitor" "Temp_Directory"
// (else $ULV_ROOT/var/spool/ulv/print), then the user name.
std::string userSpoolFolder();

enum class HandedFile { Refused, Printed, PrintedJob };
// Whether the service takes a handed-over path: an absolute path of at most
// 511 characters naming a regular file (not a link) of `uid`, directly in the
// private temporary folder (Printed), or a ".bxk" directly in the user's
// spool folder (PrintedJob).
HandedFile classifyHandedFile(const std::string& path, uid_t uid, const std::string& tempFolder,
                              const std::string& spoolFolder);

// Starts `program` with the one argument `path` (no shell), without waiting.
bool startClient(const std::u16string& program, const std::string& path);

}  // namespace bxfaxapi
