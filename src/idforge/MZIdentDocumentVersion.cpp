// MZIdentDocumentVersion - whether an mzIdentML document is of a version the import reads.
#include "idforge/MZIdentDocumentVersion.h"

#include <fmt/format.h>

#include <charconv>

#include "platform/core/PeerText.h"

namespace tessivane {
namespace {

// Judges from the root element of a document whether the import takes it, giving nothing for yes
// and a sentence for no. refusalOfStartTag cuts the raw tag into name and attributes by plain text
// search and hands them to refusal, which also serves callers that already have the parts. No
// state is kept, and the views passed along point into the caller's text.
constexpr std::string_view whiteSpace = " \t\r\n";
constexpr std::string_view readVersions = "only versions 1.1 and 1.2 are read";

struct MajorMinor {
  int major = 0;
  int minor = 0;
};

// Text after the minor number is ignored: "1.1.0" gives 1 and 1, while "1" and "1." give nothing.
std::optional<MajorMinor> majorMinor(std::string_view version) {
  MajorMinor parsed;
  const char* end = version.data() + version.size();
  auto [afterMajor, majorError] = std::from_chars(version.data(), end, parsed.major);
  if (majorError != std::errc() || afterMajor == end || *afterMajor != '.') return std::nullopt;
  auto [afterMinor, minorError] = std::from_chars(afterMajor + 1, end, parsed.minor);
  if (minorError != std::errc()) return std::nullopt;
  return parsed;
}

// The value of an attribute of a start tag as written; none when the tag does not hold it whole.
std::optional<std::string_view> attributeOfStartTag(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // The name counts only after white space, so a match at the end of a longer name is passed
    // over.
    if (at == 0 || whiteSpace.find(tag[at - 1]) == std::string_view::npos) continue;
    std::size_t equals = tag.find_first_not_of(whiteSpace, at + name.size());
    // A search for "xmlns" that meets xmlns:xsi="..." stops at the colon here and goes on to the
    // next match.
    if (equals == std::string_view::npos || tag[equals] != '=') continue;
    std::size_t quote = tag.find_first_not_of(whiteSpace, equals + 1);
    if (quote == std::string_view::npos || (tag[quote] != '"' && tag[quote] != '\'')) return std::nullopt;
    std::size_t end = tag.find(tag[quote], quote + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return tag.substr(quote + 1, end - quote - 1);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> MZIdentDocumentVersion::refusal(std::string_view rootName,
                                                           std::optional<std::string_view> version,
                                                           std::optional<std::string_view> defaultNamespace) {
  if (rootName != rootElementName)
    return fmt::format("Its root element {} is not that of mzIdentML 1.1 or 1.2 ({}): it is probably the draft 1.0, "
                       "and {}.",
                       quotedPeerText(rootName), quotedPeerText(rootElementName), readVersions);
  std::optional<std::string_view> stated = version;
  // A version attribute that is present wins over the namespace even when empty, and an empty one
  // is refused below because it does not parse.
  if (!stated && defaultNamespace) {
    std::size_t slash = defaultNamespace->rfind('/');
    if (slash != std::string_view::npos) stated = defaultNamespace->substr(slash + 1);
  }
  if (!stated) return std::nullopt;
  std::optional<MajorMinor> parsed = majorMinor(*stated);
  // 1.1 and 1.2 pass; 1.0, 2.0 and text that does not parse are refused.
  if (parsed && parsed->major == 1 && parsed->minor >= 1) return std::nullopt;
  return fmt::format("It is an mzIdentML document of version {}, and {}.", quotedPeerText(*stated), readVersions);
}

std::optional<std::string> MZIdentDocumentVersion::refusalOfStartTag(std::string_view startTag) {
  if (startTag.starts_with('<')) startTag.remove_prefix(1);
  std::size_t nameEnd = startTag.find_first_of(" \t\r\n/>");
  std::string_view name = startTag.substr(0, nameEnd);
  // substr throws for a start beyond the end, so a tag cut right after its name gets empty
  // attributes instead.
  std::string_view attributes = nameEnd == std::string_view::npos ? std::string_view() : startTag.substr(nameEnd);
  attributes = attributes.substr(0, attributes.find('>'));
  return refusal(name, attributeOfStartTag(attributes, "version"), attributeOfStartTag(attributes, "xmlns"));
}

}  // namespace tessivane
