// What a program's first paint needs from Qt and the system without touching
// its windows, prepared on threads of their own while the main thread starts
// Qt and reads the settings: the two registry hives, opened at the program's
// keys (they stay open for the process once opened), and fontconfig's
// configuration and caches (both begun before the application object exists,
// each on its own thread), the font database once fontconfig is ready, and
// the image readers (their plug-ins are loaded when the style reads its first
// icon). It goes on while the window is made: Qt guards its font database and
// plug-in loaders with locks of their own, so the window takes what is ready
// and waits only for what it needs. Joined before the application object goes.
#pragma once

#include <future>
#include <thread>

namespace uikit {

class StartupWarmup {
public:
    // Begins the hives' part (the program's keys in the machine's and the
    // user's hive) and fontconfig's part; call before the QApplication exists.
    StartupWarmup(const char16_t* machineKey, const char16_t* userKey);
    ~StartupWarmup();
    StartupWarmup(const StartupWarmup&) = delete;
    StartupWarmup& operator=(const StartupWarmup&) = delete;

    // Begins Qt's part; call once the QApplication exists.
    void applicationReady();
    // Waits until fontconfig is ready. Whoever asks Qt's font database
    // first waits here rather than building fontconfig's configuration a
    // second time beside the thread that is building it.
    void waitForFontconfig();
    // Waits for every part.
    void join();

private:
    std::thread system_;  // the registry hives
    std::promise<void> fontconfigReady_;
    std::shared_future<void> fontconfigDone_;
    std::thread fonts_;   // fontconfig
    std::thread qt_;      // Qt's font database, after fonts_
    std::thread images_;  // the image readers
};

}  // namespace uikit
