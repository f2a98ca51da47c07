#include "ulvimaging/drawahead.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "ahead.h"
#include "state.h"
#include "ulvimaging/wholeimage.h"

namespace ulvimaging {

// One picture under way: what it is of, and the picture once drawn. A
// picture nobody waits for yet is not drawn once its display let it go.
struct aheadpicture_s {
    std::weak_ptr<Document> doc;
    int page = 0;
    std::uint64_t decode = 0;  // the page's decoding (Document::decodes)
    renderoptions_s options;
    enum class stage_e { queued, drawing, done, dropped };
    std::mutex mutex;
    std::condition_variable changed;
    stage_e stage = stage_e::queued;
    std::shared_ptr<bandwork_c> bands;  // the parts of its rows while they are drawn
    QImage image;
};

namespace {

// Lets the slot's picture go; one not begun is not drawn.
void letgo(slot_s& slot) {
    if (!slot.ahead) return;
    {
        std::lock_guard<std::mutex> lock(slot.ahead->mutex);
        if (slot.ahead->stage == aheadpicture_s::stage_e::queued) slot.ahead->stage = aheadpicture_s::stage_e::dropped;
    }
    slot.ahead.reset();
}

}  // namespace

bool drawahead(std::int16_t image) {
    slot_s* s = slotof(image);
    if (!s) return false;
    try {
        const raster_s* page = s->doc->raster();
        if (!page) return false;
        auto picture = std::make_shared<aheadpicture_s>();
        picture->doc = s->doc;
        picture->page = s->doc->current();
        picture->decode = s->doc->decodes();
        picture->options = renderoptions_s{s->scale, s->stretch, s->level, s->rotation};
        // The page may be read again or let go while the picture is drawn.
        auto copy = std::make_shared<raster_s>(*page);
        // The picture's memory is mapped here: a mapping on the pool could
        // wait for this thread's next image mapped whole (a view's buffer).
        auto into = std::make_shared<QImage>();
        if (const QSize size = rendersize(*page, picture->options);
            page->bilevel && !size.isEmpty() && !(picture->options.rotation & 3))
            *into = wholeimage(size.width(), size.height(), false);
        letgo(*s);
        s->ahead = picture;
        QThreadPool::globalInstance()->start([picture, copy, into] {
            {
                std::lock_guard<std::mutex> lock(picture->mutex);
                if (picture->stage != aheadpicture_s::stage_e::queued) return;
                picture->stage = aheadpicture_s::stage_e::drawing;
            }
            // A load waiting for the picture draws the parts no thread has taken.
            const bandshare_f share = [&picture](std::shared_ptr<bandwork_c> work) {
                std::lock_guard<std::mutex> lock(picture->mutex);
                picture->bands = std::move(work);
                picture->changed.notify_all();
            };
            QImage drawn;
            try {
                drawn = renderpage(*copy, picture->options, into->isNull() ? nullptr : into.get(), &share);
            } catch (const std::bad_alloc&) {
                drawn = QImage();
            }
            std::lock_guard<std::mutex> lock(picture->mutex);
            picture->bands.reset();
            picture->image = std::move(drawn);
            picture->stage = aheadpicture_s::stage_e::done;
            picture->changed.notify_all();
        });
        return true;
    } catch (const std::bad_alloc&) {
        letgo(*s);
        return false;
    }
}

bool drawaheadheld(std::int16_t image) {
    slot_s* s = slotof(image, false);
    return s && s->ahead;
}

QImage takeahead(slot_s& slot, const renderoptions_s& options) {
    const std::shared_ptr<aheadpicture_s> picture = slot.ahead;
    if (!picture) return QImage();
    std::unique_lock<std::mutex> lock(picture->mutex);
    if (!slot.doc || picture->doc.lock() != slot.doc || picture->page != slot.doc->current() ||
        picture->decode != slot.doc->decodes()) {
        // Of a page no longer shown: never wanted.
        lock.unlock();
        letgo(slot);
        return QImage();
    }
    if (picture->options != options) {
        // A picture under way is kept for the load it was drawn for, one
        // done is let go: the display has moved on.
        if (picture->stage == aheadpicture_s::stage_e::done) slot.ahead.reset();
        return QImage();
    }
    slot.ahead.reset();
    // Not begun: drawn here rather than after the pool's other work.
    if (picture->stage == aheadpicture_s::stage_e::queued) {
        picture->stage = aheadpicture_s::stage_e::dropped;
        return QImage();
    }
    // Being drawn: this thread draws the parts of its rows no thread has
    // taken yet, rather than wait for pool threads that may not have begun,
    // and then waits for the parts under way. The drawing is bounded by the
    // page; the bound is for a stalled machine.
    std::shared_ptr<bandwork_c> helped;
    for (;;) {
        if (!picture->changed.wait_for(lock, std::chrono::seconds(30), [&] {
                return picture->stage == aheadpicture_s::stage_e::done || (picture->bands && picture->bands != helped);
            }))
            return QImage();
        if (picture->stage == aheadpicture_s::stage_e::done) break;
        helped = picture->bands;
        lock.unlock();
        helped->help();
        lock.lock();
    }
    return std::move(picture->image);
}

}  // namespace ulvimaging
