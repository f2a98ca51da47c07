/*
 * Keeps a last-error code for each thread and translates between the numbering systems around it:
 * errno values become Windows codes, and Windows codes become HRESULTs or English text. A failing
 * POSIX call is normally followed at once by SetLastErrorFromErrno, which maps errno and stores
 * the result for GetLastError to read later. The translation and text functions are plain switches
 * without state, so they can be called from different threads without locking. A successful call
 * does not reset the stored code by itself; code that wants it cleared has to store ERROR_SUCCESS.
 */
#include "w32/error.h"

#include <cerrno>

namespace w32 {

namespace {
// Being thread_local, the code starts at 0 in a new thread, and a failure on one thread cannot
// overwrite what another is about to read.
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

// Pure translation: it neither reads errno nor touches the stored code, so callers can adjust the
// result before storing it. Several errno values share one code, so the mapping cannot be
// reversed.
DWORD ErrorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    // ENOENT alone does not tell a missing file from a missing parent folder. Callers that know
    // the path and need the difference must work it out themselves, since this always answers with
    // the file form.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    // A folder used where a file is expected is reported as denied access, the same code as a real
    // permission failure.
    case EISDIR: return ERROR_ACCESS_DENIED;
    // EEXIST gives ERROR_ALREADY_EXISTS, not ERROR_FILE_EXISTS; code that compares against the
    // latter will not match.
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY: return ERROR_BUSY;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a non-blocking call that would have to
    // wait also ends up as a lock violation.
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EIO: return ERROR_IO_DEVICE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSYS:
    // ENOTSUP equals EOPNOTSUPP on Linux and is covered here; adding it as its own case would be a
    // duplicate label and fail to compile.
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    // Nothing is retried here. A caller that wants to continue after a signal must test for EINTR
    // before translating.
    case EINTR: return ERROR_OPERATION_ABORTED;
    case ESPIPE: return ERROR_SEEK;
    case ECHILD: return ERROR_WAIT_NO_CHILDREN;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    case EFAULT: return ERROR_NOACCESS;
    // An unlisted errno still gets a nonzero code, so a failure cannot turn into ERROR_SUCCESS.
    default: return ERROR_GEN_FAILURE;
    }
}

// Stores the code and also returns it, so a caller can record the failure and pass it on in one
// step. An err of 0 stores ERROR_SUCCESS and so clears the earlier code.
DWORD SetLastErrorFromErrno(int err) {
    DWORD code = ErrorFromErrno(err);
    t_lastError = code;
    return code;
}

// Reads errno at the moment of the call. Cleanup such as close() in between may change errno, so
// either call this first or save errno and use the overload above.
DWORD SetLastErrorFromErrno() { return SetLastErrorFromErrno(errno); }

HRESULT HResultFromLastError() {
    DWORD code = t_lastError;
    // HRESULT_FROM_WIN32(0) is S_OK, which would report success to a caller that is already
    // handling a failure, so an unset code becomes E_FAIL. A code of 5 becomes 0x80070005. The
    // stored code is left as it was.
    return code == 0 ? E_FAIL : HRESULT_FROM_WIN32(code);
}

