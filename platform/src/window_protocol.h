// The frames of the window endpoints: one request per connection, one reply
// to a send or a query. Little-endian, written field by field.
//
// request: magic u32, version u16, kind u16, msg u32, cbData u32,
//          wParam u64, lParam i64, dwData u64, then cbData bytes
// reply:   magic u32, status u32, result i64, then (for a title query) the
//          title as UTF-16LE bytes
// The codec is exported so that the tests can write frames the API never does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "w32/window.h"

namespace w32::windowproto {

inline constexpr std::uint32_t kRequestMagic = 0x57564C55;  // "ULVW"
inline constexpr std::uint32_t kReplyMagic = 0x52564C55;    // "ULVR"
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 40;
inline constexpr std::size_t kReplyHeaderSize = 16;
inline constexpr std::size_t kMaxFrame = kHeaderSize + kMaxCopyDataBytes;
inline constexpr std::size_t kMaxTitleBytes = 2 * 1024;

enum class Kind : std::uint16_t { Post = 1, Send = 2, QueryTitle = 3 };
// Refused: a peer of another user; the frame was not read.
enum class Status : std::uint32_t { Handled = 0, Malformed = 1, Refused = 2 };

struct Request {
    Kind kind = Kind::Post;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    ULONG_PTR dwData = 0;
    std::string_view data;  // WM_COPYDATA bytes
};

ULV_API std::string encodeRequest(const Request& r);
// A view into `frame`; nullopt when the frame is malformed (size, magic,
// version, kind, or cbData not matching the bytes that came).
ULV_API std::optional<Request> decodeRequest(std::string_view frame);

struct Reply {
    Status status = Status::Handled;
    LRESULT result = 0;
    std::string_view extra;
};
ULV_API std::string encodeReply(const Reply& r);
ULV_API std::optional<Reply> decodeReply(std::string_view frame);

}  // namespace w32::windowproto
