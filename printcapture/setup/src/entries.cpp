// The exports of libbxprnsetup: the fax printer's installation flows.
#include <unistd.h>

#include <string>

#include "bxprint/settings.h"
#include "bxprnsetup/bxprnsetup.h"
#include "cupsqueue.h"
#include "files.h"
#include "paths.h"
#include "refcount.h"
#include "setuplog.h"
#include "ulvhlps/options.h"
#include "w32/folders.h"
#include "w32/registry.h"
#include "w32/text.h"

using namespace bxprnsetup;

namespace {

// Handed to CUPS as the queue's info text by bxprnsetupInstall.
constexpr const char* kComment = "ULV Brevonix main printer driver. Setting to default is recommended.";
// What the installation copies into CUPS' folders (and removes with the last reference).
constexpr const char* kCopyList = "%local%/rastertobxk, %printdir%/, %local%/bxfax, %system%/";
// The same files and folders as kCopyList, so that nothing copied is left behind. Deleting takes
// only the file name from a source, so no %local% is needed: "rastertobxk, %printdir%/" removes
// rastertobxk from CUPS' filter folder.
constexpr const char* kRemoveList = "rastertobxk, %printdir%/, bxfax, %system%/";
// A plain list for filesExist, not pairs. The PPD stands only here because it is not copied:
// bxprnsetupInstall gives its path to addQueue.
constexpr const char* kPrerequisites = "%local%/brevonix.ppd, %local%/rastertobxk, %local%/bxfax";

struct Options {
    bool nostdmsg = false, noerrmsg = false, uninstallonly = false, refcount = false;
};

// Null words read as no switches at all.
Options readOptions(const char* words) {
    const char* c = words ? words : "";
    auto has = [c](const char* name) { return ulvhlps::hlp_options::hascommandlineswitch(c, name, 1) != 0; };
    Options o;
    o.nostdmsg = has("nostdmsg");
    o.noerrmsg = has("noerrmsg");
    o.uninstallonly = has("uninstallonly");
    o.refcount = has("refcount");
    // w2k is accepted and changes nothing: there is one road here.
    return o;
}

// The mark makes runEntry answer 1, so noerrmsg silences the box but neither the log nor the exit
// code.
void report(const char* entry, const Options& o, const std::string& text) {
    logError("%s _ %s", entry, text.c_str());
    markReported();
    if (!o.noerrmsg) showBox(text.c_str(), Box::Warning);
}

// The last byte of host is kept out of gethostname's reach, since a cut name need not be
// terminated. The host "fax1" gives "ULV Brevonix Fax Server on \\fax1."; without a name the text
// stops before "on".
std::string location() {
    char host[128] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "ULV Brevonix Fax Server.";
    return std::string("ULV Brevonix Fax Server on \\\\") + host + ".";
}

// The spool folder of the backend: the configured one, or the default
// (written and created, root's, 0755 with the folders above it) when none is
// configured.
bool ensureSpoolFolder() {
    // A configured folder is taken as it stands: it is neither created nor checked here.
    if (!bxprint::readSpoolRoot().empty()) return true;
    const std::string folder = w32::folders::machinePath("var/spool/ulv/print");
    // The users' programs pass the folders above it to reach their jobs:
    // 0755 whatever the umask.
    if (!w32::folders::makeOpenDirs(folder.substr(0, folder.rfind('/'))) || !w32::folders::makeMachineFolder(folder)) {
        logError("bxprnsetupInstall _ cannot create the spool folder '%s'", folder.c_str());
        return false;
    }
    // The setting is written only once the folder exists. If making the folder fails, nothing is
    // configured and the next run tries again.
    w32::HKEY key = nullptr;
    if (w32::RegCreateKeyExW(w32::HKEY_LOCAL_MACHINE, bxprint::kMonitorKey, 0, nullptr, 0, w32::KEY_ALL_ACCESS, nullptr,
                             &key, nullptr) != 0) {
        logError("bxprnsetupInstall _ cannot open the print monitor key");
        return false;
    }
    const std::u16string value = w32::text::utf8ToUtf16(folder);
    // The size is in bytes and counts the closing zero, which c_str() supplies: 20 characters are
    // stored as (20 + 1) * 2 = 42 bytes.
    const bool ok = w32::RegSetValueExW(key, bxprint::kTempDirectoryValue, 0, w32::REG_SZ,
                                        reinterpret_cast<const w32::BYTE*>(value.c_str()),
                                        static_cast<w32::DWORD>((value.size() + 1) * sizeof(char16_t))) == 0;
    // The flush needs the key still open. Its failure does not fail the function: checkShared
    // remembers it and runEntry answers 3.
    const w32::LONG flushed = w32::RegFlushKey(key);
    w32::RegCloseKey(key);
    if (!ok) logError("bxprnsetupInstall _ cannot write Temp_Directory");
    else checkShared("bxprnsetupInstall _", "Temp_Directory", flushed);
    return ok;
}

// The order is count, prerequisites, removal, copy, queue. It returns nothing: failures go through
// report(), whose mark runEntry reads afterwards.
void installEntry(const char* entry, const char* words) {
    const Options o = readOptions(words);
    if (o.refcount) {
        if (!o.uninstallonly) {
            // Only a warning: the installation goes on, and this alone does not make the exit code
            // 1.
            if (incRefCount() < 0) logWarning("%s: the reference count could not be raised [continue]", entry);
        } else {
            // Lowered before bxprnsetupUninstall, which reads the count to decide whether the
            // files go. From 2 it becomes 1 and the printer stays; from 1 it becomes 0, the key is
            // deleted and the removal runs in full.
            const long count = decRefCount();
            if (count < 0) {
                report(entry, o, "An error occurred while removing the ULV Brevonix printer driver.");
                return;
            }
            if (count > 0) {
                logInfo("%s: refcount > 0, skipping uninstall", entry);
                return;
            }
        }
    }
    if (!o.uninstallonly) {
        // Checked before anything is removed, so a broken package leaves
        // the installed printer alone.
        std::string missing;
        if (!filesExist(kPrerequisites, missing)) {
            report(entry, o, "One or more printer driver components cannot be found: '" + missing + "'");
            return;
        }
    }
    // Installing also passes here, so older queues of the model are gone before the new one is
    // added. With a count just raised to 1 or more the driver files stay and are overwritten
    // below; at 0 they are deleted and copied afresh. A failure is reported but does not stop the
    // installation, so the exit code is then 1 even if the rest succeeds.
    if (!bxprnsetupUninstall(1)) report(entry, o, "An error occurred while removing the ULV Brevonix printer driver.");
    if (o.uninstallonly) return;
    std::string failed;
    // The filter and the backend must be in place before bxprnsetupInstall adds the queue that
    // uses them.
    if (!processList(kCopyList, true, false, failed)) {
        report(entry, o, "Failed to copy the following file(s): '" + failed + "'");
        return;
    }
    if (bxprnsetupInstall(1)) {
        if (!o.nostdmsg) showBox("The ULV Brevonix printer driver was installed successfully.", Box::Information);
    } else {
        report(entry, o,
               "An error occured while installing the ULV Brevonix printer driver. Please check if the printer was "
               "installed from the Printers Folder.");
    }
}

// The words are still read, so that noerrmsg works here too. The count, the queues and the files
// are not touched.
void unsupportedEntry(const char* entry, const char* words) {
    report(entry, readOptions(words), "The Spoolbridge printer is not supported on this system.");
}

}  // namespace

