// Tests of the 1-based vectors and matrices and of the collection's errors.
#include <gtest/gtest.h>

#include "numerics/NumericMatrix.h"
#include "numerics/NumericTestSupport.h"
#include "numerics/NumericVector.h"
#include "numerics/NumericalError.h"

namespace tessivane {
namespace {

// Allocates vectors and matrices by inclusive low and high index and checks that they come back
// zero-filled and addressable with those same indices. Bad bounds have to come back as an error
// value whose text tells a vector from a matrix and rows from columns. The last test pins the
// domain, code and framing that isRoutineError compares in the allocation cases.
TEST(NumericVector, IsZeroFilledOverItsIndexRange) {
  auto vector = NumericVector::allocate(1, 5);
  ASSERT_TRUE(vector.has_value());
  for (std::int64_t i = 1; i <= 5; ++i) EXPECT_EQ((*vector)[i], 0.0) << i;
  vector->indexedData()[5] = 3.0;
  EXPECT_EQ((*vector)[5], 3.0);
}

TEST(NumericMatrix, IsZeroFilledWithContiguousRows) {
  auto matrix = NumericMatrix::allocate(1, 3, 1, 4);
  ASSERT_TRUE(matrix.has_value());
  for (std::int64_t r = 1; r <= 3; ++r)
    for (std::int64_t c = 1; c <= 4; ++c) EXPECT_EQ((*matrix)(r, c), 0.0);
  // Row pointers 4 doubles apart, the column count, mean there is no padding between rows.
  EXPECT_EQ(matrix->row(2) - matrix->row(1), 4);
  EXPECT_EQ(&matrix->row(1)[4] + 1, &matrix->row(2)[1]);
}

TEST(NumericAllocation, BadBoundsAnswerTheAllocationFailures) {
  struct Case {
    const char* what;
    Expected<void> result;
    const char* message;
  };
  // Vector and matrix results have different value types, so each is reduced to its error alone
  // and one table can hold both.
  auto failure = [](auto&& allocated) -> Expected<void> {
    if (allocated) return {};
    return unexpected(allocated.error());
  };
  // Each high bound lies below low - 1: 1 < 2 for the vector (3, 1), 0 < 1 for the rows (2, 0) and
  // 0 < 2 for the columns (3, 0).
  const Case cases[] = {
      {"vector high below low - 1", failure(NumericVector::allocate(3, 1)), "allocation failure in vector()"},
      {"vector negative low", failure(NumericVector::allocate(-1, 4)), "allocation failure in vector()"},
      {"matrix rows", failure(NumericMatrix::allocate(2, 0, 1, 1)), "allocation failure 1 in matrix()"},
      {"matrix columns", failure(NumericMatrix::allocate(1, 2, 3, 0)), "allocation failure 2 in matrix()"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.result.has_value()) << c.what;
    EXPECT_TRUE(isRoutineError(c.result.error(), c.message)) << c.what << ": " << c.result.error().message();
  }
}

TEST(NumericalError, FramesRoutineMessagesAndNamesEmptyOnes) {
  // An empty text is replaced by a fixed one, while any other text passes through without the
  // run-time frame.
  EXPECT_EQ(nrErrorWithMessage("").message(), "Numerical Recipes Error");
  EXPECT_EQ(nrErrorWithMessage("x").message(), "x");
  const Error routine = numericalRoutineError("bad args in savgol");
  EXPECT_EQ(routine.domain(), "Numerical_Recipes_Error");
  EXPECT_EQ(routine.code(), 1);
  EXPECT_EQ(routine.message(), "Numerical Recipes run-time error...\t\tbad args in savgol\n");
}

}  // namespace
}  // namespace tessivane
