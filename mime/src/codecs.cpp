/*
 * Chooses a MIME body's transfer encoding from its header text and converts bytes to and from
 * Base64, quoted-printable and uuencode. The stream encoders pull from a CStreamTextReader until
 * it is empty and hand their output to a lazy writer. The decoders work the other way round: the
 * caller pushes bytes in, and whatever decodes goes to writer_, set up over the target stream.
 * Groups and escapes may be split between calls, so the decoders keep partial state in members and
 * one instance must see its body in order. The Base64 stream and string functions share the same
 * alphabet, decode table and group helpers.
 */
#include "mime/codecs.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <new>

#include "mime/exceptions.h"
#include "mime/headerfield.h"
#include "mime/textreader.h"

namespace mime {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

// -1 outside the alphabet.
struct DecodeTable {
    signed char v[256];
    // The second loop stops at 64, so the alphabet's terminating zero stays -1, and so does '='.
    // Decoders must therefore test for '=' before they treat a negative entry as a character to
    // skip.
    constexpr DecodeTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = -1;
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr DecodeTable kDecode;

struct NamedEncoding {
    const char* name;
    TransferEncoding encoding;
};
// Order matters because pick accepts abbreviations: with "binary" ahead of "base64", a value of
// "b" means Binary here. Names must be lower case, since only the value is lowered.
constexpr NamedEncoding kSaveOrder[] = {
    {"quoted-printable", TransferEncoding::QuotedPrintable}, {"binary", TransferEncoding::Binary},
    {"base64", TransferEncoding::Base64},                    {"uuencode", TransferEncoding::UUEncode},
    {"x-uuencode", TransferEncoding::UUEncode},              {"x-uue", TransferEncoding::UUEncode},
};
// Here "base64" stands ahead of "binary", so the same "b" means Base64 when parsing.
constexpr NamedEncoding kParseOrder[] = {
    {"quoted-printable", TransferEncoding::QuotedPrintable}, {"base64", TransferEncoding::Base64},
    {"uuencode", TransferEncoding::UUEncode},                {"x-uuencode", TransferEncoding::UUEncode},
    {"x-uue", TransferEncoding::UUEncode},                   {"binary", TransferEncoding::Binary},
};

// Returns the first entry that the trimmed value equals or abbreviates, ignoring ASCII case:
// "Quoted" gives QuotedPrintable. Null, blank and unmatched values such as "8bit" give Identity.
template <std::size_t N>
TransferEncoding pick(const char* value, const NamedEncoding (&order)[N]) {
    if (!value) return TransferEncoding::Identity;
    while (*value == ' ' || *value == '\t' || *value == '\r' || *value == '\n') ++value;
    std::size_t n = std::strlen(value);
    while (n && value[n - 1] == ' ') --n;
    if (n == 0) return TransferEncoding::Identity;
    for (const NamedEncoding& e : order) {
        // A value longer than the name cannot be a prefix of it; skipping it also keeps e.name[i]
        // inside the name.
        if (std::strlen(e.name) < n) continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i) {
            char c = value[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == e.name[i];
        }
        if (same) return e.encoding;
    }
    return TransferEncoding::Identity;
}

// Reads exactly 3 bytes and writes 4 characters without a terminator: "Man" is 0x4D616E, which
// splits into 19, 22, 5, 46 and gives "TWFu".
inline void encodeGroup(const unsigned char* in, char* out) {
    unsigned v = (unsigned(in[0]) << 16) | (unsigned(in[1]) << 8) | in[2];
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = kAlphabet[(v >> 6) & 63];
    out[3] = kAlphabet[v & 63];
}

// The last 1 or 2 bytes with their padding.
inline void encodeTail(const unsigned char* in, unsigned n, char* out) {
    // The copy supplies zero bits for the absent bytes without reading past the input. "M" encodes
    // as "TQAA" and becomes "TQ==", "Ma" becomes "TWE=".
    unsigned char g[3] = {in[0], n > 1 ? in[1] : static_cast<unsigned char>(0), 0};
    encodeGroup(g, out);
    out[3] = '=';
    if (n == 1) out[2] = '=';
}

// Fills buf with up to `want` bytes; fewer only at the end of the input.
unsigned fill(CStreamTextReader& in, char* buf, unsigned want) {
    // ReadBlock may return less than asked for in mid-input. Looping over it matters to the
    // callers, which take a short count as the end: a short Base64 block would put padding in the
    // middle of the text.
    unsigned got = 0;
    while (got < want) {
        unsigned n = in.ReadBlock(buf + got, want - got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

}  // namespace

TransferEncoding EncodingForSave(const char* value) { return pick(value, kSaveOrder); }
TransferEncoding EncodingForParse(const char* value) { return pick(value, kParseOrder); }

// Works in blocks of 1024 lines. 57 bytes make 19 groups, so 76 characters, and CR LF brings a
// line to the 78 that outBuf allows for. A block that is a multiple of 57 keeps padding out of all
// but the last line.
void Base64EncodeStream(CStreamTextReader& in, CLazyStreamWriter& out) {
    constexpr unsigned kLineBytes = 57;
    constexpr unsigned kLines = 1024;
    std::unique_ptr<char[]> inBuf(new char[kLineBytes * kLines]);
    std::unique_ptr<char[]> outBuf(new char[78 * kLines]);
    for (;;) {
        unsigned n = fill(in, inBuf.get(), kLineBytes * kLines);
        if (n == 0) return;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(inBuf.get());
        char* o = outBuf.get();
        unsigned full = n / kLineBytes;
        for (unsigned l = 0; l < full; ++l) {
            for (unsigned g = 0; g < 19; ++g, p += 3, o += 4) encodeGroup(p, o);
            *o++ = '\r';
            *o++ = '\n';
        }
        // Reached with a nonzero rest only in the last block. This shorter line gets no CR LF,
        // while an input of exactly 57 bytes does end with one.
        unsigned rest = n - full * kLineBytes;
        for (; rest >= 3; rest -= 3, p += 3, o += 4) encodeGroup(p, o);
        if (rest) {
            encodeTail(p, rest, o);
            o += 4;
        }
        out.Write(outBuf.get(), static_cast<unsigned>(o - outBuf.get()));
        if (n < kLineBytes * kLines) return;
    }
}

// Text mode keeps CR LF pairs as line ends and escapes a lone CR or LF; binary mode escapes every
// CR and LF, so that only soft breaks make lines. counter is the length of the current output
// line.
void QuotedPrintableEncodeStream(CStreamTextReader& in, CLazyStreamWriter& out, int dotStuffing, bool binary) {
    int counter = 0;
    // Leaves counter alone, so a caller that goes on with the line must add 3.
    auto escape = [&](int b) {
        out.Put('=');
        out.Put(kHex[(b >> 4) & 15]);
        out.Put(kHex[b & 15]);
    };
    int b = in.ReadByte();
    while (b >= 0) {
        // Checked before a byte is written, so a soft break never falls inside an escape.
        if (counter >= 76) {
            out.Write("=\r\n", 3);
            counter = 0;
        }
        if (b == '\r' && !binary) {
            // This consumes the byte after the CR, so each path below must either finish the pair
            // or pass the byte on as b. In CR CR LF the first CR becomes "=0D" and the second
            // still pairs with the LF.
            int next = in.ReadByte();
            if (next < 0) {
                escape('\r');
                return;
            }
            if (next == '\n') {
                out.Write("\r\n", 2);
                counter = 0;
                b = in.ReadByte();
                continue;
            }
            // A lone CR; the byte after it is handled from the top.
            escape('\r');
            counter += 3;
            b = next;
            continue;
        }
        if (b == ' ' || b == '\t') {
            // White space that would end a line is lost by decoders that
            // strip trailing white space: write it encoded.
            int next = in.PeekByte();
            if (next < 0 || next == '\r') {
                escape(b);
                counter += 3;
            } else {
                out.Put(static_cast<char>(b));
                counter += 1;
            }
        } else if (b >= 32 && b <= 126 && b != '=') {
            // Counter is 0 after a soft break too, so a dot that lands there by wrapping is
            // doubled as well.
            if (dotStuffing && counter == 0 && b == '.') out.Put('.');
            out.Put(static_cast<char>(b));
            counter += 1;
        } else {
            escape(b);
            counter += 3;
        }
        b = in.ReadByte();
    }
}

// Writes only the data lines, up to 45 bytes each; the "begin" and "end" lines are not made here.
void UUEncodeStream(CStreamTextReader& in, CLazyStreamWriter& out, int dotStuffing) {
    for (;;) {
        // Zeroed anew for each line, because the last group may reach past n: with n = 43, 15
        // groups read 45 bytes.
        unsigned char buf[45 + 2] = {};
        unsigned n = fill(in, reinterpret_cast<char*>(buf), 45);
        if (n == 0) return;
        char line[2 + 60 + 2];
        unsigned o = 0;
        char len = static_cast<char>((n & 63) + 32);
        // The length character is a dot only for a line of 14 bytes (14 + 32 = 46). The data
        // characters after it never start a line.
        if (dotStuffing && len == '.') line[o++] = '.';
        line[o++] = len;
        // Zero becomes a grave accent instead of a space, so no line ends in blanks that transport
        // could strip.
        auto ch = [](unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); };
        for (unsigned g = 0; g < (n - 1) / 3 + 1; ++g) {
            const unsigned char* p = buf + g * 3;
            line[o++] = ch(p[0] >> 2);
            line[o++] = ch(((p[0] & 3) << 4) | (p[1] >> 4));
            line[o++] = ch(((p[1] & 15) << 2) | (p[2] >> 6));
            line[o++] = ch(p[2] & 63);
        }
        line[o++] = '\r';
        line[o++] = '\n';
        out.Write(line, o);
    }
}

std::string Base64EncodeString(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters, which the raw writes
    // below fill exactly.
    out.resize((bytes.size() + 2) / 3 * 4);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    char* o = out.data();
    for (; n >= 3; n -= 3, p += 3, o += 4) encodeGroup(p, o);
    if (n) encodeTail(p, static_cast<unsigned>(n), o);
    return out;
}

// Skips characters outside the alphabet and goes on after padding, so joined Base64 pieces decode
// in turn. A last group without its padding still counts: "QQ" gives "A", as "QQ==" does.
std::string Base64DecodeString(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned char g[4];
    int count = 0;
    auto flush = [&](int have) {
        int values[4] = {0, 0, 0, 0};
        for (int i = 0; i < have; ++i) values[i] = g[i] == '=' ? 0 : kDecode.v[g[i]];
        unsigned v = (unsigned(values[0]) << 18) | (unsigned(values[1]) << 12) | (unsigned(values[2]) << 6) | values[3];
        int n;
        if (have == 4)
            n = g[3] != '=' ? 3 : g[2] != '=' ? 2 : g[1] != '=' ? 1 : 0;
        else
            n = have - 1;  // a short last group: the whole bytes it holds
        char b[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
        out.append(b, static_cast<std::size_t>(n));
    };
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u != '=' && kDecode.v[u] < 0) continue;
        g[count++] = u;
        if (count == 4) {
            flush(4);
            count = 0;
        }
    }
    // Two characters are the least that hold a whole byte; a single one left over has 6 bits and
    // is dropped. Stripping '=' first makes "QQ=" count as two characters.
    if (count >= 2) {
        while (count > 1 && g[count - 1] == '=') --count;
        if (count >= 2) flush(count);
    }
    return out;
}

CBaseDecoder::CBaseDecoder(IStream* out, CUtils* context) : writer_(out, context) {}

// Collects four characters in group_, across calls if need be, and writes 3 bytes less one for
// each trailing '='.
void CBase64Decoder::Put(int byte) {
    unsigned char u = static_cast<unsigned char>(byte);
    if (u != '=' && kDecode.v[u] < 0) return;  // CR, LF, NUL and strangers
    group_[count_++] = static_cast<char>(u);
    if (count_ < 4) return;
    count_ = 0;
    int n = group_[3] != '=' ? 3 : group_[2] != '=' ? 2 : group_[1] != '=' ? 1 : 0;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 6) | (group_[i] == '=' ? 0u : unsigned(kDecode.v[(unsigned char)group_[i]]));
    char b[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
    writer_.Write(b, static_cast<unsigned>(n));
}

void CBase64Decoder::Write(const char* bytes, unsigned length) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + length;
    // Whole groups of alphabet characters straight through; anything else
    // (padding, line ends, strangers) byte by byte.
    char out[3 * 256];
    while (p < end) {
        // The fast path may start only on a group boundary; with characters waiting in group_, Put
        // must complete that group first.
        if (count_ == 0) {
            unsigned o = 0;
            // The size of out is a multiple of 3, so whenever o is below it a whole group still
            // fits.
            while (end - p >= 4 && o < sizeof out) {
                int a = kDecode.v[p[0]], b = kDecode.v[p[1]], c = kDecode.v[p[2]], d = kDecode.v[p[3]];
                // A -1 among the four makes the combined value negative, so one test covers them
                // all.
                if ((a | b | c | d) < 0) break;
                unsigned v = (unsigned(a) << 18) | (unsigned(b) << 12) | (unsigned(c) << 6) | unsigned(d);
                out[o++] = static_cast<char>(v >> 16);
                out[o++] = static_cast<char>(v >> 8);
                out[o++] = static_cast<char>(v);
                p += 4;
            }
            if (o) {
                writer_.Write(out, o);
                continue;
            }
        }
        Put(*p++);
    }
}

// After '=' two bytes are held in pending_, even across calls. CR LF is a soft break and vanishes,
// "3D" gives '=', and a pair that is not hexadecimal is written back unchanged behind its '='.
void CQDecoder::Put(int byte) {
    char c = static_cast<char>(byte);
    if (!escape_) {
        if (c == '=')
            escape_ = true;
        else
            writer_.Put(c);
        return;
    }
    pending_[pendingCount_++] = c;
    if (pendingCount_ < 2) return;
    escape_ = false;
    pendingCount_ = 0;
    if (pending_[0] == '\r' && pending_[1] == '\n') return;
    int b = HexPairToByte(pending_[0], pending_[1]);
    if (b >= 0) {
        writer_.Put(static_cast<char>(b));
    } else {
        writer_.Put('=');
        writer_.Put(pending_[0]);
        writer_.Put(pending_[1]);
    }
}

// Runs without '=' go out in one write. Once Put has seen the '=', escape_ sends the following
// bytes through Put until the pair is complete.
void CQDecoder::Write(const char* bytes, unsigned length) {
    const char* p = bytes;
    const char* end = bytes + length;
    while (p < end) {
        if (!escape_) {
            const char* eq = static_cast<const char*>(std::memchr(p, '=', static_cast<std::size_t>(end - p)));
            const char* stop = eq ? eq : end;
            writer_.Write(p, static_cast<unsigned>(stop - p));
            p = stop;
            if (p == end) break;
        }
        Put(static_cast<unsigned char>(*p++));
    }
}

// Wants "begin ", three digits and at least one more character, in any case; the length test comes
// first and guards the fixed indexes.
bool IsUuBeginLine(const char* line, int length) {
    return length > 9 && strncasecmp(line, "begin ", 6) == 0 && std::isdigit(static_cast<unsigned char>(line[6])) &&
           std::isdigit(static_cast<unsigned char>(line[7])) && std::isdigit(static_cast<unsigned char>(line[8]));
}

// Each call must carry one whole line without its line end, since the first character gives the
// byte count. After "end", lines are ignored until another begin line.
void CUUDecoder::Write(const char* bytes, unsigned length) {
    if (IsUuBeginLine(bytes, static_cast<int>(length))) {
        ended_ = false;
        return;
    }
    unsigned trimmed = length;
    while (trimmed > 0 && (bytes[trimmed - 1] == ' ' || bytes[trimmed - 1] == '\t')) --trimmed;
    if (trimmed == 3 && strncasecmp(bytes, "end", 3) == 0) {
        ended_ = true;
        return;
    }
    if (ended_ || length == 0) return;
    // Characters beyond the line count as zero, so a line whose trailing spaces were cut still
    // decodes. The mask turns both space and grave accent into 0.
    auto value = [&](unsigned i) -> unsigned {
        return i < length ? static_cast<unsigned>((static_cast<unsigned char>(bytes[i]) - 32) & 63) : 0u;
    };
    const unsigned count = value(0);
    if (count == 0) return;
    // Only the characters the count calls for are checked, so extra ones such as a checksum do no
    // harm. For "#0V%T" the count is 3, needed is 5 and the result is "Cat".
    const unsigned needed = 1 + (count + 2) / 3 * 4;
    for (unsigned i = 0; i < needed && i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < ' ' || c > '`') return;
    }
    char out[3 * 64];
    unsigned o = 0;
    for (unsigned i = 1; o < count; i += 4) {
        unsigned v = (value(i) << 18) | (value(i + 1) << 12) | (value(i + 2) << 6) | value(i + 3);
        char b[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
        for (int k = 0; k < 3 && o < count; ++k) out[o++] = b[k];
    }
    writer_.Write(out, o);
}

// Line ends are accepted and ignored; any other byte throws, because a line can be decoded only as
// a whole.
void CUUDecoder::Put(int byte) {
    if (byte == '\r' || byte == '\n') return;
    throw CNotImplException(u"UUDecoder does not support writing on byte basis");
}

// Identity and Binary take the default branch and get a plain CBaseDecoder. The caller owns the
// result, which is never null.
std::unique_ptr<CBaseDecoder> CreateDecoder(TransferEncoding encoding, IStream* out, CUtils* context) {
    std::unique_ptr<CBaseDecoder> d;
    switch (encoding) {
    case TransferEncoding::QuotedPrintable: d.reset(new (std::nothrow) CQDecoder(out, context)); break;
    case TransferEncoding::Base64: d.reset(new (std::nothrow) CBase64Decoder(out, context)); break;
    case TransferEncoding::UUEncode: d.reset(new (std::nothrow) CUUDecoder(out, context)); break;
    default: break;
    }
    if (!d) d.reset(new (std::nothrow) CBaseDecoder(out, context));
    if (!d) throw CAllocException(u"MimeEntity::Parse: failed to create instance of decoder");
    return d;
}

}  // namespace mime
