// QuantityColumnTitle - the header of a chromatogram's quantity column: the chromatogram's name
// ("Quantity" without one), and for a column relative to a reference the reference's name in
// parentheses: "Run 1 (Light)". A molecular reference group without a name adds nothing; a protein
// group without a name is named "ProteinGroup". The header is also the column's header tool tip.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessivane {

enum class QuantityReferenceKind { none, molecularReferenceGroup, proteinGroup };

inline constexpr std::string_view unnamedQuantityColumnTitle = "Quantity";
inline constexpr std::string_view unnamedProteinGroupTitle = "ProteinGroup";

std::string quantityColumnTitle(const std::optional<std::string>& chromatogramName, QuantityReferenceKind reference,
                                const std::optional<std::string>& referenceName = std::nullopt);

}  // namespace tessivane
