// QuantityColumnTitle - headers of quantity columns.
#include "tessivane/displays/common/rules/QuantityColumnTitle.h"

namespace tessivane {

std::string quantityColumnTitle(const std::optional<std::string>& chromatogramName, QuantityReferenceKind reference,
                                const std::optional<std::string>& referenceName) {
  std::string title = chromatogramName && !chromatogramName->empty() ? *chromatogramName
                                                                     : std::string(unnamedQuantityColumnTitle);
  // An empty reference name counts as missing, so a title never ends in empty parentheses.
  const bool named = referenceName && !referenceName->empty();
  switch (reference) {
    case QuantityReferenceKind::none:
      break;
    case QuantityReferenceKind::molecularReferenceGroup:
      if (named) title += " (" + *referenceName + ")";
      break;
    case QuantityReferenceKind::proteinGroup:
      // The fallback name keeps this column's header apart from the plain one: "Run 1" becomes
      // "Run 1 (ProteinGroup)", whereas an unnamed molecular reference group leaves just "Run 1".
      title += " (" + (named ? *referenceName : std::string(unnamedProteinGroupTitle)) + ")";
      break;
  }
  return title;
}

}  // namespace tessivane
