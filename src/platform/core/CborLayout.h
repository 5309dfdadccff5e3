// CborLayout - where the items of CBOR bytes lie, found without decoding them: the end of an item,
// the elements of an array and the entries of a map as byte ranges, and a text item's characters.
//
// For bytes that checkCborBounds accepted (its nesting limit bounds the recursion here). Items of
// indefinite length are not taken apart: their arrays and maps answer none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tessivane {

using CborBytes = std::span<const std::uint8_t>;

// The offset just past the item that starts at offset; none when it does not end inside bytes.
std::optional<std::size_t> cborItemEnd(CborBytes bytes, std::size_t offset);
// The whole item that starts at offset.
std::optional<CborBytes> cborItemAt(CborBytes bytes, std::size_t offset);
// The elements of the definite-length array that is item.
std::optional<std::vector<CborBytes>> cborArrayElements(CborBytes item);
// The (key, value) items of the definite-length map that is item.
std::optional<std::vector<std::pair<CborBytes, CborBytes>>> cborMapEntries(CborBytes item);
// The characters of the definite-length text string that is item.
std::optional<std::string_view> cborText(CborBytes item);

}  // namespace tessivane
