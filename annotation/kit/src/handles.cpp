// Bitmap and printer device handles (process-wide), and the clipboard
// picture written to a file.
#include <fcntl.h>
#include <unistd.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPagedPaintDevice>

#include <map>
#include <mutex>

#include "ulvimaging/handles.h"
#include "ulvimaging/imaging.h"
#include "w32/userfile.h"

namespace ulvimaging {
namespace {

// The pixels are one bit or RGB32, as newbitmap() leaves them. The depth is kept apart because it
// may be smaller than the pixels': a bitmap of depth 4 or 8 still holds RGB32.
struct bitmap_s {
    QImage image;
    int depth;
};

// Guards both tables and the handle counter they share.
std::mutex lock;
std::map<std::uint32_t, bitmap_s> bitmaps;
std::map<std::uint32_t, QPagedPaintDevice*> devices;
std::uint32_t nexthandle = 1;

// The caller holds the lock. 0 is skipped because it stands for failure, and after the counter
// wraps, numbers still in the table are passed over.
template <class M>
std::uint32_t freehandle(const M& table) {
    while (nexthandle == 0 || table.count(nexthandle)) ++nexthandle;
    return nexthandle++;
}

}  // namespace

std::uint32_t newbitmap(const QImage& image, int depth) {
    std::lock_guard<std::mutex> g(lock);
    const std::uint32_t h = freehandle(bitmaps);
    bitmaps[h] = bitmap_s{image.format() == QImage::Format_Mono ? image : image.convertToFormat(QImage::Format_RGB32),
                          depth};
    return h;
}

// The pointer outlives the lock: a map's entries stay where they are when others come or go. It
// ends when qq_DeleteBitmap() erases this handle.
QImage* bitmapimage(std::uint32_t bitmap) {
    std::lock_guard<std::mutex> g(lock);
    auto it = bitmaps.find(bitmap);
    return it == bitmaps.end() ? nullptr : &it->second.image;
}

int bitmapdepth(std::uint32_t bitmap) {
    std::lock_guard<std::mutex> g(lock);
    auto it = bitmaps.find(bitmap);
    return it == bitmaps.end() ? 0 : it->second.depth;
}

// Only the pointer is kept and the device is not owned, so its owner must unregister it before
// destroying it.
std::uint32_t registerdevice(QPagedPaintDevice* device) {
    if (!device) return 0;
    std::lock_guard<std::mutex> g(lock);
    const std::uint32_t h = freehandle(devices);
    devices[h] = device;
    return h;
}

void unregisterdevice(std::uint32_t handle) {
    std::lock_guard<std::mutex> g(lock);
    devices.erase(handle);
}

QPagedPaintDevice* deviceof(std::uint32_t handle) {
    std::lock_guard<std::mutex> g(lock);
    auto it = devices.find(handle);
    return it == devices.end() ? nullptr : it->second;
}

}  // namespace ulvimaging

ULVIMAGING_API std::int32_t qq_DeleteBitmap(std::uint32_t bitmap) {
    std::lock_guard<std::mutex> g(ulvimaging::lock);
    return ulvimaging::bitmaps.erase(bitmap) ? 1 : 0;
}

ULVIMAGING_API std::int32_t qq_PasteToFile(const char* path, std::int32_t) {
    if (!path || !*path || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull()) return 0;
    // Through the writer of users' files: built whole in its work file, then
    // put in place by what the name is (the reason in userfile::lastFailure()).
    w32::userfile::Target target(path);
    if (!target.ok()) return 0;
    bool written = false;
    {
        // Without O_CREAT the work file must already exist once the target is ok.
        const int fd = ::open(target.workPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        QFile work;
        if (fd >= 0 && work.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            // The flush brings out errors of buffered writes before the result is taken as
            // written.
            written = picture.save(&work, "BMP") && work.flush();
            work.close();
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    return written && target.commit() ? 1 : 0;
}
