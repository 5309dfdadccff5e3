// XMLExportFileName - the files of the batch ruvXML export.
#include "exchange/XMLExportFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

#include "exchange/RuvXMLDocumentWriter.h"

namespace tessivane {
namespace {

// File systems take 255 bytes; the rest is room for "_123456" and ".ruvXML".
constexpr std::size_t ruvXMLExportBaseNameBytes = 200;
// Names tried before the folder counts as full.
constexpr int ruvXMLExportNameAttempts = 100'000;

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so masking with 0xC0 leaves
// 0x80 for these and for no ASCII or leading byte.
bool isUtf8ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string ruvXMLExportBaseName(std::string_view kind, std::string_view name) {
  std::string base;
  base.reserve(kind.size() + 1 + name.size());
  base.append(kind).append("-").append(name);
  for (char& c : base) {
    const auto byte = static_cast<unsigned char>(c);
    // Only single ASCII bytes are replaced, so multi-byte UTF-8 characters pass through whole and
    // the length stays the same.
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) c = '-';
  }
  // base holds at least the "-" between kind and name, so front() is valid even when both are
  // empty.
  if (base.front() == '.') base.front() = '-';
  if (base.size() > ruvXMLExportBaseNameBytes) {
    // Stepping back from byte 200 finds the start of the character lying there: if it began at
    // byte 199, cut becomes 199 and the whole character goes.
    std::size_t cut = ruvXMLExportBaseNameBytes;
    while (cut > 0 && isUtf8ContinuationByte(base[cut])) --cut;
    base.resize(cut);
  }
  return base;
}

Expected<std::filesystem::path> reserveRuvXMLExportFile(const std::filesystem::path& folder, std::string_view baseName) {
  const std::string extension = "." + std::string(ruvXMLFileExtension);
  // Attempt -1 stands for the plain name; attempts 0 to 99,999 add "_0" to "_99999".
  for (int attempt = -1; attempt < ruvXMLExportNameAttempts; ++attempt) {
    const std::string fileName = attempt < 0 ? std::string(baseName) + extension
                                             : fmt::format("{}_{}{}", baseName, attempt, extension);
    std::filesystem::path candidate = folder / fileName;
    // O_EXCL makes the test for a free name and the creation one step, so two exports running at
    // once cannot both get the same name.
    const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor >= 0) {
      ::close(descriptor);
      return candidate;
    }
    // Only a taken name leads to another try; with any other cause, such as a missing folder, the
    // next name would fail too.
    if (errno == EEXIST) continue;
    return unexpected(Error::io(fmt::format("\"{}\" cannot be created: {}", candidate.string(), std::strerror(errno))));
  }
  return unexpected(Error::limitExceeded(
      fmt::format("the folder \"{}\" holds too many files named \"{}\"", folder.string(), std::string(baseName))));
}

}  // namespace tessivane
