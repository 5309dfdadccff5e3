// NumericVector - a zero-filled vector of doubles addressed v[low] ... v[high].
#include "numerics/NumericVector.h"

#include <new>
#include <stdexcept>

#include "numerics/NumericalError.h"

namespace tessivane {

// Reserves a slot for each index from 0 to high, so an index addresses storage directly without
// subtracting low. Bad bounds and failed allocations give the same error.
Expected<NumericVector> NumericVector::allocate(std::int64_t low, std::int64_t high) {
  if (low < 0 || high < low - 1) return unexpected(numericalRoutineError("allocation failure in vector()"));
  NumericVector vector;
  try {
    // Bounds 1..3 take 4 slots, with slot 0 unused; the empty range 1..0 still holds one.
    vector.values_.assign(static_cast<std::size_t>(high) + 1, 0.0);
  } catch (const std::bad_alloc&) {
    return unexpected(numericalRoutineError("allocation failure in vector()"));
  } catch (const std::length_error&) {
    return unexpected(numericalRoutineError("allocation failure in vector()"));
  }
  vector.low_ = low;
  vector.high_ = high;
  return vector;
}

}  // namespace tessivane
