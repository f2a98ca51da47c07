#include "bxkfixture.h"

#include "sandbox.h"

namespace bxfaxapitest {

bool writePrintedJob(const std::string& path) {
    std::string job = "<sf><op><a4><fr><sp>";
    for (int row = 0; row < 40; ++row) {
        job += "<sl216>";
        job += std::string(216, row == 10 ? '\xFF' : '\0');
    }
    job += "<ep><ef>";
    return ulvtest::writeFile(path, job);
}

}  // namespace bxfaxapitest
