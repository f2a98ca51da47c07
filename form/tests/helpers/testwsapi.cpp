// A stand-in for the web-service API gateway's connection test: the
// TestConnection export alone. It appends each URL it is given as a line to
// $ULV_TESTGW_DIR/testconnection.txt and answers $ULV_TESTWSAPI_ANSWER (1
// when unset); while the file $ULV_TESTWSAPI_STALL names exists (at most
// 30 s) it does not answer, like a server that never replies.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern "C" __attribute__((visibility("default"))) std::int32_t TestConnection(const char* serverUrl) {
    if (const char* dir = std::getenv("ULV_TESTGW_DIR")) {
        std::ofstream out(std::string(dir) + "/testconnection.txt", std::ios::app);
        out << (serverUrl ? serverUrl : "(null)") << "\n";
    }
    if (const char* stall = std::getenv("ULV_TESTWSAPI_STALL")) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);  // until the test lets go
        while (std::filesystem::exists(stall) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const char* answer = std::getenv("ULV_TESTWSAPI_ANSWER");
    return answer ? std::atoi(answer) : 1;
}
