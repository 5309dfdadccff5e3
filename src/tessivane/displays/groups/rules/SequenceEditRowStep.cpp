// SequenceEditRowStep - the row after a sequence edit.
#include "tessivane/displays/groups/rules/SequenceEditRowStep.h"

namespace tessivane {

std::optional<std::size_t> rowAfterSequenceEdit(std::optional<std::size_t> selectedRow, std::size_t rowCount) {
  if (rowCount == 0) return std::nullopt;
  if (selectedRow && *selectedRow + 1 < rowCount) return *selectedRow + 1;
  return 0;
}

}  // namespace tessivane
