// bxsetuphost: runs one entry point of bxsetuphlp.so (beside the program),
// standing in for the installer that calls custom actions.
//
//   bxsetuphost [--props FILE|-] [--props-out FILE] [--log FILE] ENTRY [ARG...]
//
// ENTRY is the name with or without "bxsetuphlp_". Strings are passed as
// given ("@null" for a null pointer), numbers in decimal ("-1" is
// 0xFFFFFFFF for a time-out), an output buffer as its size; each output
// is printed as "outN=TEXT" (N: the argument's position), "result=N" last
// (on stderr when --props-out or --log names standard output).
// Installer properties come as NAME=VALUE lines from FILE or stdin, never
// from the command line (they may hold passwords); --props-out writes them
// back after the call (mode 0600, written whole); --log appends each INFO record of the
// installer log. Exit 0 when the result is the entry's success value, 1
// when not, 2 for a usage error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bxsetuphlp/exports.h"
#include "ulvmsi/msi.h"
#include "w32/error.h"
#include "w32/folders.h"
#include "w32/module.h"
#include "w32/stdstreams.h"
#include "w32/userfile.h"

namespace {

struct arg {
    char kind = 's';
    const char* text = nullptr;  // s, and the input of b
    long long number = 0;        // i
    std::vector<char> buffer;    // o, b
    int size = 0;                // o, b
    int flag = 0;                // f
};

using args = std::vector<arg>;

struct entry {
    const char* name;
    const char* kinds;  // s string, i number, o output buffer (its size), b text + size, f out flag, m session
    int success;
    std::function<long long(void*, args&)> invoke;
};

#define FN(n) reinterpret_cast<decltype(&::bxsetuphlp_##n)>(fn)
#define S(k) a[k].text
#define I(k) static_cast<int>(a[k].number)
#define D(k) static_cast<w32::DWORD>(a[k].number)
#define O(k) a[k].buffer.data(), a[k].size

const std::vector<entry>& table() {
    static const std::vector<entry> t = {
        {"autoconfigureclientfromfaxserver", "s", 1, [](void* fn, args& a) { return FN(autoconfigureclientfromfaxserver)(S(0)); }},
        {"autoconfigureclientfromfaxserverMSI", "m", 0, [](void* fn, args&) { return (long long)FN(autoconfigureclientfromfaxserverMSI)(ulvmsi::session()); }},
        {"add_ini_mapping", "ss", 1, [](void* fn, args& a) { return FN(add_ini_mapping)(S(0), S(1)); }},
        {"del_ini_mapping", "ss", 1, [](void* fn, args& a) { return FN(del_ini_mapping)(S(0), S(1)); }},
        {"connectto_server", "s", 1, [](void* fn, args& a) { return FN(connectto_server)(S(0)); }},
        {"connectto_server_gettype", "so", 1, [](void* fn, args& a) { return FN(connectto_server_gettype)(S(0), O(1)); }},
        {"connectto_servermailbox_kvn", "soo", 1, [](void* fn, args& a) { return FN(connectto_servermailbox_kvn)(S(0), O(1), O(2)); }},
        {"connectto_exchange", "so", 1, [](void* fn, args& a) { return FN(connectto_exchange)(S(0), O(1)); }},
        {"setalternateserverfolders", "s", 1, [](void* fn, args& a) { return FN(setalternateserverfolders)(S(0)); }},
        {"getset_exchangemachinename", "siib", 1, [](void* fn, args& a) { return FN(getset_exchangemachinename)(S(0), I(1), I(2), O(3)); }},
        {"setdefaultsite", "ss", 1, [](void* fn, args& a) { return FN(setdefaultsite)(S(0), S(1)); }},
        {"setservermachinename", "s", 1, [](void* fn, args& a) { return FN(setservermachinename)(S(0)); }},
        {"set_exchangemachinename", "ss", 1, [](void* fn, args& a) { return FN(set_exchangemachinename)(S(0), S(1)); }},
        {"importrules_w", nullptr, 1, nullptr},
        {"exportrules_w", nullptr, 1, nullptr},
        {"importrules_a", nullptr, 1, nullptr},
        {"exportrules_a", nullptr, 1, nullptr},
        {"isserviceinstalled", "s", 1, [](void* fn, args& a) { return FN(isserviceinstalled)(S(0)); }},
        {"detectexchangeversion", "o", 1, [](void* fn, args& a) { return FN(detectexchangeversion)(O(0)); }},
        {"startservice", "sii", 1, [](void* fn, args& a) { return FN(startservice)(S(0), I(1), D(2)); }},
        {"stopservice", "sii", 1, [](void* fn, args& a) { return FN(stopservice)(S(0), I(1), D(2)); }},
        {"setservicedisplayname", "ss", 1, [](void* fn, args& a) { return FN(setservicedisplayname)(S(0), S(1)); }},
        {"setservicedescription", "ss", 1, [](void* fn, args& a) { return FN(setservicedescription)(S(0), S(1)); }},
        {"startserviceanddependencies", "sii", 1, [](void* fn, args& a) { return FN(startserviceanddependencies)(S(0), nullptr, I(1), D(2)); }},
        {"stopserviceanddependencies", "sii", 1, [](void* fn, args& a) { return FN(stopserviceanddependencies)(S(0), nullptr, I(1), D(2)); }},
        {"restartserviceanddependencies", "sii", 1, [](void* fn, args& a) { return FN(restartserviceanddependencies)(S(0), I(1), D(2)); }},
        {"sharedirectory", "sssii", 0, [](void* fn, args& a) { return FN(sharedirectory)(S(0), S(1), S(2), I(3), I(4)); }},
        {"setsecurityitem", "siiiiiiiiiiiiii", 1, [](void* fn, args& a) {
             return FN(setsecurityitem)(S(0), I(1), I(2), D(3), D(4), I(5), I(6), D(7), D(8), D(9), D(10), D(11),
                                        D(12), D(13), D(14));
         }},
        {"addlocalsystemfoldersecurity_ntfs", "s", 1, [](void* fn, args& a) { return FN(addlocalsystemfoldersecurity_ntfs)(S(0)); }},
        {"accountfromsidstring", "so", 1, [](void* fn, args& a) { return FN(accountfromsidstring)(S(0), O(1)); }},
        {"addsidtosecurity_ntfs", "ssi", 1, [](void* fn, args& a) { return FN(addsidtosecurity_ntfs)(S(0), S(1), I(2)); }},
        {"checkadminprivs", "", 1, [](void* fn, args&) { return FN(checkadminprivs)(); }},
        {"clientuninstallcleanup", "", 1, [](void* fn, args&) { return FN(clientuninstallcleanup)(); }},
        {"encpass", "", 1, [](void* fn, args&) { return FN(encpass)(); }},
        {"encpassMSI", "m", 0, [](void* fn, args&) { return (long long)FN(encpassMSI)(ulvmsi::session()); }},
        {"browseformachine", "iso", 1, [](void* fn, args& a) { return FN(browseformachine)(D(0), S(1), O(2)); }},
        {"isterminalserverinstalled", "", 1, [](void* fn, args&) { return FN(isterminalserverinstalled)(); }},
        {"checkadsi", "", 1, [](void* fn, args&) { return FN(checkadsi)(); }},
        {"checkinprocserver", "ssf", 1, [](void* fn, args& a) { return FN(checkinprocserver)(S(0), S(1), &a[2].flag); }},
    };
    return t;
}

int usage(const std::string& why) {
    std::cerr << "bxsetuphost: " << why << "\n"
              << "usage: bxsetuphost [--props FILE|-] [--props-out FILE] [--log FILE] ENTRY [ARG...]\n";
    return 2;
}

bool number(const char* text, long long& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno || *end || v < -2147483648LL || v > 4294967295LL) return false;
    if (text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    out = v;
    return true;
}

// NAME=VALUE lines; false for a line without a name.
bool readprops(std::istream& in, std::string& why) {
    std::string line;
    std::size_t total = 0;
    while (std::getline(in, line)) {
        total += line.size() + 1;
        if (total > (1u << 20)) {
            why = "properties longer than 1 MiB";
            return false;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            why = "a property line is not NAME=VALUE";
            return false;
        }
        ulvmsi::setproperty(line.substr(0, eq), line.substr(eq + 1));
    }
    return true;
}

// The properties back to the file the caller named, whole, through the
// writer of users' files (a link's file written and the link kept, a FIFO or
// /dev/stdout written into); mode 0600, for they may hold passwords.
bool writeprops(const std::string& path, std::string& why) {
    std::string text;
    for (auto& [k, v] : ulvmsi::properties()) text += k + "=" + v + "\n";
    w32::userfile::Options options;
    options.mode = 0600;
    options.durable = true;
    return w32::userfile::writeFile(path, text, options, &why);
}

// Opens the log to append to under the rules of the writer of users' files
// (a link's file written, another user's link or file in a shared folder
// refused); a new log is 0600. A FIFO without a reader, a socket or a
// folder fails at once instead of holding the run.
int openlog(const std::string& path, std::string& why) {
    w32::userfile::Options options;
    options.newMode = 0600;
    return w32::userfile::openAppend(path, options, &why);
}

}  // namespace

