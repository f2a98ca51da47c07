// Private: the folder of the window endpoints, their file names, the
// connections to them, and this process's own endpoints.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "w32/window.h"

namespace w32::windowfolder {

// userRuntime() + "/windows", created private; empty with the last error set.
std::string folder();
// The class part of an endpoint's file name: the class upper-cased and
// escaped (hashed when long). Empty with the last error set when the folder
// leaves no room for a name in a socket address.
std::string classKey(const std::string& folder, std::string_view classUtf8);

struct Entry {
    std::string path;
    std::string key;
    LONG id = 0;
    ino_t inode = 0;
    long long mtimeNs = 0;
};
// Every endpoint file of the folder (sockets of the own user named
// "<key>.<id>"), the most recent first.
std::vector<Entry> list(const std::string& folder);

// Connects to an endpoint (non-blocking socket). Returns the socket, or -1:
// an endpoint whose process died (connect refused) has its file removed on
// the way; the last error is ERROR_INVALID_WINDOW_HANDLE, or
// ERROR_NOT_ENOUGH_QUOTA when the receiver's queue is full.
int connectTo(const Entry& entry);
// The first live endpoint of a window id; -1 as connectTo.
int connectToId(const std::string& folder, LONG id);

// This process's endpoints: ids in use, and the handler of an endpoint
// created on the calling thread (for direct sends, as Windows calls the
// window procedure of the caller's own window directly).
bool addLocal(LONG id, WindowEndpoint::Impl* impl);
void removeLocal(LONG id);
WindowEndpoint::Impl* localOnThisThread(LONG id);
std::vector<LONG> localIdsOnThisThread();
// Runs the handler of a local endpoint (defined with the endpoint).
LRESULT callLocal(WindowEndpoint::Impl* impl, UINT msg, WPARAM wParam, LPARAM lParam);
// A local endpoint's title (defined with the endpoint).
std::u16string localTitle(WindowEndpoint::Impl* impl);
// Takes the endpoint's waiting connections until one reaches its handler:
// true then, false when none is left (defined with the endpoint).
bool dispatchOne(WindowEndpoint::Impl* impl);

// The class name an endpoint's file name stands for (upper-cased), or ""
// when the file name holds only its hash.
std::u16string classOf(const Entry& entry);

}  // namespace w32::windowfolder
