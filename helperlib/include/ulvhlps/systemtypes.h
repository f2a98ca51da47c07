// Windows types that the system-call facade's slots name but the platform
// layer does not define: those of serial ports, the print spooler, security
// descriptors and tokens, the tool-help snapshot, shell execution, resources,
// thread and wait call-backs, processes and copy progress.
//
// They are declared as Windows declares them, in namespace w32, so that a
// later definition in the platform layer completes them: structures are
// only named (callers of the slots that take them cannot fill them, and
// those slots are not offered), pointer types are the same aliases.
#pragma once

#include "w32/types.h"

namespace w32 {

using PDWORD = DWORD*;
using PULONG_PTR = ULONG_PTR*;

// Call-backs.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
using WAITORTIMERCALLBACK = void (*)(PVOID parameter, BOOLEAN timerOrWaitFired);
using LPOVERLAPPED_COMPLETION_ROUTINE = void (*)(DWORD errorCode, DWORD transferred, LPOVERLAPPED overlapped);
using LPPROGRESS_ROUTINE = DWORD (*)(LARGE_INTEGER totalFileSize, LARGE_INTEGER totalBytesTransferred,
                                     LARGE_INTEGER streamSize, LARGE_INTEGER streamBytesTransferred,
                                     DWORD streamNumber, DWORD callbackReason, HANDLE sourceFile,
                                     HANDLE destinationFile, LPVOID data);

// Serial ports.
struct DCB;
using LPDCB = DCB*;
struct COMMTIMEOUTS;
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

// Print spooler.
struct PRINTER_DEFAULTSA;
struct PRINTER_DEFAULTSW;
using LPPRINTER_DEFAULTSA = PRINTER_DEFAULTSA*;
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
struct DEVMODEA;
struct DEVMODEW;
using PDEVMODEA = DEVMODEA*;
using PDEVMODEW = DEVMODEW*;

// Security.
using PSECURITY_DESCRIPTOR = PVOID;
using PSID = PVOID;
struct ACL;
using PACL = ACL*;
using SECURITY_INFORMATION = DWORD;
enum SE_OBJECT_TYPE : int;
enum TOKEN_INFORMATION_CLASS : int;

// Shell, processes and the tool-help snapshot.
struct SHELLEXECUTEINFOA;
struct SHELLEXECUTEINFOW;
using LPSHELLEXECUTEINFOA = SHELLEXECUTEINFOA*;
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;
struct STARTUPINFOA;
struct STARTUPINFOW;
using LPSTARTUPINFOA = STARTUPINFOA*;
using LPSTARTUPINFOW = STARTUPINFOW*;
struct PROCESS_INFORMATION;
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
struct PROCESSENTRY32;
using LPPROCESSENTRY32 = PROCESSENTRY32*;

// Copying.
inline constexpr DWORD COPY_FILE_FAIL_IF_EXISTS = 0x1;

// Resources.
struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

}  // namespace w32
