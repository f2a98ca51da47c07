// The logging-service output of logs started with "%usefile" 0, against a
// small fake service: the service flags, a socket that answers the
// question, and the mailslot that takes the records.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "log_test.h"
#include "ulvlog/service.h"
#include "w32/error.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/mailslot.h"
#include "w32/mapping.h"
#include "w32/text.h"

using logtest::expectedRow;
using ulvtest::readFile;
namespace service = ulvlog::service;

namespace {

// Plays the service's side within the test process. The constructor creates the shared flags,
// binds the socket and starts a thread that gives each accepted question the same fixed answer.
// Nothing is announced until announce(), and no mailslot exists until openSlot(), so a test
// decides when the log finds a service and whether its records can be delivered.
class FakeService {
public:
    explicit FakeService(int answer) : answer_(answer) {
        flagsMapping_ = w32::CreateFileMappingW(w32::INVALID_HANDLE_VALUE, nullptr, w32::PAGE_READWRITE, 0, 8,
                                                service::kFlagsName);
        flags_ = static_cast<std::uint32_t*>(w32::MapViewOfFile(flagsMapping_, w32::FILE_MAP_WRITE, 0, 0, 8));
        std::string path = service::servicesocket();
        w32::folders::makeDirs(w32::folders::machineRuntime());
        // A socket file left by an earlier run would make bind fail, so the name is removed first.
        // The directory has to exist by then as well.
        unlink(path.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(listener_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeService() {
        // The order matters: shutdown makes the blocked accept4 fail, which ends serve(), and only
        // then can join return. Closing the descriptor after the join keeps the thread from using
        // a number that has been closed or given out again.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        closeSlot();
        // Cleared before the unmapping, because named memory lives on while anyone else holds it
        // open, and a later log would then still see an active service.
        flags_[0] = 0;
        w32::UnmapViewOfFile(flags_);
        w32::CloseHandle(flagsMapping_);
    }
    void announce(std::uint32_t active, std::uint32_t generation) {
        flags_[0] = active;
        flags_[1] = generation;
    }
    // The slot's name is derived from the log's path, so it must be the same path the log is
    // started with. The 5000 is the read timeout in milliseconds: next() waits that long for a
    // record before it returns false.
    void openSlot(const std::string& logPath) {
        slot_ = w32::CreateMailslotW(service::mailslotname(w32::text::utf8ToUtf16(logPath)).c_str(), 0, 5000, nullptr);
        ASSERT_NE(slot_, w32::INVALID_HANDLE_VALUE);
    }
    void closeSlot() {
        if (slot_ != w32::INVALID_HANDLE_VALUE) w32::CloseHandle(slot_);
        slot_ = w32::INVALID_HANDLE_VALUE;
    }
    bool next(service::Record* record) {
        // Room for 16 bytes more than a record, so a message that is slightly too long arrives
        // with its real length for decoderecord to judge.
        std::string bytes(service::kRecordSize + 16, '\0');
        w32::DWORD got = 0;
        if (!w32::ReadFile(slot_, bytes.data(), static_cast<w32::DWORD>(bytes.size()), &got, nullptr)) return false;
        bytes.resize(got);
        return service::decoderecord(bytes, record);
    }
    int questions() const { return questions_.load(); }
    std::u16string lastQuestion() const { return last_; }

private:
    // Handles one connection at a time until accept4 fails.
    void serve() {
        for (;;) {
            int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            ucred peer{};
            socklen_t len = sizeof peer;
            char buffer[8 + 2 * service::kMaxRequestPathUnits];
            ssize_t n = 0, got;
            // A stream may deliver a request in pieces, so decoding is tried again after each one.
            // A full buffer makes the next recv ask for 0 bytes, which returns 0 and ends the loop
            // without an answer.
            while ((got = recv(fd, buffer + n, sizeof buffer - n, 0)) > 0) {
                n += got;
                std::u16string path;
                if (service::decoderequest(std::string_view(buffer, n), &path) &&
                    getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == geteuid()) {
                    // Path and count are stored before the answer goes out, so a client that has
                    // its answer finds both updated.
                    last_ = path;
                    ++questions_;
                    std::uint32_t a = static_cast<std::uint32_t>(answer_);
                    send(fd, &a, 4, MSG_NOSIGNAL);
                    break;
                }
            }
            ::close(fd);
        }
    }
    int answer_;
    w32::HANDLE flagsMapping_ = nullptr;
    std::uint32_t* flags_ = nullptr;
    int listener_ = -1;
    std::thread thread_;
    w32::HANDLE slot_ = w32::INVALID_HANDLE_VALUE;
    std::atomic<int> questions_{0};
    std::u16string last_;
};

class ServiceOutput : public logtest::LogTest {
protected:
    ulv_log_c* start(const std::string& file) {
        ulv_log_c* log = nullptr;
        // The path is needed even with "%usefile" 0: it names the log to the service, and errors
        // are written there when no service takes them.
        EXPECT_EQ(ulvlog_start_ex(&log, "%source;%csvlogpath;%usefile;%loglevel", "svc", file.c_str(), 0, 4), 1);
        return log;
    }
};

// The return value is 1 for the lost warning too, so callers cannot tell from it that an event
// went nowhere.
TEST_F(ServiceOutput, WithoutServiceErrorsGoToTheFileWithoutHeaderAndOthersAreLost) {
    std::string file = path("nosvc.ulv_log.txt");
    ulv_log_c* log = start(file);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_WARNING, 2, nullptr, 0, "lost"), 1);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "kept %d", 1), 1);
    ulvlog_stop(log);
    EXPECT_EQ(readFile(file), expectedRow("error  ", "svc", "kept 1"));
}

