#include "uikit/startchecks.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace uikit {
namespace {

// A message of Qt's while it opens the window system (the context's texts
// are Qt's static ones).
struct Held {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

const char* g_program = nullptr;
std::string (*g_check)() = nullptr;
QtMessageHandler g_next = nullptr;
std::mutex g_lock;
std::vector<Held> g_held;
bool g_holding = false;

// Hands the held messages on, in order, and holds no more.
void release() {
    std::vector<Held> held;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_holding = false;
        held.swap(g_held);
    }
    for (const Held& h : held) g_next(h.type, QMessageLogContext(h.file, h.line, h.function, h.category), h.text);
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_holding && type != QtFatalMsg) {
            g_held.push_back({type, context.file, context.line, context.function, context.category, text});
            return;
        }
    }
    if (type == QtFatalMsg && g_check) {
        const std::string missing = g_check();
        if (!missing.empty()) {
            std::fprintf(stderr, "%s: %s\n", g_program, missing.c_str());
            std::fflush(nullptr);
            std::_Exit(1);
        }
        release();
    }
    g_next(type, context, text);
}

// Run by Qt once the application has its window system: Qt's own handling
// of messages again.
void started() {
    qInstallMessageHandler(g_next);
    g_check = nullptr;
    release();
}

}  // namespace

void checkBeforeQtEnds(const char* program, std::string (*check)()) {
    g_program = program;
    g_check = check;
    g_holding = true;
    g_next = qInstallMessageHandler(onMessage);
    qAddPreRoutine(started);
}

}  // namespace uikit