// The Windows English text of every error number the layer defines, as
// FormatMessage gives it (without the closing CR LF; inserts such as %1 kept).
const char* ErrorText(DWORD code) {
    // The results are string literals: they live as long as the program and must not be freed or
    // modified. Two constants with the same value cannot both have a case here, as the compiler
    // rejects duplicate labels.
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.";
    case ERROR_INVALID_FUNCTION: return "Incorrect function.";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.";
    // This is the text shown for EMFILE and ENFILE; it does not mention the descriptor limit that
    // caused the failure.
    case ERROR_TOO_MANY_OPEN_FILES: return "The system cannot open the file.";
    case ERROR_ACCESS_DENIED: return "Access is denied.";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough memory resources are available to process this command.";
    case ERROR_BAD_FORMAT: return "An attempt was made to load a program with an incorrect format.";
    case ERROR_INVALID_ACCESS: return "The access code is invalid.";
    case ERROR_INVALID_DATA: return "The data is invalid.";
    case ERROR_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case ERROR_INVALID_DRIVE: return "The system cannot find the drive specified.";
    case ERROR_CURRENT_DIRECTORY: return "The directory cannot be removed.";
    case ERROR_NOT_SAME_DEVICE: return "The system cannot move the file to a different disk drive.";
    case ERROR_NO_MORE_FILES: return "There are no more files.";
    case ERROR_WRITE_PROTECT: return "The media is write protected.";
    case ERROR_NOT_READY: return "The device is not ready.";
    case ERROR_SEEK: return "The drive cannot locate a specific area or track on the disk.";
    case ERROR_WRITE_FAULT: return "The system cannot write to the specified device.";
    case ERROR_READ_FAULT: return "The system cannot read from the specified device.";
    // ErrorFromErrno falls back to this code, so the text can appear for failures that have
    // nothing to do with a device.
    case ERROR_GEN_FAILURE: return "A device attached to the system is not functioning.";
    case ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process.";
    case ERROR_LOCK_VIOLATION:
        return "The process cannot access the file because another process has locked a portion of the file.";
    case ERROR_HANDLE_EOF: return "Reached the end of the file.";
    case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
    case ERROR_NOT_SUPPORTED: return "The request is not supported.";
    case ERROR_BAD_NETPATH: return "The network path was not found.";
    case ERROR_NETNAME_DELETED: return "The specified network name is no longer available.";
    case ERROR_BAD_NET_NAME: return "The network name cannot be found.";
    case ERROR_FILE_EXISTS: return "The file exists.";
    case ERROR_CANNOT_MAKE: return "The directory or file cannot be created.";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.";
    case ERROR_SEM_IS_SET: return "The semaphore is set and cannot be closed.";
    case ERROR_BROKEN_PIPE: return "The pipe has been ended.";
    case ERROR_OPEN_FAILED: return "The system cannot open the device or file specified.";
    case ERROR_BUFFER_OVERFLOW: return "The file name is too long.";
    // ENOSPC and EDQUOT lead here, not to ERROR_HANDLE_DISK_FULL, so an exhausted quota also reads
    // as a full disk.
    case ERROR_DISK_FULL: return "There is not enough space on the disk.";
    case ERROR_CALL_NOT_IMPLEMENTED: return "This function is not supported on this system.";
    case ERROR_SEM_TIMEOUT: return "The semaphore timeout period has expired.";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.";
    case ERROR_INVALID_NAME: return "The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.";
    case ERROR_PROC_NOT_FOUND: return "The specified procedure could not be found.";
    case ERROR_WAIT_NO_CHILDREN: return "There are no child processes to wait for.";
    case ERROR_NEGATIVE_SEEK: return "An attempt was made to move the file pointer before the beginning of the file.";
    case ERROR_DIR_NOT_EMPTY: return "The directory is not empty.";
    case ERROR_BAD_ARGUMENTS: return "One or more arguments are not correct.";
    case ERROR_BAD_PATHNAME: return "The specified path is invalid.";
    case ERROR_BUSY: return "The requested resource is in use.";
    // EEXIST leads here, so the text speaks of a file even when the name that exists belongs to a
    // folder.
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.";
    // %1 stands for the program's name. Nothing is substituted here, so a caller that shows the
    // text has to fill it in or accept the raw marker.
    case ERROR_BAD_EXE_FORMAT: return "%1 is not a valid Win32 application.";
    case ERROR_ENVVAR_NOT_FOUND: return "The system could not find the environment option that was entered.";
    // The text for ENAMETOOLONG; ERROR_BUFFER_OVERFLOW has a similar one but is not produced from
    // errno.
    case ERROR_FILENAME_EXCED_RANGE: return "The filename or extension is too long.";
    case ERROR_FILE_TOO_LARGE: return "The file size exceeds the limit allowed and cannot be saved.";
    case ERROR_BAD_PIPE: return "The pipe state is invalid.";
    case ERROR_NO_DATA: return "The pipe is being closed.";
    case ERROR_MORE_DATA: return "More data is available.";
    case ERROR_WAIT_TIMEOUT: return "The wait operation timed out.";
    case ERROR_NO_MORE_ITEMS: return "No more data is available.";
    case ERROR_DIRECTORY: return "The directory name is invalid.";
    case ERROR_NOT_OWNER: return "Attempt to release mutex not owned by caller.";
    case ERROR_TOO_MANY_POSTS: return "Too many posts were made to a semaphore.";
    case ERROR_MR_MID_NOT_FOUND:
        // Two inserts, and the 0x prefix belongs to the text, so the first has to be supplied as
        // hexadecimal digits without a prefix.
        return "The system cannot find message text for message number 0x%1 in the message file for %2.";
    case ERROR_INVALID_ADDRESS: return "Attempt to access invalid address.";
    case ERROR_ARITHMETIC_OVERFLOW: return "Arithmetic result exceeded 32 bits.";
    case ERROR_PIPE_CONNECTED: return "There is a process on other end of the pipe.";
    // The text is the constant's own name, not a sentence, yet it still differs from the default
    // answer.
    case ERROR_ABANDONED_WAIT_0: return "ERROR_ABANDONED_WAIT_0";
    case ERROR_OPERATION_ABORTED:
        return "The I/O operation has been aborted because of either a thread exit or an application request.";
    case ERROR_IO_INCOMPLETE: return "Overlapped I/O event is not in a signaled state.";
    case ERROR_IO_PENDING: return "Overlapped I/O operation is in progress.";
    case ERROR_NOACCESS: return "Invalid access to memory location.";
    case ERROR_INVALID_FLAGS: return "Invalid flags.";
    case ERROR_CANTOPEN: return "The configuration registry key could not be opened.";
    case ERROR_CANTREAD: return "The configuration registry key could not be read.";
    case ERROR_CANTWRITE: return "The configuration registry key could not be written.";
    case ERROR_REGISTRY_CORRUPT:
        // Adjacent literals are joined into one string; the space that ends a piece is the only
        // gap between the words on either side.
        return "The registry is corrupted. The structure of one of the files containing registry data is corrupted, "
               "or the system's memory image of the file is corrupted, or the file could not be recovered because "
               "the alternate copy or log was absent or corrupted.";
    case ERROR_REGISTRY_IO_FAILED:
        return "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
               "write out, or flush, one of the files that contain the system's image of the registry.";
    case ERROR_KEY_DELETED: return "Illegal operation attempted on a registry key that has been marked for deletion.";
    case ERROR_CHILD_MUST_BE_VOLATILE: return "Cannot create a stable subkey under a volatile parent key.";
    case ERROR_DEPENDENT_SERVICES_RUNNING:
        return "A stop control has been sent to a service that other running services are dependent on.";
    case ERROR_SERVICE_REQUEST_TIMEOUT:
        return "The service did not respond to the start or control request in a timely fashion.";
    case ERROR_SERVICE_ALREADY_RUNNING: return "An instance of the service is already running.";
    case ERROR_SERVICE_DISABLED:
        return "The service cannot be started, either because it is disabled or because it has no enabled devices "
               "associated with it.";
    case ERROR_SERVICE_DOES_NOT_EXIST: return "The specified service does not exist as an installed service.";
    case ERROR_SERVICE_CANNOT_ACCEPT_CTRL: return "The service cannot accept control messages at this time.";
    case ERROR_SERVICE_NOT_ACTIVE: return "The service has not been started.";
    case ERROR_NO_UNICODE_TRANSLATION:
        return "No mapping for the Unicode character exists in the target multi-byte code page.";
    case ERROR_IO_DEVICE: return "The request could not be performed because of an I/O device error.";
    case ERROR_MAPPED_ALIGNMENT:
        return "The base address or the file offset specified does not have the proper alignment.";
    case ERROR_MESSAGE_SYNC_ONLY: return "The message can be used only with synchronous operations.";
    case ERROR_NOT_FOUND: return "Element not found.";
    case ERROR_CANCELLED: return "The operation was canceled by the user.";
    case ERROR_CONNECTION_REFUSED: return "The remote computer refused the network connection.";
    case ERROR_INVALID_OWNER: return "This security ID may not be assigned as the owner of this object.";
    case ERROR_PRIVILEGE_NOT_HELD: return "A required privilege is not held by the client.";
    case ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.";
    case ERROR_CLASS_ALREADY_EXISTS: return "Class already exists.";
    // ETIMEDOUT leads here, while ERROR_SEM_TIMEOUT and ERROR_WAIT_TIMEOUT are separate codes with
    // their own texts. Code that checks for a timeout has to know which one its call sets.
    case ERROR_TIMEOUT: return "This operation returned because the timeout period expired.";
    case ERROR_RESOURCE_DATA_NOT_FOUND: return "The specified image file did not contain a resource section.";
    case ERROR_RESOURCE_TYPE_NOT_FOUND: return "The specified resource type cannot be found in the image file.";
    case ERROR_RESOURCE_NAME_NOT_FOUND: return "The specified resource name cannot be found in the image file.";
    case ERROR_NOT_ENOUGH_QUOTA: return "Not enough quota is available to process this command.";
    case ERROR_CANT_RESOLVE_FILENAME: return "The name of the file cannot be resolved by the system.";
    // Never null, so callers can use the result unchecked. The number is not part of the text and
    // must be added by a caller that wants it shown.
    default: return "Unknown error.";
    }
}

}  // namespace w32
