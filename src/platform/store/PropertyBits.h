// PropertyBits - one bit per property of a stored object (its attributes by index, then its
// relationships), for the properties changed since it was loaded or saved.
//
// The first 128 bits are held in the object itself, so marking a change allocates nothing for any
// ordinary entity; bits past them live in words allocated on first use, held apart so that every
// object stays small.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessivane {

class PropertyBits {
public:
  PropertyBits() = default;
  PropertyBits(const PropertyBits& other)
      : inline_(other.inline_),
        overflow_(other.overflow_ ? std::make_unique<std::vector<std::uint64_t>>(*other.overflow_) : nullptr) {}
  PropertyBits& operator=(const PropertyBits& other) {
    if (this != &other) *this = PropertyBits(other);
    return *this;
  }
  PropertyBits(PropertyBits&&) noexcept = default;
  PropertyBits& operator=(PropertyBits&&) noexcept = default;

  void set(std::size_t bit) { word(bit) |= mask(bit); }
  void reset(std::size_t bit) {
    if (test(bit)) word(bit) &= ~mask(bit);
  }
  bool test(std::size_t bit) const {
    const std::uint64_t* held = heldWord(bit);
    return held != nullptr && (*held & mask(bit)) != 0;
  }
  bool any() const;
  void clear() {
    inline_ = {};
    overflow_.reset();
  }

private:
  static constexpr std::size_t wordBits = 64;
  static constexpr std::size_t inlineWords = 2;

  static std::uint64_t mask(std::size_t bit) { return std::uint64_t{1} << (bit % wordBits); }
  // The word of bit, made when it lies past those held.
  std::uint64_t& word(std::size_t bit);
  // The word of bit, or nullptr when none is held (the bit is clear).
  const std::uint64_t* heldWord(std::size_t bit) const;

  std::array<std::uint64_t, inlineWords> inline_{};
  std::unique_ptr<std::vector<std::uint64_t>> overflow_;  // words past the inline ones, once there are any
};

}  // namespace tessivane