// A null path becomes an empty one, which processFile refuses, so the answer is 0. The '/' after
// the token keeps the source's file name.
int bxprnsetupCopyFileToPrinterDir(const char* path) {
    return processFile(path ? path : "", "%printdir%/", true, false) ? 1 : 0;
}
int bxprnsetupCopyFileToSystemDir(const char* path) {
    return processFile(path ? path : "", "%system%/", true, false) ? 1 : 0;
}
int bxprnsetupCopyFileToSystemDirNoOverwrite(const char* path) {
    return processFile(path ? path : "", "%system%/", false, false) ? 1 : 0;
}

// Sets up the spool folder and the queue, but copies no driver files: installEntry has done that
// before. A failed spool folder does not keep the queue from being added; the answer is 1 only
// when both worked. w2k changes nothing but the log line.
int bxprnsetupInstall(int w2k) {
    logInfo("bxprnsetupInstall _ (%s)", w2k ? "W2K" : "no-W2K");
    bool ok = ensureSpoolFolder();
    std::string ppd = "%local%/brevonix.ppd";
    if (!expandPath(ppd)) return 0;
    // Filled by position in the order of QueueSpec's fields. Five of them are strings, so two
    // swapped values would still compile.
    QueueSpec spec{kPrinterName, kDeviceUri, ppd, kComment, location(), true};
    logInfo("InstallPrinter _ Called with printer name '%s', port name '%s', driver name '%s', comment '%s', default "
            "flag: true, share name 'null')",
            spec.name.c_str(), spec.deviceUri.c_str(), kModelName, kComment);
    std::string error;
    if (!addQueue(spec, error)) {
        logError("InstallPrinter _ AddPrinter failed. [%s]", error.c_str());
        logWarning("bxprnsetupInstall _ InstallPrinter failed [continue]");
        ok = false;
    }
    if (!ok) logError("bxprnsetupInstall _ Exiting with errors.");
    return ok ? 1 : 0;
}

