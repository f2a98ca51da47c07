// Test helper: one of several processes writing the same hive at once.
//   ulvtest_regwriter <tag> <count> [report]
// Creates HKCU\Software\Race (all writers race for it) and sets the DWORD
// values <tag>_0 ... <tag>_<count-1> to their index, each in its own
// transaction. With "report", prints each index once its write returned.
// Exits 0 when every write succeeded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "w32/registry.h"
#include "w32/text.h"

using namespace w32;

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    std::string tag = argv[1];
    int count = std::atoi(argv[2]);
    const bool report = argc == 4 && std::string(argv[3]) == "report";
    for (int i = 0; i < count; ++i) {
        HKEY key = nullptr;
        LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Race", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                 nullptr);
        if (r != 0) {
            std::fprintf(stderr, "create: %d\n", static_cast<int>(r));
            return 1;
        }
        DWORD value = static_cast<DWORD>(i);
        std::u16string name = text::utf8ToUtf16(tag + "_" + std::to_string(i));
        r = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
        if (r != 0) {
            std::fprintf(stderr, "set: %d\n", static_cast<int>(r));
            return 1;
        }
        if (report) {
            std::printf("%d\n", i);
            std::fflush(stdout);
        }
    }
    return 0;
}
