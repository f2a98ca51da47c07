/*
 * Has Python's Pillow open an image, report its facts as text and save it as a one-bit PBM, which
 * is then parsed into one value per pixel. The facts are kept even when a later step fails; the
 * size and the pixels are set only once all rows have been read.
 */
#include "pillowimage.h"


#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "childprogram.h"

namespace ulvtest {

namespace {

constexpr const char* kScript =
    "import sys\n"
    "from PIL import Image\n"
    "im = Image.open(sys.argv[1])\n"
    "dpi = im.info.get('dpi', (0, 0))\n"
    "print(im.format, im.mode, im.size[0], im.size[1], round(dpi[0]), round(dpi[1]), end='')\n"
    "im.convert('1').save(sys.argv[2])\n";

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

PillowImage readWithPillow(const std::string& path, const std::string& scratch) {
    PillowImage image;
    const std::string pbm = scratch + "/pillow.pbm", said = scratch + "/pillow.txt";
    // A file left by an earlier call must not pass for this one's result. The script and the paths
    // below reach the shell as $0 to $3, so they need no quoting, and exec lets a kill at the
    // timeout hit Python itself.
    std::remove(pbm.c_str());
    // The facts go to a file: the child's output is not the test's.
    const int code = runProgram("/bin/sh", {"-c", "exec /usr/bin/python3 -c \"$0\" \"$1\" \"$2\" > \"$3\" 2>&1", kScript,
                                            path, pbm, said},
                                nullptr, 60000);
    image.facts = contents(said);
    if (code != 0) return image;
    // P4: "P4", width, height, one blank, then rows of whole bytes, 1 black.
    std::istringstream in(contents(pbm));
    std::string magic;
    int w = 0, h = 0;
    if (!(in >> magic >> w >> h) || magic != "P4" || w <= 0 || h <= 0) return image;
    // Exactly one blank is skipped, as the first pixel byte may itself look like white space.
    in.get();
    const std::size_t stride = (static_cast<std::size_t>(w) + 7) / 8;
    std::string rows(stride * static_cast<std::size_t>(h), '\0');
    if (!in.read(rows.data(), static_cast<std::streamsize>(rows.size()))) return image;
    image.width = w;
    image.height = h;
    image.black.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    // The leftmost pixel is the highest bit: with a width of 10 a row takes 2 bytes, and x = 9 is
    // read from byte 1, shifted right by 6.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.black.push_back((rows[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x >> 3)] >>
                                   (7 - (x & 7))) & 1);
    return image;
}

}  // namespace ulvtest
