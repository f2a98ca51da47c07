// What the form's core tests share: a sandbox, the form's resource module,
// a message-box double that records every box, and registry shortcuts.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bxform/formresources.h"
#include "bxform/sharedfuncs.h"
#include "sandbox.h"
#include "w32/types.h"

namespace formtest {

// Thrown by the double where the form would end the process.
struct ProcessExit {
    int code;
};

struct Box {
    w32::HWND owner;
    std::u16string text;
    std::u16string caption;
    w32::UINT style;
};

class RecordingUi : public bxform::IMessageBoxUi {
public:
    int showMessageBox(w32::HWND owner, const std::u16string& text, const std::u16string& caption,
                       w32::UINT style) override {
        boxes.push_back({owner, text, caption, style});
        return (style & bxform::MB_YESNO) ? answer : bxform::IDOK;
    }
    void setFocus(w32::HWND window) override { focused.push_back(window); }
    void exitProcess(int code) override {
        exits.push_back(code);
        throw ProcessExit{code};
    }

    std::vector<Box> boxes;
    std::vector<w32::HWND> focused;
    std::vector<int> exits;
    int answer = bxform::IDYES;
};

// Registry values of the sandbox. root: "HKCU" or "HKLM".
void setString(const char* root, const char16_t* key, const char16_t* name, const std::u16string& value);
void setDword(const char* root, const char16_t* key, const char16_t* name, w32::DWORD value);
std::u16string getString(const char* root, const char16_t* key, const char16_t* name, bool* found = nullptr);
bool getDword(const char* root, const char16_t* key, const char16_t* name, w32::DWORD* value);
// Writes an ini file of the Windows folder (bxclient.ini and the like).
void writeIni(const std::string& name, const std::string& text);

// Runs a program with arguments (no shell), calling `pump` while it runs,
// for at most timeoutMs. Its exit code; -1 when it did not start or end.
int runProgram(const std::string& program, const std::vector<std::string>& args, const std::function<void()>& pump,
               unsigned timeoutMs = 15000);

class Fixture {
public:
    Fixture();
    ulvtest::Sandbox box;
    bxform::CFormResources resources;
    RecordingUi ui;
    std::unique_ptr<bxform::CSharedFuncs> shared;

    std::u16string text(w32::UINT id) const { return resources.text(id); }
};

}  // namespace formtest
