// PeptideRowSort - the order of a peptide table by one column.
#include "tessivane/displays/search/PeptideRowSort.h"

#include <memory>

namespace tessivane {

ArrangedObjects<ManagedObjectHandle>::SortDescriptor peptideRowSort(const std::string& key, bool ascending,
                                                                    bool quantityKey, PeptideSortValues values) {
  // The values move into one shared map that each copy of the comparison refers to, so copying the
  // descriptor does not copy the values.
  auto shared = std::make_shared<const PeptideSortValues>(std::move(values));
  const auto valueOf = [shared](const ManagedObjectHandle& handle) -> const PeptideSortValue* {
    if (!handle.objectID()) return nullptr;
    auto found = shared->find(*handle.objectID());
    return found != shared->end() ? &found->second : nullptr;
  };
  const auto compare = [valueOf, quantityKey](const ManagedObjectHandle& a, const ManagedObjectHandle& b) {
    const PeptideSortValue* left = valueOf(a);
    const PeptideSortValue* right = valueOf(b);
    // With only the left value missing this gives 0 - 1 = -1, so the left row goes first; with
    // both missing it gives 0 and the rows tie.
    if (left == nullptr || right == nullptr) return static_cast<int>(left != nullptr) - static_cast<int>(right != nullptr);
    if (quantityKey) return compareReferencedQuantities(left->quantity, right->quantity);
    if (left->number || right->number) return compareQuantities(left->number, right->number);
    // Texts compare by character code, not by the user's language: "Zeta" comes before "alpha".
    return left->text.compare(right->text) < 0 ? -1 : left->text == right->text ? 0 : 1;
  };
  return {.key = key, .ascending = ascending, .compare = compare};
}

}  // namespace tessivane
