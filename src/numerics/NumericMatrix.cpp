// NumericMatrix - a zero-filled matrix of doubles with contiguous rows.
#include "numerics/NumericMatrix.h"

#include <new>
#include <stdexcept>

#include "numerics/NumericalError.h"

namespace tessivane {

// Builds a matrix whose rows lie end to end in one block, so row() finds a row by arithmetic
// alone. Bounds are checked before anything is reserved, and every failure comes back as an error
// value, not an exception.
Expected<NumericMatrix> NumericMatrix::allocate(std::int64_t rowLow, std::int64_t rowHigh, std::int64_t columnLow,
                                                std::int64_t columnHigh) {
  if (rowLow < 0 || rowHigh < rowLow - 1) return unexpected(numericalRoutineError("allocation failure 1 in matrix()"));
  if (columnLow < 0 || columnHigh < columnLow - 1)
    return unexpected(numericalRoutineError("allocation failure 2 in matrix()"));
  NumericMatrix matrix;
  matrix.rowLow_ = rowLow;
  matrix.rowHigh_ = rowHigh;
  matrix.columnLow_ = columnLow;
  matrix.columnHigh_ = columnHigh;
  try {
    const auto rows = static_cast<std::size_t>(matrix.rowCount());
    const auto columns = static_cast<std::size_t>(matrix.columnCount());
    // Dividing the limit by columns tests the product without forming it, since rows * columns
    // could wrap round.
    if (columns != 0 && rows > (static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(double)) / columns)
      throw std::length_error("matrix too large");
    // The extra columnLow slots let row(r)[c] use c unshifted: rows 1..2 with columns 1..3 take 7
    // values, and element (2, 3) is at 3 + 3 = 6.
    matrix.values_.assign(rows * columns + static_cast<std::size_t>(columnLow), 0.0);
  } catch (const std::bad_alloc&) {
    return unexpected(numericalRoutineError("allocation failure 2 in matrix()"));
  } catch (const std::length_error&) {
    return unexpected(numericalRoutineError("allocation failure 2 in matrix()"));
  }
  return matrix;
}

}  // namespace tessivane
