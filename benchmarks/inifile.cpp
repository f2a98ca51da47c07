// Ini files as a fax server publishes remclient.ini: sections of one key
// each ("[S<n>]" and "k=1", CR LF), the keys the set-up reads at the end,
// 200,000 and 1,000,000 sections (3.1 MB and 15.9 MB, the latter near the
// 16 MiB limit). Measured: one profile read of the last section's key, one
// write of it, the client configuration from such a file end to end (all its
// reads and registry writes), and as the plain peer a read of the same bytes
// with a search for that section.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bxsetuphlp/exports.h"
#include "w32/profile.h"

namespace {

// A sandbox (ULV_ROOT, HOME) holding a server's share with remclient.ini.
class Share {
public:
    explicit Share(long sections) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ulvbench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        std::filesystem::create_directories(dir_ + "/home/.config");
        setenv("ULV_ROOT", (dir_ + "/root").c_str(), 1);
        setenv("HOME", (dir_ + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/home/.config").c_str(), 1);
        const std::string folder = dir_ + "/root/mnt/ulv/faxsrv/bxserver$";
        std::filesystem::create_directories(folder);
        ini_ = folder + "/remclient.ini";
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(sections) * 16 + 256);
        for (long i = 0; i < sections; ++i) bytes += "[S" + std::to_string(i) + "]\r\nk=1\r\n";
        bytes += "[Config]\r\nInstallMode=3\r\nDomainFax=fax.example\r\nDomainSMS=sms.example\r\n"
                 "[Email2FaxGateway]\r\nsmtpserver=mail.example\r\nsmtpport=25\r\n"
                 "[POP3Connector]\r\nserversender=fax@example\r\n";
        int fd = ::open(ini_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ok_ = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            ::close(fd);
        }
    }
    ~Share() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    const std::string& ini() const { return ini_; }

private:
    std::string dir_, ini_;
    bool ok_ = false;
};

void ProfileRead(benchmark::State& state) {
    Share share(state.range(0));
    if (!share.ok()) state.SkipWithError("no file");
    for (auto _ : state) {
        char buf[64] = {};
        w32::GetPrivateProfileStringA("POP3Connector", "serversender", "", buf, sizeof buf, share.ini().c_str());
        if (std::strcmp(buf, "fax@example") != 0) state.SkipWithError("value not found");
    }
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(share.ini())) / 1e6;
}

// A write parses the whole file, changes one line and writes it back.
void ProfileWrite(benchmark::State& state) {
    Share share(state.range(0));
    if (!share.ok()) state.SkipWithError("no file");
    int n = 0;
    for (auto _ : state) {
        const std::string value = "fax" + std::to_string(++n) + "@example";
        if (!w32::WritePrivateProfileStringA("POP3Connector", "serversender", value.c_str(), share.ini().c_str()))
            state.SkipWithError("write failed");
    }
}

void ClientConfiguration(benchmark::State& state) {
    Share share(state.range(0));
    if (!share.ok()) state.SkipWithError("no file");
    for (auto _ : state)
        if (bxsetuphlp_autoconfigureclientfromfaxserver("faxsrv") != 1) state.SkipWithError("configuration failed");
}

// The peer: the file's bytes read and the last section's header found.
void PlainReadAndSearch(benchmark::State& state) {
    Share share(state.range(0));
    if (!share.ok()) state.SkipWithError("no file");
    for (auto _ : state) {
        std::string bytes;
        bytes.resize(std::filesystem::file_size(share.ini()));
        int fd = ::open(share.ini().c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t have = 0;
        for (ssize_t n = 1; fd >= 0 && n > 0 && have < bytes.size(); have += static_cast<std::size_t>(n > 0 ? n : 0))
            n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (fd >= 0) ::close(fd);
        benchmark::DoNotOptimize(bytes.find("[POP3Connector]"));
    }
}

}  // namespace

BENCHMARK(ProfileRead)->Arg(200000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->ArgName("sections");
BENCHMARK(ProfileWrite)->Arg(200000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->ArgName("sections");
BENCHMARK(ClientConfiguration)->Arg(200000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->ArgName("sections");
BENCHMARK(PlainReadAndSearch)->Arg(200000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond)->ArgName("sections");
