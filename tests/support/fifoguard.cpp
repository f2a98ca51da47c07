#include "fifoguard.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace ulvtest {

bool returnsWithoutPeer(const std::string& fifo, const std::function<void()>& call) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    bool alone = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // A reader stuck in open() returns once a writer opens; one stuck in
    // read() sees the end once that writer closes.
    for (int tries = 0; !alone && tries < 600; ++tries) {
        int peer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (peer < 0) peer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (peer >= 0) ::close(peer);
        if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready) break;
    }
    if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::fprintf(stderr, "a reader of %s does not return even with a peer\n", fifo.c_str());
        std::abort();
    }
    runner.join();
    done.get();
    return alone;
}

}  // namespace ulvtest
