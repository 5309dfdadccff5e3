// CborLayout - byte ranges of CBOR items, found by reading their heads only.
#include "platform/core/CborLayout.h"

#include "platform/core/CborItems.h"

namespace tessivane {
namespace {

// Finds where CBOR items end and cuts containers into ranges that point into the caller's bytes,
// copying no content. headAt reads one head; cborItemEnd uses it to step over strings and numbers
// directly, and hands containers to endOfItems, which calls cborItemEnd again for each item
// inside. The recursion is thus as deep as the nesting, tags included. containedItems builds on
// cborItemAt to list the direct children of an array or map. A failure at any level comes back as
// none.
constexpr std::uint8_t indefiniteLength = 31;
constexpr std::uint8_t breakByte = 0xff;

constexpr std::uint8_t tagMajorType = 6;
constexpr std::uint8_t simpleMajorType = 7;

struct Head {
  std::uint8_t major = 0;
  bool indefinite = false;
  std::uint64_t argument = 0;
  std::size_t next = 0;  // the offset after the head
};

// Reads the head at offset, or answers none when it is cut off or uses a reserved form. For 0x19
// 0x01 0xF4 the major type is 0 and the low bits are 25, so two bytes follow: argument is 500 and
// next is offset + 3.
std::optional<Head> headAt(CborBytes bytes, std::size_t offset) {
  if (offset >= bytes.size()) return std::nullopt;
  const std::uint8_t initial = bytes[offset];
  Head head{.major = static_cast<std::uint8_t>(initial >> 5), .next = offset + 1};
  const std::uint8_t info = initial & 0x1f;
  if (info < 24) {
    head.argument = info;
    return head;
  }
  if (info == indefiniteLength) {
    // Only strings, arrays and maps can have an indefinite length. Refusing major type 7 here also
    // means a break byte never counts as an item by itself.
    if (head.major == cbor::unsignedMajorType || head.major == cbor::negativeMajorType || head.major == tagMajorType ||
        head.major == simpleMajorType)
      return std::nullopt;
    head.indefinite = true;
    return head;
  }
  if (info > 27) return std::nullopt;
  const std::size_t width = std::size_t{1} << (info - 24);
  // next is at most bytes.size() here, since offset was checked to lie inside, so the subtraction
  // cannot wrap.
  if (bytes.size() - head.next < width) return std::nullopt;
  for (std::size_t i = 0; i < width; ++i) head.argument = (head.argument << 8) | bytes[head.next + i];
  head.next += width;
  return head;
}

// The end of count items in a row from offset, or of items up to a break byte when count is none.
std::optional<std::size_t> endOfItems(CborBytes bytes, std::size_t offset, std::optional<std::uint64_t> count) {
  // A huge count in a short input still stops early: each item takes at least one byte, and
  // cborItemEnd answers none once offset reaches the end.
  for (std::uint64_t i = 0; !count || i < *count; ++i) {
    if (!count && offset < bytes.size() && bytes[offset] == breakByte) return offset + 1;
    const std::optional<std::size_t> end = cborItemEnd(bytes, offset);
    if (!end) return std::nullopt;
    offset = *end;
  }
  return offset;
}

// The items of a definite-length container of kind that is item: its elements, two for each entry of a map.
std::optional<std::vector<CborBytes>> containedItems(CborBytes item, std::uint8_t kind) {
  const std::optional<Head> head = headAt(item, 0);
  if (!head || head->major != kind || head->indefinite) return std::nullopt;
  const std::uint64_t count = kind == cbor::mapMajorType ? head->argument * 2 : head->argument;
  // This also keeps the reserve below within the size of the input, whatever count the head
  // claims.
  if (count > item.size()) return std::nullopt;  // every item takes a byte at least
  std::vector<CborBytes> items;
  items.reserve(static_cast<std::size_t>(count));
  std::size_t offset = head->next;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::optional<CborBytes> contained = cborItemAt(item, offset);
    if (!contained) return std::nullopt;
    items.push_back(*contained);
    offset += contained->size();
  }
  return items;
}

}  // namespace

// For 0x82 0x01 0x61 0x61 at offset 0, the head announces two elements from offset 1; the integer
// ends at 2 and the one-character text at 4, so the answer is 4.
std::optional<std::size_t> cborItemEnd(CborBytes bytes, std::size_t offset) {
  const std::optional<Head> head = headAt(bytes, offset);
  if (!head) return std::nullopt;
  switch (head->major) {
    case cbor::bytesMajorType:
    case cbor::textMajorType:
      if (head->indefinite) return endOfItems(bytes, head->next, std::nullopt);
      // Compared with the bytes left rather than by adding to next, as a length near the 64-bit
      // limit would wrap the sum.
      if (head->argument > bytes.size() - head->next) return std::nullopt;
      return head->next + static_cast<std::size_t>(head->argument);
    case cbor::arrayMajorType:
      return endOfItems(bytes, head->next, head->indefinite ? std::nullopt : std::optional(head->argument));
    case cbor::mapMajorType:
      // Each entry needs more than one byte, so a larger count cannot fit. Checking first keeps
      // the doubling below from overflowing.
      if (!head->indefinite && head->argument > bytes.size()) return std::nullopt;
      return endOfItems(bytes, head->next, head->indefinite ? std::nullopt : std::optional(head->argument * 2));
    case tagMajorType:
      // A tag and the item it applies to count as one item, so the end is that of the tagged item.
      return cborItemEnd(bytes, head->next);
    default:
      // Integers, simple values and floats lie wholly in the head, their argument bytes included.
      return head->next;
  }
}

std::optional<CborBytes> cborItemAt(CborBytes bytes, std::size_t offset) {
  const std::optional<std::size_t> end = cborItemEnd(bytes, offset);
  if (!end) return std::nullopt;
  return bytes.subspan(offset, *end - offset);
}

std::optional<std::vector<CborBytes>> cborArrayElements(CborBytes item) {
  return containedItems(item, cbor::arrayMajorType);
}

// Items come as key, value, key, value, and are paired in that order. Entries keep their encoded
// order, and repeated keys are all kept.
std::optional<std::vector<std::pair<CborBytes, CborBytes>>> cborMapEntries(CborBytes item) {
  const std::optional<std::vector<CborBytes>> items = containedItems(item, cbor::mapMajorType);
  if (!items) return std::nullopt;
  std::vector<std::pair<CborBytes, CborBytes>> entries;
  entries.reserve(items->size() / 2);
  for (std::size_t i = 0; i + 1 < items->size(); i += 2) entries.emplace_back((*items)[i], (*items)[i + 1]);
  return entries;
}

// The length must match the rest of item exactly, so trailing bytes give none. The view points
// into item's bytes and is valid only as long as they are; the characters are not checked as
// UTF-8.
std::optional<std::string_view> cborText(CborBytes item) {
  const std::optional<Head> head = headAt(item, 0);
  if (!head || head->major != cbor::textMajorType || head->indefinite || head->argument != item.size() - head->next)
    return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(item.data() + head->next), item.size() - head->next);
}

}  // namespace tessivane
