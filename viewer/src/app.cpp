#include "viewer/app.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "faxtiff/bxpages.h"
#include "faxtiff/process.h"
#include "ulvhlps/filehelpers.h"
#include "ulvhlps/registry.h"
#include "ulvhlps/resource.h"
#include "viewer/commandline.h"
#include "viewer/desktop.h"
#include "viewer/handover.h"
#include "viewer/wire.h"
#include "w32/file.h"
#include "w32/folders.h"
#include "w32/handle.h"
#include "w32/text.h"
#include "w32/time.h"

namespace viewer {
namespace {

using ulvhlps::registry_c;

std::u16string wide(const std::string& s) { return w32::text::utf8ToUtf16(s); }

bool fileExists(const std::string& path) {
    return !path.empty() && ulvhlps::hlp_files::doesfileexistw(wide(path).c_str()) == 1;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y) return false;
    }
    return true;
}

std::string baseName(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The narrow text of a WM_COPYDATA: it must end with its NUL within cbData.
std::optional<std::string> copyDataText(const w32::COPYDATASTRUCT* data) {
    if (!data || !data->lpData || data->cbData == 0) return std::nullopt;
    const char* bytes = static_cast<const char*>(data->lpData);
    const void* nul = std::memchr(bytes, 0, data->cbData);
    if (!nul) return std::nullopt;
    return std::string(bytes, static_cast<const char*>(nul));
}

}  // namespace

std::string resolveLibraryPath(const std::string& setting, const std::string& defaultName,
                               const std::string& programFolder) {
    auto search = [&](const std::string& name) -> std::string {
        for (const std::string& folder : {programFolder, w32::folders::userData()}) {
            if (folder.empty()) continue;
            std::string candidate = folder + "/" + name;
            if (fileExists(candidate)) return candidate;
        }
        return {};
    };
    if (!setting.empty()) {
        if (fileExists(setting)) return setting;
        std::string found = search(baseName(setting));
        if (!found.empty()) return found;
    }
    return search(defaultName);
}

CImgviewApp::CImgviewApp(IViewerActions& ui, std::string programFolder)
    : ui_(ui),
      programFolder_(programFolder.empty() ? w32::folders::programFolder() : std::move(programFolder)),
      lock_(kInstanceLock),
      lockGuard_(lock_, 0),
      desktop_(currentDesktop()) {
    commandLineMessage_ = w32::RegisterWindowMessageW(kCommandLineMessage);
}

CImgviewApp::~CImgviewApp() {
    endpoint_.reset();
    // A document shown from a temporary copy saves its annotations beside
    // the copy; that file goes with the copy.
    for (const std::string& name : tempNames_) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(name).replace_extension(".ANO"), ec);
    }
    if (resources_) ulvhlps::res::freemodule(resources_);
    if (stringModule_) ulvhlps::res::freemodule(stringModule_);
}

// The first string module beside the program that loads; with its language
// table (data resource 1) it stays as the string source, without one it is
// let go and no language is selected.
void CImgviewApp::loadStringModule() {
    for (const char* name : kStringModules) {
        w32::HMODULE module = ulvhlps::res::loadmodule((programFolder_ + "/" + name).c_str());
        if (!module) continue;
        std::optional<LanguageTable> table;
        if (auto parsed = ulvhlps::res::find(module)) {
            auto data = parsed->data.find(1);
            if (data != parsed->data.end())
                table = parseLanguageTable(std::string_view(reinterpret_cast<const char*>(data->second.data()),
                                                            data->second.size()));
        }
        if (!table) {
            ulvhlps::res::freemodule(module);
            return;
        }
        stringModule_ = module;
        languageTable_ = *table;
        languageIndex_ = SelectLanguage(languageTable_);
        return;
    }
}

int CImgviewApp::languageNumber() const {
    return languageIndex_ < 0 ? -1 : languageTable_.pairs[static_cast<std::size_t>(languageIndex_)].first;
}

std::string CImgviewApp::missingConfiguration(bool* rightToLeft) {
    registry_c config(registry_c::localmachine);
    w32::WCHAR language[128] = {};
    if (!config.open(kClientConfigKey, registry_c::readaccess) || !config.getstring(u"language", language, 128))
        return "the machine setting \"language\" (HKLM\\SOFTWARE\\Ulv FAX & VOICE\\Brevonix Client\\Config) is not set";
    if (rightToLeft) *rightToLeft = equalsNoCase(w32::text::view(language), u"arabic");
    return {};
}

