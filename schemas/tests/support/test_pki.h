// A test certificate authority and a server certificate for 127.0.0.1 and
// localhost, made by openssl in a folder of the test, plus a second,
// unrelated authority for the wrong-CA cases.
#pragma once

#include <string>

namespace loopback {

struct TestPki {
    std::string caFile;       // the authority that signed the server
    std::string otherCaFile;  // an authority that signed nothing here
    std::string serverPem;    // the server's key and certificate
};

// Creates the files in `dir`; throws std::runtime_error when openssl fails.
TestPki makeTestPki(const std::string& dir);

}  // namespace loopback
