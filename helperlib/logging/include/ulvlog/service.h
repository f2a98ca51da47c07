// What the logging library and the maker's logging service (a program
// outside the system) exchange, for logs started with "%usefile" 0.
//
// - Service flags: the named mapping "Global\ulv_debuglog_services", 8 bytes:
//   offset 0 "active" (nonzero while a service runs), offset 4 a generation
//   that the service changes when clients are to ask it again.
// - The question "do you take this log?": a stream connection to the
//   service's socket (servicesocket()); the client sends the request below
//   and reads a 4-byte answer (nonzero: taken). It takes the answer only
//   from a service that runs as root or as its own user (SO_PEERCRED);
//   every step has a time-out. This stands where the Windows library made
//   an RPC call (interface d7609631-3a0a-43c5-9c00-977e7505c656 v1.0,
//   procedure 0 with the log path).
// - Events: one 8,480-byte record per event to the mailslot
//   "\\.\mailslot\" + log path (there is no drive letter to leave out).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "w32/types.h"

namespace ulvlog::service {

inline constexpr const char16_t* kFlagsName = u"Global\\ulv_debuglog_services";
inline constexpr std::size_t kFlagsSize = 8;

// The record, little-endian, field by field:
//   0  4     1
//   4  4     event type
//   8  4     thread id of the writer
//   12 4     process id of the writer
//   16 16    local time: year, month, day of week, day, hour, minute,
//            second, milliseconds (16 bits each)
//   32 8192  text, UTF-16, at most 4,096 units, zero-filled
//   8224 256 source name, UTF-16, at most 128 units, zero-filled
inline constexpr std::size_t kRecordSize = 8480;
inline constexpr std::size_t kRecordTextUnits = 4096;
inline constexpr std::size_t kRecordSourceUnits = 128;

struct Record {
    std::uint32_t one = 1;
    std::int32_t type = 0;
    w32::DWORD threadId = 0;
    w32::DWORD processId = 0;
    w32::SYSTEMTIME time{};
    std::u16string text;    // cut to kRecordTextUnits
    std::u16string source;  // cut to kRecordSourceUnits
};
std::string encoderecord(const Record& record);
// False unless exactly kRecordSize bytes; texts end at their first zero.
bool decoderecord(std::string_view bytes, Record* record);

// "\\.\mailslot\" + the log path.
std::u16string mailslotname(const std::u16string& logPath);

// The service's socket: $ULV_ROOT/run/ulv/ulv_debuglog.sock.
std::string servicesocket();
// Request: procedure number (4 bytes, 0), the path's length in bytes
// (4 bytes), the path as UTF-16LE (at most 4,096 units). Answer: 4 bytes.
inline constexpr std::uint32_t kMaxRequestPathUnits = 4096;
std::string encoderequest(const std::u16string& logPath);
// False for anything but a complete, well-formed request of procedure 0.
bool decoderequest(std::string_view bytes, std::u16string* logPath);

// Asks the service; 0 when there is none, it declines, or any step fails.
int queryservice(const std::u16string& logPath);

}  // namespace ulvlog::service
