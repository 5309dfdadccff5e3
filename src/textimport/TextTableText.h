// TextTableText - the text of a table file, and the character classes, lines, fields and field
// values through which the text table analyses and imports read it.
//
// A file is read whole as UTF-8 (ASCII being a subset), or as Latin-1 when it is not well-formed
// UTF-8, and answered as UTF-8. The classes are those of 7-bit ASCII: a byte above 127 is neither a
// letter nor a digit nor white space, so characters beyond ASCII only ever count as "other";
// names and infos keep them. Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "textimport/TextFileDescription.h"

namespace tessivane {

// The largest table file read; a larger one is refused (limitExceeded).
inline constexpr std::size_t maximumTextTableFileBytes = std::size_t{2} << 30;

// Whether path names something reachable that is a regular file (symbolic links followed).
bool isReachableRegularFile(const std::filesystem::path& path);

// The file's text as UTF-8. Errors of the read (missing, no regular file, too large, unreadable).
[[nodiscard]] Expected<std::string> readTextTableFile(const std::filesystem::path& path);

// A description of the file that holds its URL and name (without extension), completed by describe
// from the file's text (the empty text when the file cannot be read).
using TextTableDescriber = void (*)(std::string_view text, TextFileDescription& description);
TextFileDescription describeTextTableFile(const std::filesystem::path& url, TextTableDescriber describe);

// Character classes.
constexpr bool isTableLineEnd(char c) { return c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
constexpr bool isTableWhiteSpace(char c) { return c == ' ' || c == '\t'; }
constexpr bool isTableLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A letter that cannot stand in a number: every letter but the exponent marks e and E.
constexpr bool isValueLetter(char c) { return isTableLetter(c) && c != 'e' && c != 'E'; }
constexpr bool isTableDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isNumberStart(char c) { return isTableDigit(c) || c == '-'; }

bool holdsValueLetter(std::string_view text);
bool holdsDigit(std::string_view text);

// The fields of a line split at every occurrence of separator: n separators give n + 1 fields, two
// in a row an empty one. An empty separator gives the whole line as one field.
std::vector<std::string_view> splitTableFields(std::string_view line, std::string_view separator);

// The leading optional sign and digits after leading white space, clamped to 32 bits; 0 for none.
std::int32_t fieldIntegerValue(std::string_view field);
// The leading decimal number with optional exponent after leading white space; 0 for none.
double fieldDoubleValue(std::string_view field);
float fieldFloatValue(std::string_view field);

// The text without leading and trailing blanks, tabs and line ends.
std::string_view trimmedTableField(std::string_view text);

}  // namespace tessivane