StartupResult CImgviewApp::InitInstance(const std::string& commandLine, bool printsWithoutDialog) {
    StartupResult r;
    r.exitCode = 1;
    r.missing = missingConfiguration(&r.rightToLeft);
    if (!r.missing.empty()) return r;

    // One viewer per user: the lock decides atomically; the endpoint of the
    // holder is what a second start sends to.
    const bool elsewhere = lockGuard_.islockedelsewhere() == 1;
    const CommandLine line = parseCommandLine(commandLine);
    if (line.printAndExit && !fileExists(line.path) && (elsewhere || printsWithoutDialog)) {
        // Nothing to print: the running viewer would only show its open
        // dialog, and this start would wait for it; a print with no dialog
        // has no one to ask for a file. Text 14 says why.
        if (fileExists(programFolder_ + "/viewerres.res"))
            resources_ = ulvhlps::res::loadmodule((programFolder_ + "/viewerres.dll").c_str());
        r.notOpened = w32::text::utf16ToUtf8(cannotOpenText(line.path));
        return r;
    }
    if (elsewhere) {
        // A print to a printer the running viewer does not know is made
        // here; everything else goes to that viewer.
        // A print's dialog belongs on this start's desktop: one that the
        // running viewer does not show on is printed here too.
        r.printOnly = printsWithoutDialog && line.printAndExit && fileExists(line.path);
        if (!r.printOnly) {
            const int handed = HandOverCommandLine(commandLine, kEndpointWaitMs, kHandOverSendMs,
                                                   line.printAndExit ? &desktop_ : nullptr);
            if (handed == kAnswerOtherDesktop) {
                r.printOnly = true;
            } else {
                r.handedOver = true;
                r.exitCode = handed;
                return r;
            }
        }
    } else {
        started_ = true;
    }
    loadStringModule();

    std::string resourcePath = programFolder_ + "/viewerres.dll";
    if (!fileExists(programFolder_ + "/viewerres.res")) {
        ui_.messageBox(u"Fatal Error. Resource file not found.", kTitle, true);
        return r;
    }
    resources_ = ulvhlps::res::loadmodule(resourcePath.c_str());
    if (!resources_) {
        ui_.messageBox(u"Fatal Error. Could not load resources.", kTitle, true);
        ui_.messageBox(w32::text::utf8ToUtf16(ulvhlps::res::loaderror()), kTitle, true);
    }

    settings.load();

    if (r.printOnly) {
        // The running viewer keeps the window class and the endpoint.
        r.run = true;
        r.exitCode = 0;
        return r;
    }
    endpoint_ = std::make_unique<w32::WindowEndpoint>();
    if (!endpoint_->create(kWindowClass, kTitle, [this](w32::HWND h, w32::UINT m, w32::WPARAM w, w32::LPARAM l) {
            return windowProc(h, m, w, l);
        })) {
        endpoint_.reset();
        ui_.messageBox(u"Fatal error. Could not create main window frame.", kTitle, true);
        return r;
    }
    r.run = true;
    r.exitCode = 0;
    return r;
}

void CImgviewApp::ExitInstance() { settings.save(); }

std::u16string CImgviewApp::LoadViewerString(w32::UINT id) const {
    // The resource module's path is known from start-up on, so the ids are
    // the plain ones (the table's offsets apply only without it).
    w32::HMODULE source = resources_ ? resources_ : stringModule_;
    if (!source) return {};
    w32::WCHAR buffer[256] = {};
    if (ulvhlps::res::loadstringw(source, id, buffer, 256) <= 0) return {};
    return std::u16string(w32::text::view(buffer));
}

std::string CImgviewApp::newTempName(const std::string& extension) {
    char path[4096] = {};
    std::string source = "x" + extension;
    if (!temps_.newfile(source.c_str(), path, sizeof path)) return {};
    tempNames_.emplace_back(path);
    return path;
}

std::string CImgviewApp::convertBxk(const std::string& path) {
    std::string temp = newTempName(".tif");
    if (temp.empty()) return path;
    return tiffConvertBxkW(wide(path).c_str(), wide(temp).c_str()) == 0 ? temp : path;
}

std::string CImgviewApp::merge(const std::vector<std::string>& files) {
    std::vector<std::string> names;
    for (const std::string& file : files) {
        std::string name = file;
        if (!hasExtension(file, "tif")) {
            std::string temp = newTempName(".tif");
            if (!temp.empty()) {
                bool ok = hasExtension(file, "bxk")
                              ? tiffConvertBxkW(wide(file).c_str(), wide(temp).c_str()) == 0
                              : w32::CopyFileW(wide(file).c_str(), wide(temp).c_str(), 0) != 0;
                if (ok) name = temp;
            }
        }
        names.push_back(w32::text::utf8ToAnsi(name));
    }
    std::vector<const char*> list;
    for (const auto& n : names) list.push_back(n.c_str());
    list.push_back(nullptr);
    std::string output = newTempName(".tif");
    if (output.empty()) return {};
    const tiffop_s ops[] = {{TIFFOP_END, 0}};
    if (tiffProcessEx(list.data(), w32::text::utf8ToAnsi(output).c_str(), ops, 1, nullptr) == 0) {
        ui_.messageBox(u"failure", kTitle, false);
        return {};
    }
    return output;
}

