// QuantityColumnIdentifier - reading and making the identifiers of chromatogram columns.
#include "tessivane/displays/common/rules/QuantityColumnIdentifier.h"

#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"

namespace tessivane {
namespace {

// Removes suffix from the end of text when it is there.
bool removeSuffix(std::string_view& text, std::string_view suffix) {
  // On false the text is left untouched, so the caller can try another suffix on the same view.
  if (!text.ends_with(suffix)) return false;
  text.remove_suffix(suffix.size());
  return true;
}

}  // namespace

std::optional<QuantityColumnIdentifier> parseQuantityColumnIdentifier(std::string_view identifier) {
  // Without a separator find gives npos, and substr then takes the whole identifier as the first
  // part.
  std::string_view first = identifier.substr(0, identifier.find(uriSeparatorString));
  ChromatogramColumnKind kind = ChromatogramColumnKind::quantity;
  if (removeSuffix(first, retentionTimeColumnSuffix)) kind = ChromatogramColumnKind::retentionTime;
  else if (removeSuffix(first, detectionColumnSuffix)) kind = ChromatogramColumnKind::detection;
  // The suffix has to be gone by now, because what is left is both tested as a URI and stored as
  // the chromatogram's URI.
  if (!objectURIOfColumnIdentifier(first)) return std::nullopt;
  QuantityColumnIdentifier parsed{.chromatogramURI = std::string(first), .kind = kind};
  const std::size_t separator = identifier.find(uriSeparatorString);
  if (separator != std::string_view::npos) {
    // The second part ends at the next separator; what follows it is ignored.
    const std::string_view rest = identifier.substr(separator + uriSeparatorString.size());
    // A second part that is no URI does not make the identifier invalid: the result is still
    // returned, with referenceURI empty.
    if (std::optional<std::string_view> reference = objectURIOfColumnIdentifier(rest))
      parsed.referenceURI = std::string(*reference);
  }
  return parsed;
}

// Neither URI is checked here, and no kind suffix is added, so a valid chromatogram URI reads back
// as a column of kind quantity.
std::string quantityColumnIdentifier(std::string_view chromatogramURI, std::optional<std::string_view> referenceURI) {
  std::string identifier(chromatogramURI);
  if (referenceURI) {
    identifier += uriSeparatorString;
    identifier += *referenceURI;
  }
  return identifier;
}

bool isColumnOfChromatogram(std::string_view identifier, std::string_view chromatogramURI) {
  std::optional<QuantityColumnIdentifier> parsed = parseQuantityColumnIdentifier(identifier);
  // The whole parsed URI is compared rather than a prefix, so a chromatogram ending in "p1" does
  // not claim the columns of one ending in "p12".
  return parsed && parsed->chromatogramURI == chromatogramURI;
}

}  // namespace tessivane
