/*
 * Builds printed jobs as strings of tags and raw bytes, in which each <sl216> is followed by the
 * 216 bytes of one line.
 */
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

std::string longPrintedJob(int pages) {
    std::string job = "<sf><op><a4><fr><sp>";
    for (int page = 0; page < pages; ++page) {
        if (page) job += "<ep><sp>";
        for (int line = 0; line < 2287; ++line) {
            job += "<sl216>";
            for (int i = 0; i < 216; ++i) job += static_cast<char>((line * 7 + i * 13 + page) % 251);
        }
    }
    job += "<ep><ef>";
    return job;
}

}  // namespace bxfaxapitest