// The file itself when it can be opened for reading and writing without
// sharing; else (in use, read-only) a temporary copy with its extension.
// The file's own mode is never changed.
std::string CImgviewApp::openPathFor(const std::string& path) {
    std::u16string w = wide(path);
    w32::HANDLE h = w32::CreateFileW(w.c_str(), w32::GENERIC_READ | w32::GENERIC_WRITE, 0, nullptr,
                                     w32::OPEN_EXISTING, w32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != w32::INVALID_HANDLE_VALUE) {
        w32::CloseHandle(h);
        return path;
    }
    std::string copy = newTempName(extensionOf(path));
    if (copy.empty() || !w32::CopyFileW(w.c_str(), wide(copy).c_str(), 0)) return path;
    w32::SetFileAttributesW(wide(copy).c_str(), w32::FILE_ATTRIBUTE_NORMAL);
    copiedFrom_[copy] = path;
    return copy;
}

std::u16string CImgviewApp::namingText(w32::UINT id, std::u16string_view fallback, const std::string& path) const {
    std::u16string text = LoadViewerString(id);
    if (text.empty()) text = fallback;
    const auto copied = copiedFrom_.find(path);
    const std::u16string name = w32::text::utf8ToUtf16(copied == copiedFrom_.end() ? path : copied->second);
    if (const auto at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, name);
    return text;
}

std::u16string CImgviewApp::cannotOpenText(const std::string& path) const {
    return namingText(text::kCannotOpen, u"The file %s cannot be opened.", path);
}

std::u16string CImgviewApp::cannotWriteText(const std::string& path, const std::string& why) const {
    std::u16string text = namingText(text::kCannotWrite, u"The file %s could not be written.", path);
    if (!why.empty()) text += u"\n" + w32::text::utf8ToUtf16(why);
    return text;
}

void CImgviewApp::refuseLongPath(const std::string& path) { ui_.messageBox(cannotOpenText(path), kTitle, true); }

int CImgviewApp::OpenCommandLine(const std::string* text, bool handedOver) {
    stampLibraryPath = resolveLibraryPath(w32::text::utf16ToUtf8(settings.stampLibrary), "STPLIB.DAT", programFolder_);
    templateLibraryPath =
        resolveLibraryPath(w32::text::utf16ToUtf8(settings.templateLibrary), "CPTMLIB.DAT", programFolder_);
    std::string folder = w32::folders::userTemp();
    if (!folder.empty()) folder += "/";
    temps_.setfolder(folder.c_str(), "nvtf");

    bool printAndExit = false;
    std::string working;
    if (!text || text->empty()) {
        HandoverSection section;
        {
            ulvhlps::critseclock guard(&handoverSection_);
            section = takeHandoverSection();
        }
        printAndExit = section.command == 3;
        if (section.refusedLong) {
            refuseLongPath(section.refusedPath);
            return 1;
        }
        if (section.filecount < 2) {
            working = section.files.empty() ? std::string() : section.files.front();
            if (hasExtension(working, "bxk")) working = convertBxk(working);
        } else {
            working = merge(section.files);
        }
    } else {
        CommandLine line = parseCommandLine(*text);
        printAndExit = line.printAndExit;
        working = line.path;
        if (hasExtension(working, "bxk")) working = convertBxk(working);
    }
    if (working.empty()) {
        working = programFolder_ + "/blank.fax";
        printAndExit = false;
    }
    if (!fileExists(working)) {
        const int chosen = ui_.showOpenDialog();
        if (printAndExit && !handedOver) {
            // A print start of its own prints what the user chose and ends;
            // cancelled, it ends all the same, with nothing printed.
            if (chosen) ui_.printDocument(chosen);
            ui_.exitViewer();
            return 1;
        }
        return printAndExit && handedOver ? 0 : 1;  // nothing printed
    }
    working = openPathFor(working);
    int document = ui_.openDocument(working);
    if (printAndExit) {
        if (handedOver) {
            // Another process asked: only its own document is printed and
            // closed, and it is told whether the print was made.
            // When it stops waiting for the answer (it gave up or ended),
            // the print is dropped: it was told nothing was printed.
            bool printed = false;
            if (document) {
                printed = ui_.printDocument(document, [this] { return endpoint_ && endpoint_->senderGone(); });
                ui_.closeDocument(document);
            }
            return printed ? 1 : 0;
        }
        if (document) ui_.printDocument(document);
        ui_.exitViewer();
    }
    return 1;
}