// Does not lower the count itself; that is the caller's part. A failure with the queues, be it
// some left over or a list that could not be had (-1), does not stop the removal of the files.
int bxprnsetupUninstall(int w2k) {
    logInfo("bxprnsetupUninstall _ (%s)", w2k ? "W2K" : "no-W2K");
    bool ok = true;
    std::string error;
    logInfo("UninstallPrinters _ Called with driver name: '%s'", kModelName);
    if (deleteQueuesOfModel(kModelName, error) != 0) {
        logWarning("bxprnsetupUninstall _ Uninstall Printers failed [continue]");
        ok = false;
    }
    // The files in CUPS' folders go with the last reference.
    if (readRefCount() <= 0) {
        std::string failed;
        // A file that is already gone counts as removed, so a second removal succeeds. The
        // overwrite flag has no meaning when deleting.
        if (!processList(kRemoveList, false, true, failed)) {
            logWarning("bxprnsetupUninstall _ removing the driver files failed [continue] '%s'", failed.c_str());
            ok = false;
        }
    }
    if (!ok) logError("bxprnsetupUninstall _ Exiting with errors.");
    return ok ? 1 : 0;
}

// These have the parameters of a rundll32 entry point: window, module, command line, show flag.
// Only the command line is used.
void rundll_install(w32::HWND, void*, const char* words, int) { installEntry("rundll_install", words); }
void rundll_install_ex(w32::HWND, void*, const char* words, int) { installEntry("rundll_install_ex", words); }
void rundll_install_spbq(w32::HWND, void*, const char* words, int) { unsupportedEntry("rundll_install_spbq", words); }
void rundll_install_spbq_srv2003(w32::HWND, void*, const char* words, int) {
    unsupportedEntry("rundll_install_spbq_srv2003", words);
}

// Runs an entry by its exact name and turns the outcome into an exit code: 0 done, 1 failed, 2
// unknown entry, 3 done but a machine setting did not reach other users. The marks are
// process-wide, so they are cleared first; otherwise an earlier run would colour this one's code.
int bxprnsetup::runEntry(const char* entry, const char* words) {
    const std::string e = entry ? entry : "";
    clearReported();
    using Rundll = void (*)(w32::HWND, void*, const char*, int);
    using FileCall = int (*)(const char*);
    struct R {
        const char* name;
        Rundll fn;
    };
    static const R rundlls[] = {{"rundll_install", rundll_install},
                                {"rundll_install_ex", rundll_install_ex},
                                {"rundll_install_spbq", rundll_install_spbq},
                                {"rundll_install_spbq_srv2003", rundll_install_spbq_srv2003}};
    for (const R& r : rundlls)
        if (e == r.name) {
            r.fn(nullptr, nullptr, words ? words : "", 1);
            // A reported error outranks an unshared setting: when both happened the code is 1.
            return reported() ? 1 : unshared() ? 3 : 0;
        }
    struct F {
        const char* name;
        FileCall fn;
    };
    static const F files[] = {{"bxprnsetupCopyFileToPrinterDir", bxprnsetupCopyFileToPrinterDir},
                              {"bxprnsetupCopyFileToSystemDir", bxprnsetupCopyFileToSystemDir},
                              {"bxprnsetupCopyFileToSystemDirNoOverwrite", bxprnsetupCopyFileToSystemDirNoOverwrite}};
    // The file calls write no machine setting, so 3 cannot arise here.
    for (const F& f : files)
        if (e == f.name) return f.fn(words ? words : "") ? 0 : 1;
    const std::string w = words ? words : "";
    // Only no words or exactly "0" give 0; "00" or "no" give 1.
    const int flag = !w.empty() && w != "0";
    if (e == "bxprnsetupInstall") return !bxprnsetupInstall(flag) ? 1 : unshared() ? 3 : 0;
    if (e == "bxprnsetupUninstall") return !bxprnsetupUninstall(flag) ? 1 : unshared() ? 3 : 0;
    return 2;
}
