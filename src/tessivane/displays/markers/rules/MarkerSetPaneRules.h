// MarkerSetPaneRules - the marker set and molecular reference panes without the GUI: the per-run
// columns of the set table (identifiers, what a column shows, headers, the colour of a detection
// disc), the panes' titles and the order of the residue pop-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

namespace MarkerSetPaneRules {

// ---- the per-run columns of the marker set table

// The run's quantity column has the run's URI string as identifier, its detection column that
// string and "-Detection".
std::string quantityColumnIdentifier(std::string_view chromatogramURI);
std::string detectionColumnIdentifier(std::string_view chromatogramURI);

// What a column of the set table shows: nothing for a fixed column (no URI with a scheme), else the
// run's quantity, its detection disc, or "-" for an identifier that only contains the suffix.
enum class CellKind { quantity, detection, dash };
struct SetTableColumn {
  std::string chromatogramURI;
  CellKind kind = CellKind::quantity;
  friend bool operator==(const SetTableColumn&, const SetTableColumn&) = default;
};
std::optional<SetTableColumn> parseSetTableColumn(std::string_view identifier);

// Headers for a run named runName (none: no name): the name, "Quantity" without one; "Detection
// (name)" for a name that is not empty, else "Detection".
std::string quantityColumnTitle(const std::optional<std::string>& runName);
std::string detectionColumnTitle(const std::optional<std::string>& runName);

// The disc of a set's detection type in a run: 2 orange, 0 green, anything else red.
enum class DetectionColour { orange, green, red };
DetectionColour detectionColour(std::int64_t detectionType);

// ---- titles

// "Molecular Marker Group: <name> (<n> marker sets with <m> markers and <f> fragments) ".
std::string markerSetPaneTitle(std::string_view kindOfObject, std::string_view groupName, std::int64_t markerSets,
                               std::int64_t markers, std::int64_t fragments);
// "Molecular References (<n>)"; without a kind only " (<n>)".
std::string referencePaneTitle(std::string_view kindOfObject, std::int64_t references);

// ---- the residue pop-up of the reference table

inline constexpr std::string_view terminusCode = "Terminus";
struct ResidueChoice {
  std::string code;
  double monoisotopicMass = 0.0;
};
// The codes in pop-up order: the library's residues by increasing monoisotopic mass (equal masses
// keep the library's order), then "Terminus".
std::vector<std::string> residuePopUpCodes(const std::vector<ResidueChoice>& library);
// The library indexes in that order (the item after the last one is "Terminus").
std::vector<std::size_t> residuePopUpOrder(const std::vector<ResidueChoice>& library);

}  // namespace MarkerSetPaneRules
}  // namespace tessivane
