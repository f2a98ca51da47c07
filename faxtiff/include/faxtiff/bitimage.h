// faxbitmap_s: the 1-bit image that the fax TIFF library takes and draws
// into in place of device bitmaps: rows of `stride` bytes, pixels from the
// most significant bit of each byte, a set bit white (as fax page lines).
// The caller owns the bits.
#pragma once

struct faxbitmap_s {
    int width;             // pixels per row
    int height;            // rows
    int stride;            // bytes per row, at least (width + 7) / 8
    unsigned char* bits;   // height * stride bytes
};