TEST_F(ServiceOutput, RecordsReachTheServiceThatTakesTheLog) {
    std::string file = path("svc.ulv_log.txt");
    FakeService svc(1);
    svc.openSlot(file);
    // Announced last, when the slot is ready: an accepted log writes to the slot straight away.
    svc.announce(1, 7);
    ulv_log_c* log = start(file);
    std::string big(5000, 'b');
    EXPECT_EQ(ulvlog_log(log, ULVLOG_INFO, 3, nullptr, 0, "hello %s", "there"), 1);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_WARNING, 2, nullptr, 0, "%s", big.c_str()), 1);
    service::Record r;
    ASSERT_TRUE(svc.next(&r));
    EXPECT_EQ(r.one, 1u);
    EXPECT_EQ(r.type, ULVLOG_INFO);
    // The log calls run on this very thread, so the record must carry the ids of the test itself.
    EXPECT_EQ(r.processId, w32::GetCurrentProcessId());
    EXPECT_EQ(r.threadId, w32::GetCurrentThreadId());
    EXPECT_EQ(r.time.wYear, 2026);
    EXPECT_EQ(r.time.wMilliseconds, 6);
    EXPECT_EQ(r.text, u"hello there");
    EXPECT_EQ(r.source, u"svc");
    ASSERT_TRUE(svc.next(&r));
    EXPECT_EQ(r.text.size(), 4095u);  // the event's own formatting limit
    // Two events but one question: the answer is kept for the whole generation.
    EXPECT_EQ(svc.questions(), 1);
    EXPECT_EQ(svc.lastQuestion(), w32::text::utf8ToUtf16(file));

    // The service goes away: the next write meets the closed slot, and an
    // error of that moment goes to the file directly.
    svc.closeSlot();
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "direct"), 1);
    EXPECT_EQ(ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "again"), 1);  // same generation: not asked again
    EXPECT_EQ(svc.questions(), 1);
    ulvlog_stop(log);
    EXPECT_EQ(readFile(file), expectedRow("error  ", "svc", "direct") + expectedRow("error  ", "svc", "again"));
}

// Generation 3 is asked once and declines, so both errors go to the file. Generation 4 brings a
// second question with the same answer, and the info event is dropped because only errors fall
// back to the file.
TEST_F(ServiceOutput, AServiceThatDeclinesIsAskedAgainOnlyAtItsNextGeneration) {
    std::string file = path("decline.ulv_log.txt");
    FakeService svc(0);
    svc.announce(1, 3);
    ulv_log_c* log = start(file);
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "one");
    ulvlog_log(log, ULVLOG_ERROR, 1, nullptr, 0, "two");
    EXPECT_EQ(svc.questions(), 1);
    svc.announce(1, 4);
    ulvlog_log(log, ULVLOG_INFO, 3, nullptr, 0, "lost");
    EXPECT_EQ(svc.questions(), 2);
    ulvlog_stop(log);
    EXPECT_EQ(readFile(file), expectedRow("error  ", "svc", "one") + expectedRow("error  ", "svc", "two"));
}

TEST(ServiceFormats, RequestsAndRecordsRoundTripAndBadOnesAreRefused) {
    std::u16string p;
    EXPECT_TRUE(service::decoderequest(service::encoderequest(u"/var/log/a.txt"), &p));
    EXPECT_EQ(p, u"/var/log/a.txt");
    std::string req = service::encoderequest(u"/x");
    // One byte short: a partial request must be refused, which serve() relies on while it collects
    // pieces.
    EXPECT_FALSE(service::decoderequest(req.substr(0, req.size() - 1), &p));
    req[0] = 1;
    EXPECT_FALSE(service::decoderequest(req, &p));
    // Eight bytes with no path after them, and FF in bytes 4 and 5.
    std::string huge(8, '\0');
    huge[4] = '\xFF';
    huge[5] = '\xFF';
    EXPECT_FALSE(service::decoderequest(huge, &p));
    service::Record r;
    r.type = 2;
    r.source = std::u16string(200, u's');
    std::string bytes = service::encoderecord(r);
    // Records have a fixed size whatever their texts hold; the 200-unit source comes back cut to
    // 128.
    EXPECT_EQ(bytes.size(), 8480u);
    service::Record back;
    ASSERT_TRUE(service::decoderecord(bytes, &back));
    EXPECT_EQ(back.source.size(), 128u);
    EXPECT_FALSE(service::decoderecord(bytes.substr(1), &back));
    EXPECT_EQ(service::mailslotname(u"/l/a.txt"), u"\\\\.\\mailslot\\/l/a.txt");
}

}  // namespace
