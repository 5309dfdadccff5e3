/*
 * Builds and takes apart the identifiers of chromatogram columns, and gives their titles and the
 * place of a reference column. The identifier alone carries the link: what
 * referenceColumnIdentifier joins, target splits again at the separator. Both target and
 * isChromatogramColumn leave it to objectURIOfColumnIdentifier whether a column stands for a
 * chromatogram.
 */
#include "tessivane/windows/panels/rules/IsotopeColumns.h"

#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"

namespace tessivane {

std::string IsotopeColumns::referenceColumnIdentifier(std::string_view chromatogramURI,
                                                      std::string_view referenceGroupURI) {
  std::string identifier(chromatogramURI);
  identifier += uriSeparatorString;
  identifier += referenceGroupURI;
  return identifier;
}

bool IsotopeColumns::isChromatogramColumn(std::string_view identifier) {
  return objectURIOfColumnIdentifier(identifier).has_value();
}

std::optional<IsotopeColumnTarget> IsotopeColumns::target(std::string_view identifier) {
  const std::optional<std::string_view> chromatogramURI = objectURIOfColumnIdentifier(identifier);
  if (!chromatogramURI) return std::nullopt;
  IsotopeColumnTarget result{std::string(*chromatogramURI), std::nullopt};
  const std::size_t separator = identifier.find(uriSeparatorString);
  // No separator, or nothing behind it, leaves the group unset, and the column then names the
  // chromatogram alone.
  if (separator != std::string_view::npos) {
    std::string_view rest = identifier.substr(separator + uriSeparatorString.size());
    // Only the part up to a further separator names the group.
    rest = rest.substr(0, rest.find(uriSeparatorString));
    if (!rest.empty()) result.referenceGroupURI = std::string(rest);
  }
  return result;
}

bool IsotopeColumns::belongsToChromatogram(std::string_view identifier, std::string_view chromatogramURI) {
  // An empty URI is a prefix of every identifier and would match the fixed columns too.
  return !chromatogramURI.empty() && identifier.starts_with(chromatogramURI);
}

std::string IsotopeColumns::chromatogramTitle(std::string_view chromatogramName) {
  return std::string(chromatogramName.empty() ? defaultTitle : chromatogramName);
}

std::string IsotopeColumns::referenceTitle(std::string_view chromatogramName, std::string_view referenceGroupName) {
  std::string title = chromatogramTitle(chromatogramName);
  title += " (";
  title += referenceGroupName.empty() ? std::string_view("Reference") : referenceGroupName;
  title += ")";
  return title;
}

std::size_t IsotopeColumns::referenceColumnIndex(std::optional<std::size_t> chromatogramColumnIndex,
                                                 std::size_t columnCount) {
  // The count includes the reference column, so columnCount - 1 is the last valid index. With 5
  // columns, a chromatogram at 2 gives 3, and one at 4 or missing gives 4.
  if (!chromatogramColumnIndex || *chromatogramColumnIndex + 1 >= columnCount) {
    return columnCount == 0 ? 0 : columnCount - 1;
  }
  return *chromatogramColumnIndex + 1;
}

}  // namespace tessivane
