// XMLEncodings - the character encodings that XMLParser reads.
#include "platform/xml/XMLEncodings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "platform/text/AsciiSearch.h"

namespace tessivane {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
// Names longer than this, or with other characters than these, name no encoding: nothing else is
// handed to the converter (which reads "//" as options).
constexpr std::size_t longestName = 64;
constexpr std::string_view nameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._:-";
// Tables are kept for this many names at most.
constexpr std::size_t keptTables = 64;

bool expatReadsItself(std::string_view name) {
  for (std::string_view known : {"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE", "ISO-8859-1", "US-ASCII"})
    if (equalsIgnoringAsciiCase(name, known)) return true;
  return false;
}

std::string upperCase(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

// The names the converter may know the encoding by: as written, with "_" read as "-" (Java's
// "ISO8859_15"), and without Java's "x-" prefix ("x-MacRoman").
std::vector<std::string> converterNames(std::string_view name) {
  std::string upper = upperCase(name);
  std::vector<std::string> names{upper};
  std::string dashed = upper;
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  names.push_back(dashed);
  if (upper.starts_with("X-")) names.push_back(upper.substr(2));
  for (const std::string& candidate : std::vector<std::string>(names))
    if (candidate.ends_with("MACROMAN")) names.push_back("MACINTOSH");
  return names;
}

class Converter {
public:
  explicit Converter(const std::string& from) : descriptor_(iconv_open("UTF-32LE", from.c_str())) {}
  ~Converter() {
    if (isOpen()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool isOpen() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // The code points one byte converts to, in a fresh state; none when the byte begins a sequence
  // of several bytes or leaves the converter in a shifted state.
  std::optional<std::vector<std::uint32_t>> convert(unsigned char byte) {
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    char input = static_cast<char>(byte);
    char* in = &input;
    std::size_t inLeft = 1;
    char output[64];
    char* out = output;
    std::size_t outLeft = sizeof output;
    if (iconv(descriptor_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno == EILSEQ) return std::vector<std::uint32_t>{};
      return std::nullopt;
    }
    // A converter that holds a character back to see what follows gives it out here.
    if (iconv(descriptor_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    std::size_t written = sizeof output - outLeft;
    std::vector<std::uint32_t> codePoints;
    for (std::size_t at = 0; at + 4 <= written; at += 4) {
      auto unit = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(output[at + i])); };
      codePoints.push_back(unit(0) | unit(1) << 8 | unit(2) << 16 | unit(3) << 24);
    }
    return codePoints;
  }

private:
  iconv_t descriptor_;
};

bool isXMLWhiteSpaceOrVisibleAscii(int byte) { return byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte < 0x7F); }

// The table of the encoding the converter reads; none unless every byte is one character or none,
// and the bytes of XML's markup are ASCII.
std::optional<XMLEncodings::ByteTable> tableOf(Converter& converter) {
  XMLEncodings::ByteTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    std::optional<std::vector<std::uint32_t>> codePoints = converter.convert(static_cast<unsigned char>(byte));
    if (!codePoints || codePoints->size() > 1) return std::nullopt;
    bool character = codePoints->size() == 1 && (*codePoints)[0] <= 0xFFFF;
    table[static_cast<std::size_t>(byte)] = character ? static_cast<int>((*codePoints)[0]) : -1;
    if (isXMLWhiteSpaceOrVisibleAscii(byte) && table[static_cast<std::size_t>(byte)] != byte) return std::nullopt;
  }
  return table;
}

std::optional<XMLEncodings::ByteTable> buildTable(std::string_view name) {
  if (name.empty() || name.size() > longestName || name.find_first_not_of(nameCharacters) != std::string_view::npos)
    return std::nullopt;
  for (const std::string& candidate : converterNames(name)) {
    Converter converter(candidate);
    if (converter.isOpen()) return tableOf(converter);
  }
  return std::nullopt;
}

}  // namespace

bool XMLEncodings::isReadable(std::string_view name) { return expatReadsItself(name) || singleByteTable(name); }

std::optional<XMLEncodings::ByteTable> XMLEncodings::singleByteTable(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, std::optional<ByteTable>> tables;
  std::string key = upperCase(name);
  {
    std::lock_guard lock(mutex);
    if (auto kept = tables.find(key); kept != tables.end()) return kept->second;
  }
  std::optional<ByteTable> table = buildTable(name);
  std::lock_guard lock(mutex);
  if (tables.size() < keptTables) tables.emplace(std::move(key), table);
  return table;
}

std::optional<std::string> XMLEncodings::declaredEncoding(std::string_view documentStart) {
  if (documentStart.starts_with(byteOrderMark)) documentStart.remove_prefix(byteOrderMark.size());
  if (!documentStart.starts_with("<?xml")) return std::nullopt;
  std::string_view declaration = documentStart.substr(0, documentStart.find("?>"));
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  at = declaration.find_first_not_of(" \t\r\n", at + std::string_view("encoding").size());
  if (at == std::string_view::npos || declaration[at] != '=') return std::nullopt;
  at = declaration.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) return std::nullopt;
  std::size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(declaration.substr(at + 1, end - at - 1));
}

std::optional<std::string> XMLEncodings::encodingForExtracts(std::string_view documentStart) {
  std::optional<std::string> encoding = declaredEncoding(documentStart);
  if (encoding && findIgnoringAsciiCase(*encoding, "UTF") == 0) return std::nullopt;
  return encoding;
}

}  // namespace tessivane
