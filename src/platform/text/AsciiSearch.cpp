// AsciiSearch - searches raw bytes for a text without regard to ASCII case.
#include "platform/text/AsciiSearch.h"

#include <cstring>

namespace tessivane {
namespace {

constexpr unsigned char foldedAsciiCase(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the needle.size() bytes at candidate equal needle without regard to case.
bool matchesAt(const char* candidate, std::string_view needle) {
  for (std::size_t i = 0; i < needle.size(); ++i) {
    if (foldedAsciiCase(static_cast<unsigned char>(candidate[i])) != foldedAsciiCase(static_cast<unsigned char>(needle[i])))
      return false;
  }
  return true;
}

}  // namespace

std::size_t findIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  if (needle.size() > text.size() - from) return std::string_view::npos;
  const std::size_t lastStart = text.size() - needle.size();
  const auto first = static_cast<unsigned char>(needle.front());
  if (!isAsciiLetter(first)) {
    // The common case ("<spectrum ", "\"ms level\""): the first byte has one form, so memchr finds
    // the candidates.
    const char* data = text.data();
    std::size_t at = from;
    while (at <= lastStart) {
      const void* hit = std::memchr(data + at, first, lastStart - at + 1);
      if (hit == nullptr) return std::string_view::npos;
      at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
      if (matchesAt(data + at, needle)) return at;
      ++at;
    }
    return std::string_view::npos;
  }
  const unsigned char folded = foldedAsciiCase(first);
  for (std::size_t at = from; at <= lastStart; ++at) {
    if (foldedAsciiCase(static_cast<unsigned char>(text[at])) == folded && matchesAt(text.data() + at, needle))
      return at;
  }
  return std::string_view::npos;
}

std::size_t findLastIgnoringAsciiCase(std::string_view text, std::string_view needle, std::size_t end) {
  if (end > text.size()) end = text.size();
  if (needle.empty()) return end;
  if (needle.size() > end) return std::string_view::npos;
  for (std::size_t at = end - needle.size() + 1; at-- > 0;) {
    if (matchesAt(text.data() + at, needle)) return at;
  }
  return std::string_view::npos;
}

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right) {
  return left.size() == right.size() && matchesAt(left.data(), right);
}

}  // namespace tessivane
