// The filter as cupsd runs it: a raster stream in, the job stream out to a
// peer that may hang up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <cups/raster.h>

#include "sandbox.h"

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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // As cupsd starts its filters: the broken pipe's signal at its default.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &pipeSignal);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {RASTERTOBXK, "1", "user", "title", "1", "", raster.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, RASTERTOBXK, &actions, &attr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(out[0]);  // hung up before the first byte
    close(out[1]);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    const std::string text = ulvtest::readFile(said);
    EXPECT_NE(text.find("ERROR: rastertobxk: cannot write the job stream"), std::string::npos) << text;
    EXPECT_EQ(text.find("cut short"), std::string::npos) << text;
}