int CImgviewApp::ExecuteCommands(std::string_view text) {
    ui_.bringToFront();
    DdeParse parse = parseDdeCommands(text);
    for (const DdeCommand& c : parse.commands) {
        switch (c.kind) {
            case DdeCommand::Kind::Open:
                if (w32::text::utf8ToUtf16(c.path).size() > kMaxHandoverPath) {
                    // Never opened cut; what follows would act on another document.
                    refuseLongPath(c.path);
                    return 0;
                }
                ui_.openDocument(c.path);
                break;
            case DdeCommand::Kind::Print:
                ui_.printDocument(0);
                break;
            case DdeCommand::Kind::Close:
                ui_.closeDocument(0);
                break;
            case DdeCommand::Kind::Exit:
                ui_.exitViewer();
                break;
        }
    }
    return parse.result;
}

w32::LRESULT CImgviewApp::OnSaveRequest(w32::ULONG_PTR request, const std::string& path) {
    if (path.empty()) return -1;
    return ui_.saveRequest(request, path);
}

w32::LRESULT CImgviewApp::OnCopyData(const w32::COPYDATASTRUCT* data) {
    if (!data) return 0;
    if (data->dwData >= kSaveAnnotations17 && data->dwData <= kSaveBurnIn10) {
        std::optional<std::string> path = copyDataText(data);
        return path ? OnSaveRequest(data->dwData, *path) : -1;
    }
    if (data->dwData != kCopyDataCommandLine && data->dwData != kCopyDataDdeExecute &&
        data->dwData != kCopyDataDesktopCommandLine)
        return 0;
    std::optional<std::string> text = copyDataText(data);
    if (!text) return 0;
    if (data->dwData == kCopyDataDdeExecute) return ExecuteCommands(*text);
    if (data->dwData == kCopyDataDesktopCommandLine) {
        // The desktop, then the command line, each with its NUL.
        const std::size_t after = text->size() + 1;
        w32::COPYDATASTRUCT rest{data->dwData, data->cbData - static_cast<w32::DWORD>(after),
                                 static_cast<char*>(data->lpData) + after};
        std::optional<std::string> line = after < data->cbData ? copyDataText(&rest) : std::nullopt;
        if (!line) return 0;
        if (*text != desktop_) return kAnswerOtherDesktop;
        text = line;
    }
    ui_.bringToFront();
    ulvhlps::critseclock guard(&handoverSection_);
    return OpenCommandLine(&*text, true);
}

w32::LRESULT CImgviewApp::OnCommandLineMessage(w32::WPARAM, w32::LPARAM) {
    // A memory handle cannot cross processes: every request reads the section.
    ui_.bringToFront();
    OpenCommandLine(nullptr, true);
    return 1;
}

w32::LRESULT CImgviewApp::windowProc(w32::HWND, w32::UINT msg, w32::WPARAM wParam, w32::LPARAM lParam) {
    if (msg == w32::WM_COPYDATA) return OnCopyData(reinterpret_cast<const w32::COPYDATASTRUCT*>(lParam));
    if (commandLineMessage_ && msg == commandLineMessage_) return OnCommandLineMessage(wParam, lParam);
    if (msg == w32::WM_CLOSE) {
        ui_.exitViewer();
        return 0;
    }
    return 0;
}

int HandOverCommandLine(const std::string& commandLine, w32::DWORD waitMs, w32::DWORD sendMs,
                        const std::string* desktop) {
    w32::HWND running = nullptr;
    const w32::DWORD start = w32::GetTickCount();
    while (!(running = w32::FindWindowW(kWindowClass, nullptr)) && w32::GetTickCount() - start < waitMs)
        w32::Sleep(CImgviewApp::kEndpointPollMs);
    if (!running) return 1;
    std::string bytes = desktop ? *desktop + '\0' + commandLine : commandLine;
    bytes.push_back('\0');
    w32::COPYDATASTRUCT data{desktop ? kCopyDataDesktopCommandLine : kCopyDataCommandLine,
                             static_cast<w32::DWORD>(bytes.size()), bytes.data()};
    w32::DWORD_PTR result = 0;
    // Only the viewer's answer confirms: no answer in time (a print dialog
    // left open, a viewer that hangs) is no hand-over.
    if (!w32::SendMessageTimeoutW(running, w32::WM_COPYDATA, 0, reinterpret_cast<w32::LPARAM>(&data), w32::SMTO_NORMAL,
                                  sendMs, &result))
        return 1;
    if (desktop && static_cast<w32::LRESULT>(result) == kAnswerOtherDesktop) return kAnswerOtherDesktop;
    return result != 0 ? 0 : 1;
}

}  // namespace viewer
