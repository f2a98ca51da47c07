#include "startupwarmup.h"

#include <fontconfig/fontconfig.h>

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>

#include "bxform/binding.h"
#include "bxform/settings.h"
#include "ulvhlps/registry.h"
#include "w32/module.h"
#include "w32/text.h"

namespace bxformui {

CStartupWarmup::CStartupWarmup()
    : system_([this] {
          // The two registry hives stay open for the process once opened.
          ulvhlps::registry_c machine(ulvhlps::registry_c::localmachine);
          machine.open(bxform::keys::kClientConfig, ulvhlps::registry_c::readaccess);
          ulvhlps::registry_c user(ulvhlps::registry_c::currentuser);
          user.open(bxform::keys::kClient, ulvhlps::registry_c::readaccess);
          // Mapping the gateway and its libraries is most of its binding; the
          // form's own load then only counts one more. A path the form would
          // refuse is not loaded.
          const std::u16string path = bxform::CGatewayBinding::configuredGatewayPath();
          if (!path.empty() && path.size() <= bxform::kGatewayPathChars)
              gateway_ = w32::LoadLibraryA(w32::text::fromWide(path, w32::CP_ACP).c_str());
      }),
      fontconfigDone_(fontconfigReady_.get_future().share()),
      fonts_([this] {
          FcInit();
          fontconfigReady_.set_value();
      }) {}

CStartupWarmup::~CStartupWarmup() { join(); }

void CStartupWarmup::applicationReady() {
    if (qt_.joinable()) return;
    qt_ = std::thread([this] {
        // The font database reads what fontconfig has prepared.
        fontconfigDone_.wait();
        QFontDatabase::families();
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

void CStartupWarmup::waitForFontconfig() { fontconfigDone_.wait(); }

void CStartupWarmup::releaseGateway() {
    if (system_.joinable()) system_.join();
    if (gateway_) w32::FreeLibrary(gateway_);
    gateway_ = nullptr;
}

void CStartupWarmup::join() {
    if (images_.joinable()) images_.join();
    if (qt_.joinable()) qt_.join();
    if (fonts_.joinable()) fonts_.join();
    releaseGateway();
}

}  // namespace bxformui
