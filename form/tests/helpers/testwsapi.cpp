// A stand-in for the web-service API gateway's connection test: the
// TestConnection export alone. It appends each URL it is given as a line to
// $ULV_TESTGW_DIR/testconnection.txt and answers $ULV_TESTWSAPI_ANSWER (1
// when unset).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) std::int32_t TestConnection(const char* serverUrl) {
    if (const char* dir = std::getenv("ULV_TESTGW_DIR")) {
        std::ofstream out(std::string(dir) + "/testconnection.txt", std::ios::app);
        out << (serverUrl ? serverUrl : "(null)") << "\n";
    }
    const char* answer = std::getenv("ULV_TESTWSAPI_ANSWER");
    return answer ? std::atoi(answer) : 1;
}
