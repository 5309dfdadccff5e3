// CborBounds - a non-recursive bounds and structure check of CBOR and JSON text.
#include "platform/core/CborBounds.h"

#include <vector>

#include <fmt/core.h>

#include "platform/core/Value.h"

namespace tessivane {
namespace {

// What a decoded map entry costs beyond the Values of its key and value: its node in the
// dictionary's tree.
constexpr std::size_t mapEntryOverhead = 4 * sizeof(void*);

// One open container: how many items it still expects, or open-ended until a break byte, and
// what each of its items costs beyond its Value once decoded.
struct OpenContainer {
  // Keys and values of a map count separately, so a map of 3 pairs starts at 6.
  std::uint64_t remainingItems = 0;
  bool indefinite = false;
  std::size_t overheadPerItem = 0;
};

// Walks the encoded items in order without building values, keeping open containers on a vector so
// that deep nesting does not use up the call stack. walk closes finished containers, then has
// readItem count the next item and either skip it or open it. The counters are not reset, so a
// walker serves one walk.
class CborWalker {
public:
  CborWalker(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
      : bytes_(bytes), limits_(limits) {}

  // A full total once walk has succeeded. For [1, "ab"] it is three times sizeof(Value) plus 2 for
  // the text.
  std::size_t decodedBytes() const { return decodedBytes_; }

  Expected<void> walk() {
    if (bytes_.size() > limits_.maxBytes) {
      return fail(fmt::format("CBOR data of {} bytes exceeds the limit of {} bytes", bytes_.size(),
                              limits_.maxBytes));
    }
    // Stands for the top level, which expects one item, so the loop ends when that item is
    // complete. It takes up one of the maxDepth levels: with a limit of 3, two containers can be
    // nested.
    open_.push_back({1, false});
    while (true) {
      // Must come before the next read: in [[1]] the end of the inner array also completes the
      // outer one and the top level, which empties open_.
      closeFinishedContainers();
      if (open_.empty()) break;
      if (position_ >= bytes_.size()) return fail(fmt::format("CBOR data ends early at byte {}", position_));
      std::uint8_t initial = bytes_[position_];
      if (initial == 0xFF) {
        if (!open_.back().indefinite) return fail(fmt::format("unexpected CBOR break at byte {}", position_));
        ++position_;
        open_.pop_back();
        continue;
      }
      // Charged before readItem, which may push a container and so change what back() refers to.
      if (!open_.back().indefinite) --open_.back().remainingItems;
      if (auto item = readItem(); !item) return item;
    }
    if (position_ != bytes_.size()) {
      return fail(fmt::format("unexpected bytes after the CBOR item at byte {}", position_));
    }
    return {};
  }

private:
  void closeFinishedContainers() {
    while (!open_.empty() && !open_.back().indefinite && open_.back().remainingItems == 0) open_.pop_back();
  }

  std::size_t remainingBytes() const { return bytes_.size() - position_; }

  Expected<void> fail(std::string message) const { return unexpected(Error::malformedInput(std::move(message))); }

  // Below 24, info is the argument itself; 24 to 27 announce 1, 2, 4 or 8 big-endian bytes. The
  // bytes 19 01 00 have info 25 and give 256. position_ must already be past the initial byte.
  Expected<std::uint64_t> readArgument(std::uint8_t info, std::size_t itemStart) {
    if (info < 24) return info;
    if (info > 27) {
      return unexpected(Error::malformedInput(
          fmt::format("invalid CBOR additional information {} at byte {}", info, itemStart)));
    }
    std::size_t width = std::size_t{1} << (info - 24);
    if (remainingBytes() < width) {
      return unexpected(Error::malformedInput(fmt::format("CBOR data ends early at byte {}", itemStart)));
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | bytes_[position_ + i];
    position_ += width;
    return value;
  }

  Expected<void> openContainer(std::uint64_t items, bool indefinite, std::size_t itemStart,
                               std::size_t overheadPerItem = 0) {
    if (open_.size() >= limits_.maxDepth) {
      return fail(fmt::format("CBOR data is nested deeper than {} levels at byte {}", limits_.maxDepth, itemStart));
    }
    // Each item takes at least one byte, so a count beyond the remaining bytes is a lie.
    if (!indefinite && items > remainingBytes()) {
      return fail(fmt::format("CBOR container at byte {} declares {} items but only {} bytes follow", itemStart,
                              items, remainingBytes()));
    }
    open_.push_back({items, indefinite, overheadPerItem});
    return {};
  }

  // Counted before the bytes are skipped or the container opened, so that nothing beyond the
  // limit is ever walked.
  Expected<void> addDecodedBytes(std::uint64_t bytes, std::size_t itemStart) {
    // decodedBytes_ never exceeds the limit, so the subtraction cannot wrap, whereas adding a huge
    // declared length could.
    if (bytes > limits_.maxDecodedBytes - decodedBytes_) {
      return fail(
          fmt::format("CBOR data would decode to more than {} bytes at byte {}", limits_.maxDecodedBytes, itemStart));
    }
    decodedBytes_ += static_cast<std::size_t>(bytes);
    return {};
  }

  Expected<void> readItem() {
    std::size_t itemStart = position_;
    if (++elements_ > limits_.maxElements) {
      return fail(fmt::format("CBOR data holds more than {} elements at byte {}", limits_.maxElements, itemStart));
    }
    // back() is still the enclosing container here, so the item pays the overhead of the map it
    // sits in, not its own.
    if (auto counted = addDecodedBytes(sizeof(Value) + open_.back().overheadPerItem, itemStart); !counted) {
      return counted;
    }
    std::uint8_t initial = bytes_[position_++];
    std::uint8_t major = initial >> 5;
    std::uint8_t info = initial & 0x1F;
    bool indefinite = info == 31;
    // Just strings, arrays and maps, majors 2 to 5, may leave their length open. The break byte
    // 0xFF never gets here, as walk handles it first.
    if (indefinite && (major < 2 || major > 5)) {
      return fail(fmt::format("invalid indefinite-length CBOR item at byte {}", itemStart));
    }
    std::uint64_t argument = 0;
    if (!indefinite) {
      Expected<std::uint64_t> read = readArgument(info, itemStart);
      if (!read) return unexpected(read.error());
      argument = *read;
    }
    switch (major) {
      case 0:
      case 1:
        return {};
      case 2:
      case 3:
        // The chunks are then walked and counted as items of their own until the break.
        if (indefinite) return openContainer(0, true, itemStart);
        if (argument > remainingBytes()) {
          return fail(fmt::format("CBOR string at byte {} runs past the end of the data", itemStart));
        }
        if (auto counted = addDecodedBytes(argument, itemStart); !counted) return counted;
        position_ += argument;
        return {};
      case 4:
        return openContainer(argument, indefinite, itemStart);
      case 5:
        // A pair takes at least two bytes, so 5 remaining bytes hold at most 2 pairs. The check
        // also keeps argument * 2 below from overflowing.
        if (!indefinite && argument > remainingBytes() / 2) {
          return fail(fmt::format("CBOR map at byte {} declares more pairs than the data holds", itemStart));
        }
        // Key and value are each charged half of the entry's overhead.
        return openContainer(indefinite ? 0 : argument * 2, indefinite, itemStart, mapEntryOverhead / 2);
      case 6:
        // A tag wraps exactly one item and is opened like a container, so a chain of tags runs
        // into maxDepth.
        return openContainer(1, false, itemStart);
      default:
        return {};  // simple values and floats: the argument bytes were consumed above
    }
  }

  std::span<const std::uint8_t> bytes_;
  // Held by reference, so the limits must outlive the walker, as they do in both functions below.
  const DecodeLimits& limits_;
  std::vector<OpenContainer> open_;
  std::size_t position_ = 0;
  std::size_t elements_ = 0;
  std::size_t decodedBytes_ = 0;
};

}  // namespace

Expected<void> checkCborBounds(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  return CborWalker(bytes, limits).walk();
}

Expected<std::size_t> estimateDecodedCborBytes(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  CborWalker walker(bytes, limits);
  if (Expected<void> walked = walker.walk(); !walked) return unexpected(walked.error());
  return walker.decodedBytes();
}

// Tracks strings and bracket depth in one pass. Matching of bracket kinds and the rest of the
// grammar are not checked, so success does not mean that the text parses.
Expected<void> checkJsonTextBounds(std::string_view text, const DecodeLimits& limits) {
  if (text.size() > limits.maxBytes) {
    return unexpected(Error::malformedInput(
        fmt::format("JSON text of {} bytes exceeds the limit of {} bytes", text.size(), limits.maxBytes)));
  }
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limits.maxDepth) {
        return unexpected(Error::malformedInput(
            fmt::format("JSON text is nested deeper than {} levels at byte {}", limits.maxDepth, i)));
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Reached with depth above 0 only, as the unsigned count would otherwise wrap and exceed the
      // limit at the next opening bracket.
      --depth;
    }
  }
  return {};
}

}  // namespace tessivane
