// Uuid - a 128-bit universally unique identifier (random, version 4) and its 36-character text.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

class Uuid {
public:
  using Bytes = std::array<std::uint8_t, 16>;

  Uuid() = default;  // the nil UUID, all zero
  explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // A new random (version 4) UUID from the system's random source.
  static Uuid random();

  // Parses the standard 8-4-4-4-12 form; hexadecimal digits in either case.
  static std::optional<Uuid> fromString(std::string_view text);

  const Bytes& bytes() const { return bytes_; }
  bool isNil() const { return bytes_ == Bytes{}; }

  // The standard 36-character form with upper-case hexadecimal digits.
  std::string string() const;

  friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
  Bytes bytes_{};
};

}  // namespace tessivane

template <>
struct std::hash<tessivane::Uuid> {
  std::size_t operator()(const tessivane::Uuid& uuid) const noexcept;
};
