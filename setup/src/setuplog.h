// The module log of the installation helpers (source "bxsetuphlp", locking
// 1, limit 5,242,880 bytes, through the logging library) and the installer
// log of the session that runs a custom action. Every operation does
// nothing while no log is open; texts follow the Windows printf rules.
// The machine's owner's module log is kMachineLogFileName in the machine's
// log folder; anyone else's is "bxsetuphlp" in the user's log folder.
#pragma once

#include <functional>
#include <string>

#include "ulvmsi/msi.h"
#include "w32/types.h"

namespace bxsetup {

inline constexpr const char* kMachineLogFileName = "ulvfax-bxsetuphlp.ulv_log.txt";

void logopen();
void logstop();
void loginfo(const char* format, ...);
void logwarning(const char* format, ...);
void logerror(const char* format, ...);
void logerrorw(const w32::WCHAR* format, ...);

// Tests: every entry (event type, UTF-8 text) also goes here, open or not.
void setlogsink(std::function<void(int, const std::string&)> sink);

// One INFO record to the installer's log of the session.
void msilog(MSIHANDLE session, const char* format, ...);

}  // namespace bxsetup
