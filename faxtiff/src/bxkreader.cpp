/*
 * Turns a byte stream that mixes tags with raw blocks into tag codes and block contents. The tag
 * search, the block reads and the skips share one buffer and one position, so each goes on exactly
 * where the last one stopped. After a block tag the caller therefore has to read or skip the
 * announced bytes before asking for the next tag. The end of the data and a read error look the
 * same to callers.
 */
#include "bxkreader.h"

#include <cstring>

#include "sysio.h"

namespace bxpages {

long filesource::read(std::uint8_t* out, std::size_t size) { return readsome(file_, out, size); }

long memorysource::read(std::uint8_t* out, std::size_t size) {
    // The size is limited to what is left, so at the end this returns 0, which the reader takes as
    // the end of the data.
    std::size_t n = size_ - pos_ < size ? size_ - pos_ : size;
    if (n) std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
}

bool BxkReader::nextbyte(std::uint8_t& b) {
    if (pos_ >= fill_) {
        if (end_) return false;
        long n = src_.read(buf_, sizeof buf_);
        if (n <= 0) {
            // The end is remembered, so the source is not read again after it has once returned
            // nothing or an error.
            end_ = true;
            fill_ = pos_ = 0;
            return false;
        }
        fill_ = static_cast<std::size_t>(n);
        pos_ = 0;
    }
    b = buf_[pos_++];
    return true;
}

bool BxkReader::readbytes(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        if (pos_ >= fill_) {
            std::uint8_t b;
            // An empty buffer is refilled through nextbyte, which also hands over one byte; the
            // rest is then copied in runs. When the data ends early, the bytes copied so far stay
            // in out.
            if (!nextbyte(b)) return false;
            *out++ = b;
            --n;
            continue;
        }
        std::size_t k = fill_ - pos_ < n ? fill_ - pos_ : n;
        std::memcpy(out, buf_ + pos_, k);
        pos_ += k;
        out += k;
        n -= k;
    }
    return true;
}

void BxkReader::skip(std::uint64_t n) {
    while (n > 0) {
        if (pos_ >= fill_) {
            std::uint8_t b;
            // Running out of data is not reported here; the next readtag returns kBxkEnd.
            if (!nextbyte(b)) return;
            --n;
            continue;
        }
        std::uint64_t k = fill_ - pos_ < n ? fill_ - pos_ : n;
        pos_ += static_cast<std::size_t>(k);
        n -= k;
    }
}

int BxkReader::match(const char* tag, std::uint32_t& arg) {
    struct name_s {
        const char* name;
        int code;
    };
    // No name is the beginning of another, so the order of the table does not matter. A new name
    // should keep it that way, since the first match wins.
    static const name_s names[] = {
        {"sendblock", kBxkSendBlock}, {"sl", kBxkSendBlock},     {"whitelines", kBxkWhiteLines},
        {"ws", kBxkWs},               {"bpp", kBxkBpp},          {"portrait", kBxkPortrait},
        {"op", kBxkPortrait},         {"landscape", kBxkLandscape}, {"ol", kBxkLandscape},
        {"200x200", kBxkFine},        {"fr", kBxkFine},          {"200x100", kBxkNormal},
        {"nr", kBxkNormal},           {"dina4", kBxkA4},         {"a4", kBxkA4},
        {"letter", kBxkLetter},       {"lt", kBxkLetter},        {"legal", kBxkLegal},
        {"lg", kBxkLegal},            {"startfax", kBxkStartFax}, {"sf", kBxkStartFax},
        {"stopfax", kBxkStopFax},     {"ef", kBxkStopFax},       {"startpage", kBxkStartPage},
        {"sp", kBxkStartPage},        {"stoppage", kBxkStopPage}, {"ep", kBxkStopPage},
        {"abort", kBxkAbort},         {"a5", kBxkA5},
    };
    std::uint64_t number = 0;
    for (const char* p = tag; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            number = number * 10 + static_cast<std::uint64_t>(*p - '0');
            // Capping at each digit keeps the product far inside 64 bits, however long the digit
            // string is.
            if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
        }
    }
    arg = 0;
    for (const auto& n : names) {
        if (std::strncmp(tag, n.name, std::strlen(n.name)) != 0) continue;
        if (n.code == kBxkBpp && number != 24) continue;  // only 24 bits per pixel means colour
        if (n.code == kBxkSendBlock || n.code == kBxkWhiteLines || n.code == kBxkWs || n.code == kBxkBpp)
            arg = static_cast<std::uint32_t>(number);
        return n.code;
    }
    return kBxkUnknown;
}

// Bytes outside a tag are passed over. "<SL 216>" is cleaned to "sl216" and comes back as
// kBxkSendBlock with arg 216.
int BxkReader::readtag(std::uint32_t& arg) {
    arg = 0;
    for (;;) {
        std::uint8_t b;
        do {
            if (!nextbyte(b)) return kBxkEnd;
        } while (b != '<');
        char raw[128];
        std::size_t n = 0;
        for (;;) {
            if (!nextbyte(b)) return kBxkEnd;
            if (b == '>') break;
            if (b == '<') {
                // A second < starts the tag afresh, so a stray one before a real tag does no harm.
                n = 0;
                continue;
            }
            raw[n++] = static_cast<char>(b);
            // An overlong tag is matched on its first 127 bytes, which leaves room for the closing
            // zero in clean.
            if (n == 127) break;
        }
        char clean[128];
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            char c = raw[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) clean[m++] = c;
        }
        clean[m] = 0;
        // A tag without letters or digits, such as "<>", is not reported at all.
        if (m == 0) continue;
        return match(clean, arg);
    }
}

}  // namespace bxpages
