// AsciiSearch - text search with ASCII letters compared without regard to case.
#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

char asciiLowerCase(char character) {
  return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool equalIgnoringASCIICaseAt(std::string_view text, std::size_t at, std::string_view what) {
  for (std::size_t index = 0; index < what.size(); ++index)
    if (asciiLowerCase(text[at + index]) != asciiLowerCase(what[index])) return false;
  return true;
}

}  // namespace

std::size_t findIgnoringASCIICase(std::string_view text, std::string_view what, std::size_t from) {
  if (from > text.size() || what.size() > text.size() - from) return std::string_view::npos;
  if (what.empty()) return from;
  // Candidates are found by the first byte in either case with fast finds, then compared; the next
  // place of each case is kept until passed, so that a byte that never comes is looked for once.
  char lower = asciiLowerCase(what.front());
  char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
  std::size_t last = text.size() - what.size();
  std::size_t nextLower = text.find(lower, from);
  std::size_t nextUpper = upper == lower ? std::string_view::npos : text.find(upper, from);
  while (true) {
    std::size_t candidate = nextLower < nextUpper ? nextLower : nextUpper;
    if (candidate == std::string_view::npos || candidate > last) return std::string_view::npos;
    if (equalIgnoringASCIICaseAt(text, candidate, what)) return candidate;
    if (candidate == nextLower) nextLower = text.find(lower, candidate + 1);
    else nextUpper = text.find(upper, candidate + 1);
  }
}

std::size_t rfindIgnoringASCIICase(std::string_view text, std::string_view what) {
  if (what.size() > text.size()) return std::string_view::npos;
  for (std::size_t position = text.size() - what.size() + 1; position-- > 0;)
    if (equalIgnoringASCIICaseAt(text, position, what)) return position;
  return std::string_view::npos;
}

}  // namespace tessivane
