/*
 * Drives the openssl command line to make two self-signed authorities and a server certificate
 * signed by the first. Each step reads files left in the folder by an earlier one, so the order in
 * makeTestPki is fixed.
 */
#include "test_pki.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace loopback {

namespace {

// Blocks until the command ends. Its output is discarded, so the exception text holds only the
// command.
void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("openssl failed: " + command);
}

// Leaves the private key beside the certificate as name.key, where the signing step looks for it.
// Paths stand in single quotes, so `dir` must contain none.
std::string makeCa(const std::string& dir, const std::string& name)
{
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2"
        " -subj '/CN=" + name + "' -addext basicConstraints=critical,CA:TRUE"
        " -addext keyUsage=critical,keyCertSign,cRLSign"
        " -keyout '" + dir + "/" + name + ".key' -out '" + dir + "/" + name + ".pem'");
    return dir + "/" + name + ".pem";
}

}  // namespace

TestPki makeTestPki(const std::string& dir)
{
    TestPki pki;
    pki.caFile = makeCa(dir, "loopback-ca");
    pki.otherCaFile = makeCa(dir, "other-ca");
    {
        // The inner block closes the stream, so the extensions are on disk before openssl reads
        // them.
        std::ofstream ext(dir + "/server.ext");
        ext << "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
               "basicConstraints=CA:FALSE\n"
               "keyUsage=digitalSignature\n"
               "extendedKeyUsage=serverAuth\n";
    }
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=localhost"
        " -keyout '" + dir + "/server.key' -out '" + dir + "/server.csr'");
    run("openssl x509 -req -days 2 -in '" + dir + "/server.csr' -CA '" + pki.caFile + "' -CAkey '" + dir +
        "/loopback-ca.key' -CAcreateserial -extfile '" + dir + "/server.ext' -out '" + dir + "/server.crt'");
    {
        std::ofstream pem(dir + "/server.pem", std::ios::binary);
        for (const char* part : {"/server.key", "/server.crt"}) {
            std::ifstream in(dir + part, std::ios::binary);
            pem << in.rdbuf();
        }
    }
    pki.serverPem = dir + "/server.pem";
    return pki;
}

}  // namespace loopback
