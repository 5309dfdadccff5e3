// SafePathComponent - a name from another process as one component of a path.
#include "rawforge/SafePathComponent.h"

namespace tessivane {
namespace {

// File systems take 255 bytes; the rest is room for ".chromData" and "-123".
constexpr std::size_t maximumLength = 200;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string safePathComponent(std::string_view name, std::string_view fallback) {
  std::string component;
  component.reserve(name.size() < maximumLength ? name.size() : maximumLength);
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    component.push_back(c == '/' || byte < 0x20 || byte == 0x7F ? '_' : c);
  }
  if (component.size() > maximumLength) {
    std::size_t cut = maximumLength;
    while (cut > 0 && isContinuationByte(component[cut])) --cut;
    component.resize(cut);
  }
  if (component.empty() || component == "." || component == "..") return std::string(fallback);
  return component;
}

}  // namespace tessivane
