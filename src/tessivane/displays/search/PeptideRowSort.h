// PeptideRowSort - the order of a peptide table by one column: each row's value is read once when
// the sort is made, and the comparisons look it up. A row without a value goes first; a quantity
// column compares quantities with their reference (see QuantityOrder), another column numbers when
// either row has one, else texts.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/displays/common/rules/QuantityOrder.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

namespace tessivane {

struct PeptideSortValue {
  std::optional<double> number{};
  std::string text{};
  ReferencedQuantity quantity{};
};
using PeptideSortValues = std::unordered_map<ManagedObjectID, PeptideSortValue>;

ArrangedObjects<ManagedObjectHandle>::SortDescriptor peptideRowSort(const std::string& key, bool ascending,
                                                                    bool quantityKey, PeptideSortValues values);

}  // namespace tessivane
