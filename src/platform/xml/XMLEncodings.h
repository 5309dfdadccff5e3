// XMLEncodings - the character encodings that XMLParser reads, and the encoding a document declares.
//
// Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself. Every other single-byte encoding that
// the system's converter (iconv) knows is read through a table of its 256 bytes, so that documents
// written by Java and .NET programs in Windows code pages ("Cp1252", "windows-1250", "x-MacRoman",
// "ibm850"...) are read like any other. Encodings of several bytes per character, and those whose
// bytes below 128 are not ASCII (EBCDIC), are not read.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

class XMLEncodings {
public:
  // The Unicode code point of each byte; -1 for a byte that stands for no character.
  using ByteTable = std::array<int, 256>;

  // Whether a document declared in this encoding can be read (names compare without regard to case).
  static bool isReadable(std::string_view name);
  // The table of a single-byte encoding; none when the encoding is unknown or not of that kind.
  static std::optional<ByteTable> singleByteTable(std::string_view name);
  // The encoding named by the XML declaration at the start of a document (after a UTF-8 byte order
  // mark); none without a declaration or an encoding in it.
  static std::optional<std::string> declaredEncoding(std::string_view documentStart);
  // The encoding to read extracts of the document in (pieces read without its declaration, which
  // are taken for UTF-8 otherwise): the single-byte encoding it declares; none when it declares
  // none or a Unicode encoding.
  static std::optional<std::string> encodingForExtracts(std::string_view documentStart);
};

}  // namespace tessivane
