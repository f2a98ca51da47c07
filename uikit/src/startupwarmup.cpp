#include "uikit/startupwarmup.h"

#include <fontconfig/fontconfig.h>

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include "ulvhlps/registry.h"

namespace uikit {

StartupWarmup::StartupWarmup(const char16_t* machineKey, const char16_t* userKey)
    : system_([machineKey, userKey] {
          ulvhlps::registry_c machine(ulvhlps::registry_c::localmachine);
          machine.open(machineKey, ulvhlps::registry_c::readaccess);
          ulvhlps::registry_c user(ulvhlps::registry_c::currentuser);
          user.open(userKey, ulvhlps::registry_c::readaccess);
      }),
      fontconfigDone_(fontconfigReady_.get_future().share()),
      fonts_([this] {
          FcInit();
          fontconfigReady_.set_value();
      }) {}

StartupWarmup::~StartupWarmup() { join(); }

void StartupWarmup::applicationReady() {
    if (qt_.joinable()) return;
    qt_ = std::thread([this] {
        // The font database reads what fontconfig has prepared.
        fontconfigDone_.wait();
        QFontDatabase::families();
        // The first text's font: the fallback families its engine is made
        // with are looked up once for the process.
        QFontMetrics(QGuiApplication::font()).height();
    });
    images_ = std::thread([] {
        // A reader that must find the format itself asks every image plug-in.
        QByteArray png;
        {
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            QImage(1, 1, QImage::Format_ARGB32).save(&out, "PNG");
        }
        QBuffer in(&png);
        in.open(QIODevice::ReadOnly);
        QImageReader(&in).format();
    });
}

void StartupWarmup::waitForFontconfig() { fontconfigDone_.wait(); }

void StartupWarmup::join() {
    if (images_.joinable()) images_.join();
    if (qt_.joinable()) qt_.join();
    if (fonts_.joinable()) fonts_.join();
    if (system_.joinable()) system_.join();
}

}  // namespace uikit
