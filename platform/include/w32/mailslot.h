// Mailslots: one reader, any number of writers, one datagram per message.
//
// A mailslot is an AF_UNIX datagram socket. Names ("\\.\mailslot\" + rest,
// compared without case) map to socket files:
//  - "ulv\bxserver"          -> folders::machineMailslots() + "/ulv%5Cbxserver"
//    (a machine slot: its folder must be one that only the machine's owner
//    can change, see folders::makeMachineFolder, so only root reads it; its
//    socket is open to writers of every user, and a writer sends only to a
//    socket that the machine's owner made there)
//  - "ulv\bxclient\<user>"   -> the runtime folder of <user>: userRuntime() for
//    the process's own user, else $ULV_ROOT/run/user/<uid>/ulv, which must be
//    a folder owned by that user (so that a service running as root reaches
//    the user's job starter); an unknown user or an empty name is not found;
//  - any other rest          -> userRuntime() + "/mailslots/<rest>".
// The file name is the rest in lower case, escaped for a file name (hashed
// when long); the socket folders are created on demand.
//
// The creator holds an flock on "<socket>.lock" for the life of the handle: a
// second reader fails with ERROR_ALREADY_EXISTS, as on Windows, and a socket
// left by a reader that died is replaced.
//
// Reading (ReadFile on the mailslot handle, dispatched to its StreamObject):
// one whole message per read, in the order written. The read time-out is the
// slot's lReadTimeout (0: do not wait; MAILSLOT_WAIT_FOREVER: wait until a
// message comes); when it passes, FALSE with ERROR_SEM_TIMEOUT. A buffer
// smaller than the next message gives FALSE with ERROR_INSUFFICIENT_BUFFER and
// leaves the message queued. Messages longer than the slot's nMaxMessageSize
// (0: no limit of the slot's own) or than kMaxMailslotMessage are dropped, and
// so are messages of a sender that is neither the reader's user nor (when
// allowed with acceptRootSenders) root, unless the reader accepts every
// sender (acceptAllSenders) and judges them itself; the read goes on with the
// next.
//
// Writing (CreateFile on the name, then WriteFile): the writer is a datagram
// socket connected to the slot; CreateFile of a slot without reader fails
// with ERROR_FILE_NOT_FOUND. Below the runtime base (the process's own
// runtime folder, or $ULV_ROOT/run/user for another user's slot) no link is
// followed, and every folder and the socket must be the slot user's (the
// machine owner's for a machine slot); otherwise ERROR_ACCESS_DENIED, so that
// a privileged writer never delivers where the slot's user points it. A write never blocks: it sends one datagram or
// fails, with ERROR_HANDLE_EOF once the reader has closed its slot (a new
// reader needs a new CreateFile), ERROR_NOT_ENOUGH_QUOTA when the reader's
// queue is full (the message is lost, and the writer knows it).
#pragma once

#include <sys/types.h>

#include <string>

#include "w32/handle.h"
#include "w32/types.h"

namespace w32 {

inline constexpr DWORD MAILSLOT_WAIT_FOREVER = 0xFFFFFFFFu;
inline constexpr DWORD MAILSLOT_NO_MESSAGE = 0xFFFFFFFFu;
// The longest message that travels here (a datagram of the local socket
// layer that is always accepted).
inline constexpr DWORD kMaxMailslotMessage = 65536;

// The reader side. nMaxMessageSize 0 means kMaxMailslotMessage. Fails with
// ERROR_INVALID_NAME for a name outside "\\.\mailslot\", ERROR_ALREADY_EXISTS
// when the slot has a reader, ERROR_FILE_NOT_FOUND for a bxclient name of an
// unknown user.
ULV_API HANDLE CreateMailslotW(LPCWSTR name, DWORD nMaxMessageSize, DWORD lReadTimeout, LPSECURITY_ATTRIBUTES sa);
ULV_API HANDLE CreateMailslotA(LPCSTR name, DWORD nMaxMessageSize, DWORD lReadTimeout, LPSECURITY_ATTRIBUTES sa);
// Any pointer may be null. maxMessageSize is the size given at creation;
// nextSize is MAILSLOT_NO_MESSAGE when nothing waits; messageCount counts
// the messages waiting (up to the reader's in-memory queue of 1,024).
ULV_API BOOL GetMailslotInfo(HANDLE mailslot, LPDWORD maxMessageSize, LPDWORD nextSize, LPDWORD messageCount,
                             LPDWORD readTimeout);

namespace mailslot {

// The socket file a mailslot name maps to (UTF-8 name); empty with the last
// error set.
ULV_API std::string socketPath(const std::string& name);
// What CreateFile does with a mailslot name: a write handle, or
// INVALID_HANDLE_VALUE with the last error set.
ULV_API HANDLE openWriter(const std::string& name);

struct Sender {
    uid_t uid = 0;
    pid_t pid = 0;
};
// ReadFile on a mailslot with the sender's credentials (as the kernel
// reported them for the datagram).
ULV_API BOOL readMessage(HANDLE mailslot, void* buffer, DWORD size, DWORD* read, Sender* sender);
// Lets root's messages through besides the own user's (for slots that a
// system service writes to, such as the printer's announcements).
ULV_API BOOL acceptRootSenders(HANDLE mailslot, bool accept);
// Lets the messages of every user through: the reader judges each one by
// the Sender that readMessage gives (for machine slots, which the print
// system's user and others write to).
ULV_API BOOL acceptAllSenders(HANDLE mailslot, bool accept);
// Number of messages dropped so far (too long, or of a refused sender).
ULV_API DWORD droppedMessages(HANDLE mailslot);

}  // namespace mailslot

}  // namespace w32
