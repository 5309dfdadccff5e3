// ColumnValuesCoding - the "ColumnValues" data of the clipboard: the numbers of one table column,
// one per row, as a keyed archive whose root is the array of numbers, and as the text form "{",
// then each value followed by a carriage return, then "}" (after "{" a carriage return too).
//
// The clipboard is outside input (any program may write the type): the data is read only as a
// bounded array of finite numbers, either form; anything else reads as nothing. The text form is
// written with a decimal point in every locale and read with a point or a comma.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

inline constexpr std::string_view columnValuesPasteboardName = "ColumnValues";
// More values than a column of a data series holds in practice; more make the data unreadable.
inline constexpr std::size_t largestColumnValueCount = 1'000'000;

// The archive of values.
Data columnValuesArchive(std::span<const double> values);
// The text form: each value with one to five fraction digits, no grouping, in the C locale.
std::string columnValuesText(std::span<const double> values);

// The values of column values data, archive or text form; none for anything else: other kinds of
// value, numbers that are not finite, more than largestColumnValueCount values, damaged bytes.
std::optional<std::vector<double>> columnValuesFromData(std::span<const std::uint8_t> bytes);

}  // namespace tessivane
