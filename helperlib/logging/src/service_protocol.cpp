/*
 * Builds and reads the byte layouts shared with the logging service: a record of fixed size for an
 * event, and a request with a length prefix that asks whether the service takes a log. Numbers are
 * written byte by byte, low byte first, so neither struct padding nor the host's byte order
 * matters. The put and get helpers index without checking, so encoders size the string first and
 * decoders check the size first. queryservice carries a request over a Unix socket and returns 1
 * or 0, with 0 for failures too.
 */
#include "ulvlog/service.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "w32/folders.h"

namespace ulvlog::service {

namespace {

void put16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint16_t get16(std::string_view in, std::size_t at) {
    // Each byte goes through uint8_t because char may be signed: 0xFF would otherwise widen to -1
    // and set the upper bits as well.
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(in[at]) | (static_cast<std::uint8_t>(in[at + 1]) << 8));
}
std::uint32_t get32(std::string_view in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + i])) << (8 * i);
    return v;
}
// Stops at the end of the text or of its field, whichever comes first. Units not written keep the
// zeros the encoder filled in, and gettext ends at the first of them.
void puttext(std::string& out, std::size_t at, std::u16string_view text, std::size_t units) {
    for (std::size_t i = 0; i < text.size() && i < units; ++i) put16(out, at + 2 * i, text[i]);
}
// A text that fills its field has no zero after it, so the unit count must end the read.
std::u16string gettext(std::string_view in, std::size_t at, std::size_t units) {
    std::u16string out;
    for (std::size_t i = 0; i < units; ++i) {
        char16_t c = get16(in, at + 2 * i);
        if (c == 0) break;
        out += c;
    }
    return out;
}

bool sendall(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error here instead of a SIGPIPE that could end the host process.
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool recvall(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = recv(fd, buffer + done, size - done, 0);
        // Zero means the peer closed before the whole reply came; a timeout arrives as -1. Both
        // count as failure.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string encoderecord(const Record& r) {
    std::string out(kRecordSize, '\0');
    put32(out, 0, r.one);
    put32(out, 4, static_cast<std::uint32_t>(r.type));
    put32(out, 8, r.threadId);
    put32(out, 12, r.processId);
    // The order is that of SYSTEMTIME, with the day of the week before the day. Eight words fill
    // bytes 16 to 31, so the text starts at 32.
    const w32::WORD t[8] = {r.time.wYear, r.time.wMonth,  r.time.wDayOfWeek, r.time.wDay,
                            r.time.wHour, r.time.wMinute, r.time.wSecond,    r.time.wMilliseconds};
    for (int i = 0; i < 8; ++i) put16(out, 16 + 2 * i, t[i]);
    puttext(out, 32, r.text, kRecordTextUnits);
    // From 32 to 8224 there is room for 8192 bytes, or 4096 units; a longer text field would run
    // into the source.
    puttext(out, 8224, r.source, kRecordSourceUnits);
    return out;
}

bool decoderecord(std::string_view in, Record* r) {
    // The one check the reads below rely on; on false *r is left untouched.
    if (in.size() != kRecordSize) return false;
    r->one = get32(in, 0);
    r->type = static_cast<std::int32_t>(get32(in, 4));
    r->threadId = get32(in, 8);
    r->processId = get32(in, 12);
    w32::WORD* t[8] = {&r->time.wYear, &r->time.wMonth,  &r->time.wDayOfWeek, &r->time.wDay,
                       &r->time.wHour, &r->time.wMinute, &r->time.wSecond,    &r->time.wMilliseconds};
    for (int i = 0; i < 8; ++i) *t[i] = get16(in, 16 + 2 * i);
    r->text = gettext(in, 32, kRecordTextUnits);
    r->source = gettext(in, 8224, kRecordSourceUnits);
    return true;
}

std::u16string mailslotname(const std::u16string& logPath) { return u"\\\\.\\mailslot\\" + logPath; }

std::string servicesocket() { return w32::folders::machineRuntime() + "/ulv_debuglog.sock"; }

std::string encoderequest(const std::u16string& logPath) {
    std::u16string path = logPath.substr(0, kMaxRequestPathUnits);
    // A path of 10 units gives 28 bytes: a zero, the length 20, then the text.
    std::string out(8 + 2 * path.size(), '\0');
    put32(out, 0, 0);
    put32(out, 4, static_cast<std::uint32_t>(2 * path.size()));
    puttext(out, 8, path, path.size());
    return out;
}

bool decoderequest(std::string_view in, std::u16string* logPath) {
    if (in.size() < 8 || get32(in, 0) != 0) return false;
    std::uint32_t bytes = get32(in, 4);
    // The length must be even, within the limit and match the bytes received exactly, all before
    // *logPath is changed.
    if (bytes % 2 != 0 || bytes > 2 * kMaxRequestPathUnits || in.size() != 8 + bytes) return false;
    logPath->clear();
    // The length alone ends the path, so unlike in gettext a zero unit is kept.
    for (std::size_t i = 0; i < bytes / 2; ++i) *logPath += static_cast<char16_t>(get16(in, 8 + 2 * i));
    return true;
}

int queryservice(const std::u16string& logPath) {
    std::string path = servicesocket();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // A path exactly as long as sun_path is refused too, as the copy below needs one more byte for
    // the terminator.
    if (path.size() >= sizeof(addr.sun_path)) return 0;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    // Two seconds for each wait, not for the whole exchange. Without it a service that never
    // answers would hold up the thread that is logging.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    int answer = 0;
    ucred peer{};
    socklen_t len = sizeof peer;
    char reply[4];
    // The steps run in this order and the first failure leaves the answer at 0. The peer's user is
    // checked before sending, so the log's path goes only to a service run by root or by our own
    // effective user.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && (peer.uid == 0 || peer.uid == geteuid()) &&
        sendall(fd, encoderequest(logPath)) && recvall(fd, reply, sizeof reply))
        answer = get32(std::string_view(reply, 4), 0) != 0 ? 1 : 0;
    ::close(fd);
    return answer;
}

}  // namespace ulvlog::service
