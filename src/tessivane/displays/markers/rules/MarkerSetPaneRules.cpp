/*
 * Builds and reads back the identifiers of the set table's per-run columns, and supplies their
 * headers, disc colours, the pane titles and the order of the residue pop-up. The identifier is
 * the only link between a column and its run: parseSetTableColumn undoes what the two identifier
 * functions build, so all three must agree on the suffix. residuePopUpCodes takes its order from
 * residuePopUpOrder, which keeps item positions and library indexes in step.
 */
#include "tessivane/displays/markers/rules/MarkerSetPaneRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "tessivane/displays/tables/rules/ObjectTableColumnOrder.h"

namespace tessivane::MarkerSetPaneRules {
namespace {

constexpr std::string_view detectionSuffix = "-Detection";

}  // namespace

std::string quantityColumnIdentifier(std::string_view chromatogramURI) { return std::string(chromatogramURI); }

std::string detectionColumnIdentifier(std::string_view chromatogramURI) {
  return std::string(chromatogramURI) + std::string(detectionSuffix);
}

std::optional<SetTableColumn> parseSetTableColumn(std::string_view identifier) {
  std::string_view base = identifier;
  // The last suffix is cut off, so a URI that itself contains "-Detection" keeps its own when
  // another is appended.
  if (const std::size_t last = identifier.rfind(detectionSuffix); last != std::string_view::npos)
    base = identifier.substr(0, last);
  if (!objectURIOfColumnIdentifier(base)) return std::nullopt;
  SetTableColumn column{.chromatogramURI = std::string(base)};
  if (identifier == detectionColumnIdentifier(base)) column.kind = CellKind::detection;
  else if (identifier != base) column.kind = CellKind::dash;
  return column;
}

// Only an absent name gives "Quantity"; an empty name is returned as an empty header, unlike in
// detectionColumnTitle.
std::string quantityColumnTitle(const std::optional<std::string>& runName) { return runName.value_or("Quantity"); }

std::string detectionColumnTitle(const std::optional<std::string>& runName) {
  if (!runName || runName->empty()) return "Detection";
  return fmt::format("Detection ({})", *runName);
}

DetectionColour detectionColour(std::int64_t detectionType) {
  if (detectionType == 2) return DetectionColour::orange;
  if (detectionType == 0) return DetectionColour::green;
  return DetectionColour::red;
}

std::string markerSetPaneTitle(std::string_view kindOfObject, std::string_view groupName, std::int64_t markerSets,
                               std::int64_t markers, std::int64_t fragments) {
  return fmt::format("{}: {} ({} marker sets with {} markers and {} fragments) ", kindOfObject, groupName, markerSets,
                     markers, fragments);
}

std::string referencePaneTitle(std::string_view kindOfObject, std::int64_t references) {
  return fmt::format("{} ({})", kindOfObject, references);
}

std::vector<std::size_t> residuePopUpOrder(const std::vector<ResidueChoice>& library) {
  std::vector<std::size_t> order(library.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A mass that is no number goes last, so that the order stays a strict weak one.
  const auto mass = [&](std::size_t index) {
    const double value = library[index].monoisotopicMass;
    return std::isnan(value) ? std::numeric_limits<double>::infinity() : value;
  };
  // Sorts indexes and leaves the library untouched: masses 113, 57, 113 give the order 1, 0, 2,
  // with the equal masses in library order.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return mass(a) < mass(b); });
  return order;
}

std::vector<std::string> residuePopUpCodes(const std::vector<ResidueChoice>& library) {
  std::vector<std::string> codes;
  codes.reserve(library.size() + 1);
  for (std::size_t index : residuePopUpOrder(library)) codes.push_back(library[index].code);
  // The terminus comes after the sorted residues, so its item index equals library.size() and is
  // no valid library index.
  codes.emplace_back(terminusCode);
  return codes;
}

}  // namespace tessivane::MarkerSetPaneRules
