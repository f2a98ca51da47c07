// What the viewer's core tests share: a sandbox with a program folder
// (the texts, blank.fax), a double of the window layer that records what
// the core asks of it, and registry shortcuts.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "childprogram.h"
#include "sandbox.h"
#include "viewer/app.h"

namespace viewertest {

struct FakeViewer : viewer::IViewerActions {
    struct Call {
        std::string what;  // open, print, close, exit, dialog, front, box, save<request>
        std::string arg;
        int document = 0;
    };
    int openDocument(const std::string& path) override {
        calls.push_back({"open", path, 0});
        return openFails ? 0 : ++lastDocument;
    }
    bool printDocument(int d, const std::function<bool()>& dropped) override {
        calls.push_back({"print", {}, d});
        if (dropped) droppedAsked.push_back(dropped());
        if (printWaitsForDrop && dropped) {
            // A print dialog the user leaves open: it stays until the print is dropped.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!dropped() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            printDropped = dropped();
            return false;
        }
        return !printFails;
    }
    void closeDocument(int d) override { calls.push_back({"close", {}, d}); }
    void exitViewer() override { calls.push_back({"exit", {}, 0}); }
    // The user's choice in the open dialog: a path opens (as openDocument
    // does), empty is a cancel.
    int showOpenDialog() override {
        calls.push_back({"dialog", {}, 0});
        return dialogChoice.empty() ? 0 : openDocument(dialogChoice);
    }
    void bringToFront() override { fronts++; }
    void messageBox(const std::u16string& text, const std::u16string&, bool) override;
    w32::LRESULT saveRequest(w32::ULONG_PTR request, const std::string& path) override {
        calls.push_back({"save" + std::to_string(request), path, 0});
        return saveAnswer;
    }
    // The calls other than bringToFront as "what[:arg][#doc]" words.
    std::vector<std::string> trace() const;
    std::vector<Call> calls;
    int lastDocument = 0;
    int fronts = 0;
    bool openFails = false;
    bool printFails = false;  // cancelled or failed
    // What each print that was given a drop question answered when it began.
    std::vector<bool> droppedAsked;
    // A print with a drop question waits for the drop (bounded) and prints nothing.
    bool printWaitsForDrop = false;
    bool printDropped = false;
    std::string dialogChoice;
    w32::LRESULT saveAnswer = 3;
};

class Fixture {
public:
    Fixture();
    ulvtest::Sandbox box;
    std::string programFolder;
    FakeViewer ui;
};

void setString(bool machine, const char16_t* key, const char16_t* name, const std::u16string& value);
void setDword(const char16_t* key, const char16_t* name, int value);
bool hasValue(bool machine, const char16_t* key, const char16_t* name);
std::u16string getString(const char16_t* key, const char16_t* name);
int getDword(const char16_t* key, const char16_t* name, int fallback);
// The client configuration with its language value.
void setLanguage(const std::u16string& language);
// A fax file of the source tree's fixtures.
std::string sourceFax(const std::string& name);
// The pages of a TIFF file; -1 when it cannot be opened.
int pageCount(const std::string& path);
bool copyFile(const std::string& from, const std::string& to);

using ulvtest::runProgram;

}  // namespace viewertest
