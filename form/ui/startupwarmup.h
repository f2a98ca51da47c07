// What the form's first paint needs from Qt and the system without touching
// the form itself, prepared on threads of their own while the main thread
// starts Qt, reads the settings and binds the gateway: the two registry
// hives, fontconfig's configuration and caches (begun before the
// application object exists), the font database, and the image readers (their plug-ins are loaded when
// the style reads its first icon). It goes on while the window is made: Qt
// guards its font database and plug-in loaders with locks of their own, so
// the window takes what is ready and waits only for what it needs. Joined
// before the application object goes.
#pragma once

#include <thread>

namespace bxformui {

class CStartupWarmup {
public:
    // Begins fontconfig's part; call before the QApplication exists.
    CStartupWarmup();
    ~CStartupWarmup();
    CStartupWarmup(const CStartupWarmup&) = delete;
    CStartupWarmup& operator=(const CStartupWarmup&) = delete;

    // Begins Qt's part; call once the QApplication exists.
    void applicationReady();
    // Waits for both parts.
    void join();

private:
    std::thread system_;  // the registry hives
    std::thread fonts_;   // fontconfig
    std::thread qt_;      // Qt's font database, after fonts_
    std::thread images_;  // the image readers
};

}  // namespace bxformui
