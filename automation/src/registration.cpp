#include "bxfaxapi/registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "w32/folders.h"
#include "w32/userfile.h"

namespace bxfaxapi {
namespace {

// The Exec line takes shell-like quoting: a path with anything beyond plain
// characters goes in single quotes.
std::string quoted(const std::string& path) {
    if (path.find_first_of(" \t\n'\"\\$`;&|<>()*?[]#~%") == std::string::npos) return path;
    std::string out = "'";
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The file's text; empty for what is no regular file (a FIFO would hold the
// reader until a writer came).
std::string readAll(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Another account's XDG_DATA_HOME (kept across su or sudo -E) is not this
// user's: the file goes to the user's own data folder, as every other
// per-user file does, and nothing is made in that account's home.
std::string activationFilePath() {
    const std::string data = w32::folders::userDataHome();
    return (data == "/" ? std::string() : data) + "/dbus-1/services/" + kServiceName + ".service"; }

std::string activationFileText(const std::string& programPath) {
    return std::string("[D-BUS Service]\nName=") + kServiceName + "\nExec=" + quoted(programPath) + " -automation\n";
}

bool writeActivationFile(const std::string& programPath, std::string* error) {
    const std::string path = activationFilePath();
    const std::string text = activationFileText(programPath);
    if (readAll(path) == text) return true;
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!w32::folders::makeDirs(folder, 0755)) {
        if (error) *error = "cannot write " + path + ": the folder " + folder + " cannot be made";
        return false;
    }
    // Written whole; a link (a user's services kept elsewhere) is followed
    // and kept.
    w32::userfile::Options options;
    options.durable = true;
    return w32::userfile::writeFile(path, text, options, error);
}

bool removeActivationFile(std::string* error) {
    const std::string path = activationFilePath();
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = std::strerror(errno);
    return false;
}

}  // namespace bxfaxapi
