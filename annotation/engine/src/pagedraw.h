// The band drawing of vad32an_pagedraw.h with the most pixels a band may
// hold as an argument (the export takes a million).
#pragma once

#include <QImage>
#include <cstdint>

namespace vad32an {

int16_t drawPageObjects(int16_t session, QImage& page, int64_t bandPixels);

}  // namespace vad32an
