// QuantityOrder - the order of rows by a quantity column. A quantity column sorts descending at the
// first click, so the largest quantities come first and rows without a quantity last: compared
// ascending, a missing quantity (or one that is no number) goes before any value, two missing ones
// are equal. A strict weak ordering over any values, NaN included.
#pragma once

#include <optional>

namespace tessivane {

// Less than, equal to or greater than 0 as a goes before, with or after b in ascending order.
int compareQuantities(std::optional<double> a, std::optional<double> b);

// A quantity in a protein group column: rows whose reference peptide does not belong to the group
// go before (so, descending, after) every row that has one, with or without a quantity.
struct ReferencedQuantity {
  bool hasReference = false;
  std::optional<double> value{};
};
int compareReferencedQuantities(const ReferencedQuantity& a, const ReferencedQuantity& b);

}  // namespace tessivane
