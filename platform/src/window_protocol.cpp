/*
 * Turns requests and replies into byte frames and back through put and get, which fix the byte
 * order whatever the host's. The encoders write fields in the order whose offsets the decoders
 * read, so a field changed on one side must change on the other. Decoded data and extra are views
 * into the frame, which must outlive them.
 */
#include "window_protocol.h"

namespace w32::windowproto {

namespace {

void put(std::string& out, std::uint64_t v, int bytes) {
    // Lowest byte first: 0xC001 in 2 bytes goes out as 01 C0.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    // Without the unsigned char step a byte such as 0xC0 could sign-extend and set all the higher
    // bits.
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

}  // namespace

std::string encodeRequest(const Request& r) {
    std::string out;
    out.reserve(kHeaderSize + r.data.size());
    put(out, kRequestMagic, 4);
    put(out, kVersion, 2);
    put(out, static_cast<std::uint16_t>(r.kind), 2);
    put(out, r.msg, 4);
    put(out, r.data.size(), 4);
    put(out, r.wParam, 8);
    put(out, static_cast<std::uint64_t>(r.lParam), 8);
    put(out, r.dwData, 8);
    out.append(r.data);
    return out;
}

std::optional<Request> decodeRequest(std::string_view frame) {
    if (frame.size() < kHeaderSize || frame.size() > kMaxFrame) return std::nullopt;
    if (get(frame, 0, 4) != kRequestMagic || get(frame, 4, 2) != kVersion) return std::nullopt;
    auto kind = static_cast<std::uint16_t>(get(frame, 6, 2));
    if (kind < 1 || kind > 3) return std::nullopt;
    auto cb = get(frame, 12, 4);
    // The length check above keeps this subtraction from wrapping; a 45-byte frame must state 5
    // data bytes.
    if (cb != frame.size() - kHeaderSize) return std::nullopt;
    Request r;
    r.kind = static_cast<Kind>(kind);
    r.msg = static_cast<UINT>(get(frame, 8, 4));
    r.wParam = static_cast<WPARAM>(get(frame, 16, 8));
    r.lParam = static_cast<LPARAM>(get(frame, 24, 8));
    r.dwData = static_cast<ULONG_PTR>(get(frame, 32, 8));
    r.data = frame.substr(kHeaderSize);
    if (r.kind == Kind::Post && r.msg == WM_COPYDATA) return std::nullopt;  // sync only
    return r;
}

std::string encodeReply(const Reply& r) {
    std::string out;
    put(out, kReplyMagic, 4);
    put(out, static_cast<std::uint32_t>(r.status), 4);
    put(out, static_cast<std::uint64_t>(r.result), 8);
    out.append(r.extra);
    return out;
}

std::optional<Reply> decodeReply(std::string_view frame) {
    if (frame.size() < kReplyHeaderSize || get(frame, 0, 4) != kReplyMagic) return std::nullopt;
    Reply r;
    auto status = get(frame, 4, 4);
    // Checked before the cast, so that Status holds only named values.
    if (status > 2) return std::nullopt;
    r.status = static_cast<Status>(status);
    r.result = static_cast<LRESULT>(get(frame, 8, 8));
    r.extra = frame.substr(kReplyHeaderSize);
    return r;
}

}  // namespace w32::windowproto
