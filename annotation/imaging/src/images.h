// The layer's per-image state, kept beside the kit's image slot of the same
// handle (slots 0..29 of the kit's per-thread table; the kit frees its table
// with the last slot), and the checks every export starts with.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vad32an.h"

namespace vad32qq {

inline constexpr int max_images = 31;
inline constexpr std::int16_t highest_handle = 29;

// Last-error codes of this layer.
inline constexpr std::int32_t err_coverbase = -1;
inline constexpr std::int32_t err_open = -6;
inline constexpr std::int32_t err_page = -7;  // the kit's: no such page
inline constexpr std::int32_t err_basepage = -20;
inline constexpr std::int32_t err_ownimage = -23;  // the engine's: a target that is a shown image
inline constexpr std::int32_t err_session = -30;
inline constexpr std::int32_t err_handle = -50;
inline constexpr std::int32_t err_marker = -52;
inline constexpr std::int32_t err_nohandle = -53;
inline constexpr std::int32_t err_noname = -54;

struct image {
    bool inuse = false;
    std::int16_t format = -1;   // format image (ViOpenImage), -1 closed
    std::int16_t session = -1;  // annotation session
    std::uint16_t marker = 0;
    std::uint16_t page = 0, pages = 0;
    std::uint16_t rotation = 0;
    std::uint16_t scale = 100, vscale = 100;
    std::string reference;  // base image reference of the current page
    std::string opened;     // the name the document was opened under
    std::uint16_t tempcopy = 0;
    bool statusoff = false;
    bool cover = false;
    _ann_base_record_struct rectbase{};
    _ann_rect_record_struct rect{};
    _ann_base_record_struct hilitebase{};
    _ann_rect_record_struct hilite{};
};

// The record of a handle in use, null otherwise (no last error set).
image* find(std::int16_t handle);
// The record of a handle in use that this layer opened; null with the last
// error -50 or -52 otherwise.
image* annotated(std::int16_t handle);
// Takes the first free handle 0..29 with a cleared record; -1 with -53.
std::int16_t take();
// Frees the handle (and with the last one the kit's table).
void release(std::int16_t handle);
// True when another handle in use shares the session.
bool sessionshared(std::int16_t handle, std::int16_t session);
// The first handle in use that names the session, -1 none.
std::int16_t imageofsession(std::int16_t session);
void setlasterror(std::int32_t code);

}  // namespace vad32qq
