// Burnt pages read with libtiff against the one-bit renders of bxannotate.
#pragma once

#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "faxfiles.h"

namespace burntest {

// Whether a pixel of a page read with libtiff is black (a set bit is white).
inline bool blackat(const faxtest::Page& p, int x, int y) { return !(p.lines[y][x / 8] & (0x80 >> (x % 8))); }

// The pixels in which a burnt page and a one-bit PNG render differ (the
// first three reported as failures); -1 when their sizes differ.
inline int differences(const faxtest::Page& burnt, const std::string& png) {
    const QImage mono(QString::fromStdString(png));
    if (mono.size() != QSize(burnt.width, burnt.height)) {
        ADD_FAILURE() << png << " is " << mono.width() << " x " << mono.height() << ", the burnt page " << burnt.width
                      << " x " << burnt.height;
        return -1;
    }
    int differ = 0;
    for (int y = 0; y < burnt.height; ++y)
        for (int x = 0; x < burnt.width; ++x)
            if ((mono.pixel(x, y) == qRgb(0, 0, 0)) != blackat(burnt, x, y) && differ++ < 3)
                ADD_FAILURE() << "burn and render differ at " << x << "," << y;
    return differ;
}

}  // namespace burntest
