// The filter as cupsd runs it: a raster stream in, the job stream out to a
// peer that may hang up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <cups/raster.h>

#include "sandbox.h"
#include "waits.h"

extern char** environ;

namespace {

// A raster file of one white 8-bit grey page.
bool writeRaster(const std::string& path, unsigned width, unsigned height) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    cups_page_header2_t h {};
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 8;
    h.cupsBytesPerLine = width;
    h.cupsColorSpace = CUPS_CSPACE_W;
    h.HWResolution[0] = 204;
    h.HWResolution[1] = 196;
    h.PageSize[0] = 595;
    h.PageSize[1] = 842;
    std::strcpy(h.cupsPageSizeName, "A4");
    std::vector<unsigned char> line(width, 255);
    bool ok = r && cupsRasterWriteHeader2(r, &h);
    for (unsigned y = 0; ok && y < height; ++y) ok = cupsRasterWritePixels(r, line.data(), width) == width;
    if (r) cupsRasterClose(r);
    return close(fd) == 0 && ok;
}

// Starts the filter with the given descriptors as its standard input and
// output (-1: none given) and stderr into `said`; the file argument when
// not empty. 0 when it cannot be started.
pid_t startFilter(int in, int out, const std::string& said, const std::string& file = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // As cupsd starts its filters: the broken pipe's signal at its default.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &pipeSignal);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    std::vector<const char*> argv = {RASTERTOBXK, "1", "user", "title", "1", ""};
    if (!file.empty()) argv.push_back(file.c_str());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, RASTERTOBXK, &actions, &attr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return spawned == 0 ? pid : 0;
}

// The exit code, or -1 after a signal.
int exitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scheduler's state of a process ('S' sleeping, 'Z' ended), 0 when gone.
char stateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

}  // namespace

// A peer that closes its end before the job stream is written (cupsd
// cancelling the job, the backend gone): the filter is not killed by the
// signal of the broken pipe but fails the job and says why.
TEST(RasterFilter, APeerThatHangsUpFailsTheJobWithItsReason) {
    ulvtest::Sandbox box;
    const std::string raster = box.path("page.ras"), said = box.path("said.txt");
    ASSERT_TRUE(writeRaster(raster, 1700, 2300));
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = startFilter(-1, out[1], said, raster);
    close(out[0]);  // hung up before the first byte
    close(out[1]);
    ASSERT_NE(pid, 0);
    EXPECT_EQ(exitCode(pid), 1);
    const std::string text = ulvtest::readFile(said);
    EXPECT_NE(text.find("ERROR: rastertobxk: cannot write the job stream"), std::string::npos) << text;
    EXPECT_EQ(text.find("cut short"), std::string::npos) << text;
}

// A renderer whose pipe is non-blocking at the filter's end and that pauses
// mid-page: the filter waits for the rest instead of taking the empty pipe
// for the stream's end.
TEST(RasterFilter, ANonBlockingInputThatPausesIsWaitedFor) {
    ulvtest::Sandbox box;
    const std::string raster = box.path("page.ras");
    ASSERT_TRUE(writeRaster(raster, 1700, 2300));
    const std::string bytes = ulvtest::readFile(raster);
    const int wholeOut = open(box.path("whole.bxk").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t whole = startFilter(-1, wholeOut, box.path("whole.txt"), raster);
    close(wholeOut);
    ASSERT_NE(whole, 0);
    ASSERT_EQ(exitCode(whole), 0) << ulvtest::readFile(box.path("whole.txt"));

    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
    const int out = open(box.path("paused.bxk").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const pid_t pid = startFilter(in[0], out, box.path("paused.txt"));
    close(in[0]);
    close(out);
    ASSERT_NE(pid, 0);
    const std::size_t first = bytes.size() / 3;
    ASSERT_EQ(write(in[1], bytes.data(), first), ssize_t(first));
    // Until the filter has taken all there is and waits for more (or ended).
    ulvtest::waitUntil(
        [&] {
            int queued = 1;
            if (ioctl(in[1], FIONREAD, &queued) != 0) return true;
            const char state = stateOf(pid);
            return queued == 0 && (state == 'S' || state == 'Z' || state == 0);
        },
        std::chrono::seconds(60));
    signal(SIGPIPE, SIG_IGN);  // the filter may have ended: the rest then goes nowhere
    for (std::size_t done = first; done < bytes.size();) {
        const ssize_t n = write(in[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    close(in[1]);
    signal(SIGPIPE, SIG_DFL);
    EXPECT_EQ(exitCode(pid), 0) << ulvtest::readFile(box.path("paused.txt"));
    EXPECT_EQ(ulvtest::readFile(box.path("paused.bxk")), ulvtest::readFile(box.path("whole.bxk")));
}
