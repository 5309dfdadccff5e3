// XMLDocumentEnd - the root's end tag at the end of a file.
#include "platform/xml/XMLDocumentEnd.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>

namespace tessivane {
namespace {

bool isXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The slash counts so that "<a/>" yields the name "a".
bool endsName(char c) { return isXMLSpace(c) || c == '>' || c == '/'; }

std::size_t skipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && isXMLSpace(text[at])) ++at;
  return at;
}

// Past the markup that may come before the root: none when it is not closed within text.
std::optional<std::size_t> skipMarkup(std::string_view text, std::size_t at) {
  auto pastTerminator = [&](std::string_view terminator) -> std::optional<std::size_t> {
    const std::size_t end = text.find(terminator, at);
    if (end == std::string_view::npos) return std::nullopt;
    return end + terminator.size();
  };
  if (text.substr(at).starts_with("<?")) return pastTerminator("?>");
  if (text.substr(at).starts_with("<!--")) return pastTerminator("-->");
  // A document type, with or without an internal subset in brackets.
  const std::size_t bracket = text.find('[', at);
  const std::size_t close = text.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  // A bracket beyond the first ">" belongs to later content: in "<!DOCTYPE a><a>[" the bracket is
  // at 15 and the ">" at 11, so the result is 12.
  if (bracket == std::string_view::npos || bracket > close) return close + 1;
  // Declarations inside the brackets have their own ">", so the closing one is looked for only
  // after the "]".
  const std::size_t subsetEnd = text.find("]", bracket);
  if (subsetEnd == std::string_view::npos) return std::nullopt;
  const std::size_t end = text.find('>', subsetEnd);
  if (end == std::string_view::npos) return std::nullopt;
  return end + 1;
}

std::string readAt(std::ifstream& stream, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  stream.seekg(static_cast<std::streamoff>(offset));
  stream.read(bytes.data(), static_cast<std::streamsize>(length));
  // Shrinks to the bytes really read; a failed seek or read gives an empty string.
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
  return bytes;
}

}  // namespace

// Steps over a byte order mark, blanks and any "<?" or "<!" markup, then takes the name after the
// first other "<". Anything else in the way gives nullopt, which checkFile takes as nothing to
// check.
std::optional<std::string> XMLDocumentEnd::rootElementName(std::string_view head) {
  std::size_t at = head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (true) {
    at = skipSpace(head, at);
    if (at + 1 >= head.size() || head[at] != '<') return std::nullopt;
    if (head[at + 1] != '?' && head[at + 1] != '!') break;
    std::optional<std::size_t> next = skipMarkup(head, at);
    if (!next) return std::nullopt;
    at = *next;
  }
  std::size_t end = at + 1;
  while (end < head.size() && !endsName(head[end])) ++end;
  // A name that runs to the end of head may be cut off there, so it is not returned.
  if (end == at + 1 || end == head.size()) return std::nullopt;
  return std::string(head.substr(at + 1, end - at - 1));
}

// Works backwards from the end: for "</svg >" and a line feed with root "svg", it drops the line
// feed, the ">" and the blank, then compares the last five bytes with "</svg".
bool XMLDocumentEnd::endsWithEndTag(std::string_view tail, std::string_view root) {
  std::size_t end = tail.size();
  while (end > 0 && isXMLSpace(tail[end - 1])) --end;
  if (end == 0 || tail[end - 1] != '>') return false;
  --end;
  while (end > 0 && isXMLSpace(tail[end - 1])) --end;
  const std::string open = fmt::format("</{}", root);
  // The length test keeps the unsigned subtraction from wrapping. Including "</" in the comparison
  // keeps "</mysvg>" from passing for "svg".
  return end >= open.size() && tail.substr(end - open.size(), open.size()) == open;
}

Expected<void> XMLDocumentEnd::checkFile(const std::filesystem::path& path,
                                         std::initializer_list<std::string_view> alsoAccepted) {
  std::ifstream stream(path, std::ios::binary);
  std::error_code sizeError;
  // The error_code overload reports failure through sizeError instead of throwing, so it can be
  // returned as an Error.
  const std::uint64_t size = std::filesystem::file_size(path, sizeError);
  if (!stream || sizeError) return unexpected(Error::io(fmt::format("{}: cannot be read", path.string())));
  const std::string head = readAt(stream, 0, static_cast<std::size_t>(std::min<std::uint64_t>(size, headBytes)));
  // A file that opens no element has no end to check; what it is, its readers decide.
  const std::optional<std::string> root = rootElementName(head);
  if (!root) return {};
  // Only the last tailBytes are read from a large file; a smaller one is read from 0, as the
  // unsigned difference would wrap.
  const std::uint64_t tailStart = size > tailBytes ? size - tailBytes : 0;
  const std::string tail = readAt(stream, tailStart, static_cast<std::size_t>(size - tailStart));
  if (endsWithEndTag(tail, *root)) return {};
  // The other accepted names are tried only when the root's own end tag is absent.
  for (std::string_view accepted : alsoAccepted)
    if (endsWithEndTag(tail, accepted)) return {};
  return unexpected(Error::malformedInput(
      fmt::format("{}: the file ends at byte {} without the end tag </{}> of its document: it is cut short",
                  path.string(), size, *root)));
}

}  // namespace tessivane
