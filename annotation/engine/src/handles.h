// The engine's own table of blocks named by 32-bit handles. A handle carries
// its slot and a generation, so a handle of a freed block names nothing and
// every access through it fails like a failed lock instead of touching memory.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vad32an {

template <typename T>
class HandleTable {
 public:
  // A fresh value-initialised block; 0 when the table is full.
  uint32_t allocate() {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= kMaxSlots) return 0;
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back({});
    }
    Slot& s = slots_[index];
    s.generation = (s.generation + 1) & kGenMask;
    if (s.generation == 0) s.generation = 1;
    s.value = std::make_unique<T>();
    return (s.generation << kIndexBits) | (index + 1);
  }

  // The block a handle names, or null for 0, a freed block or a stale handle.
  T* get(uint32_t handle) const {
    const uint32_t index = (handle & kIndexMask);
    if (index == 0 || index > slots_.size()) return nullptr;
    const Slot& s = slots_[index - 1];
    if (!s.value || s.generation != (handle >> kIndexBits)) return nullptr;
    return s.value.get();
  }

  bool release(uint32_t handle) {
    if (!get(handle)) return false;
    const uint32_t index = (handle & kIndexMask) - 1;
    slots_[index].value.reset();
    free_.push_back(index);
    return true;
  }

 private:
  static constexpr uint32_t kIndexBits = 20;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
  static constexpr uint32_t kGenMask = (1u << (32 - kIndexBits)) - 1;
  static constexpr size_t kMaxSlots = kIndexMask - 1;
  struct Slot {
    uint32_t generation = 0;
    std::unique_ptr<T> value;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

}  // namespace vad32an