int main(int argc, char** argv) {
    std::string propsin, propsout, logpath;
    int i = 1;
    for (; i < argc; ++i) {
        std::string o = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return !into.empty();
        };
        if (o == "--props") {
            if (!value(propsin)) return usage("--props needs a file or -");
        } else if (o == "--props-out") {
            if (!value(propsout)) return usage("--props-out needs a file");
        } else if (o == "--log") {
            if (!value(logpath)) return usage("--log needs a file");
        } else if (o == "--") {
            ++i;
            break;
        } else if (o.rfind("--", 0) == 0) {
            return usage("unknown option " + o);
        } else {
            break;
        }
    }
    if (i >= argc) return usage("no entry point given");
    std::string name = argv[i++];
    if (name.rfind("bxsetuphlp_", 0) == 0) name = name.substr(11);
    const entry* e = nullptr;
    for (auto& row : table())
        if (name == row.name) e = &row;
    if (!e) return usage("unknown entry point " + name);
    if (!e->kinds)
        return usage("bxsetuphlp_" + name + " needs the fax server's databases held open by its caller");

    // Arguments by the entry's kinds.
    args a;
    int position = 0;
    for (const char* k = e->kinds; *k; ++k) {
        if (*k == 'm') continue;
        arg x;
        x.kind = *k;
        ++position;
        if (*k == 'f') {
            a.push_back(std::move(x));
            continue;
        }
        if (i >= argc) return usage("too few arguments for " + name);
        const char* t = argv[i++];
        if (*k == 's') {
            x.text = std::strcmp(t, "@null") == 0 ? nullptr : t;
        } else if (*k == 'i') {
            if (!number(t, x.number)) return usage(std::string("not a decimal number: ") + t);
        } else {
            std::string initial;
            if (*k == 'b') {
                initial = t;
                if (i >= argc) return usage("too few arguments for " + name);
                t = argv[i++];
            }
            long long size = 0;
            if (!number(t, size) || size < 0 || size > 65536)
                return usage(std::string("an output buffer's size must be 0 to 65536: ") + t);
            x.size = static_cast<int>(size);
            x.buffer.assign(std::max<std::size_t>(static_cast<std::size_t>(size), initial.size()) + 1, 0);
            std::memcpy(x.buffer.data(), initial.data(), initial.size());
        }
        a.push_back(std::move(x));
    }
    if (i < argc) return usage("too many arguments for " + name);

    if (!propsin.empty()) {
        std::string why;
        if (propsin == "-") {
            if (!readprops(std::cin, why)) return usage(why);
        } else {
            std::ifstream in(propsin);
            if (!in) return usage("cannot read " + propsin);
            if (!readprops(in, why)) return usage(why);
        }
    }
    int logfd = -1;
    if (!logpath.empty()) {
        std::string why;
        logfd = openlog(logpath, why);
        if (logfd < 0) return usage("the log: " + why);
    }
    ulvmsi::setlog([logfd](const std::string& text) {
        if (logfd < 0) return;
        std::string line = text;
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        line += '\n';
        if (write(logfd, line.data(), line.size()) < 0) {
        }
    });

    std::string library = w32::folders::programFolder() + "/bxsetuphlp.so";
    w32::HMODULE module = w32::LoadLibraryA(library.c_str());
    if (!module) {
        std::cerr << "bxsetuphost: cannot load " << library << ": error " << w32::GetLastError() << "\n";
        return 1;
    }
    void* fn = reinterpret_cast<void*>(w32::GetProcAddress(module, ("bxsetuphlp_" + name).c_str()));
    if (!fn) {
        std::cerr << "bxsetuphost: bxsetuphlp_" << name << " is not exported\n";
        return 1;
    }
    long long result = e->invoke(fn, a);
    // Properties or a log written to standard output come alone: the lines
    // go to standard error then.
    const bool named = (!propsout.empty() && w32::stdstreams::isStandardOutput(propsout)) ||
                       (!logpath.empty() && w32::stdstreams::isStandardOutput(logpath));
    std::ostream& lines = named ? std::cerr : std::cout;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].kind == 'o' || a[k].kind == 'b')
            lines << "out" << k + 1 << "=" << std::string(a[k].buffer.data()) << "\n";
        else if (a[k].kind == 'f')
            lines << "out" << k + 1 << "=" << a[k].flag << "\n";
    }
    lines << "result=" << result << "\n";
    lines.flush();
    w32::FreeLibrary(module);
    if (logfd >= 0) close(logfd);
    std::string why;
    if (!propsout.empty() && !writeprops(propsout, why)) {
        std::cerr << "bxsetuphost: " << why << "\n";
        return 1;
    }
    return result == e->success ? 0 : 1;
}
