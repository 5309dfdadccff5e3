// SequenceEditRowStep - the row selected once a sequence edit ends: the next row, or the first when
// the edited row was the last (or no row was selected). Nothing for a table without rows.
#pragma once

#include <cstddef>
#include <optional>

namespace tessivane {

std::optional<std::size_t> rowAfterSequenceEdit(std::optional<std::size_t> selectedRow, std::size_t rowCount);

}  // namespace tessivane
