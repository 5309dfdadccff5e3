// LinearSolvers - Gauss-Jordan elimination with full pivoting, and LU decomposition.
#include "numerics/LinearSolvers.h"

#include <cmath>
#include <fmt/format.h>
#include <utility>

#include "numerics/NumericalError.h"

namespace tessivane {

Error gaussjSingularMatrixError(const NumericMatrix& a, std::int64_t n) {
  std::string message = fmt::format("gaussj: Singular Matrix a , dimension: {}\n", n);
  for (std::int64_t r = 1; r <= n; ++r) {
    for (std::int64_t c = 1; c <= n; ++c) message += fmt::format("a{}{}: {:f},", r, c, a(r, c));
    message += "\n";
  }
  return numericalRoutineError(message);
}

namespace {

struct Pivot {
  std::int64_t row = 1;
  std::int64_t column = 1;
};

// The greatest remaining entry among rows not yet reduced and columns not yet used; a later entry
// wins a tie.
Pivot findFullPivot(const NumericMatrix& a, std::int64_t n, const std::vector<std::int64_t>& pivotCount) {
  Pivot pivot;
  double largest = 0.0;
  for (std::int64_t r = 1; r <= n; ++r) {
    if (pivotCount[r] == 1) continue;
    for (std::int64_t c = 1; c <= n; ++c) {
      if (pivotCount[c] == 0 && std::fabs(a(r, c)) >= largest) {
        largest = std::fabs(a(r, c));
        pivot = Pivot{r, c};
      }
    }
  }
  return pivot;
}

void eliminateWithPivot(NumericMatrix& a, std::int64_t n, NumericMatrix& b, std::int64_t p) {
  const double inverse = 1.0 / a(p, p);
  a(p, p) = 1.0;
  for (std::int64_t c = 1; c <= n; ++c) a(p, c) *= inverse;
  b(p, 1) *= inverse;
  for (std::int64_t r = 1; r <= n; ++r) {
    if (r == p) continue;
    const double factor = a(r, p);
    a(r, p) = 0.0;
    for (std::int64_t c = 1; c <= n; ++c) a(r, c) -= a(p, c) * factor;
    b(r, 1) -= b(p, 1) * factor;
  }
}

}  // namespace

bool gaussJordanSolve(NumericMatrix& a, std::int64_t n, NumericMatrix& b) {
  // Fits call this once per iteration step: the bookkeeping lives in per-thread scratch that only
  // ever grows, so a run of fits allocates nothing here after its first step.
  thread_local std::vector<std::int64_t> pivotCount;
  thread_local std::vector<Pivot> pivots;
  pivotCount.assign(static_cast<std::size_t>(n) + 1, 0);
  pivots.assign(static_cast<std::size_t>(n) + 1, Pivot{});
  for (std::int64_t pass = 1; pass <= n; ++pass) {
    const Pivot pivot = findFullPivot(a, n, pivotCount);
    ++pivotCount[pivot.column];
    // Moving the pivot onto the diagonal swaps rows of the system; the inverse's columns are
    // swapped back at the end.
    if (pivot.row != pivot.column) {
      for (std::int64_t c = 1; c <= n; ++c) std::swap(a(pivot.row, c), a(pivot.column, c));
      std::swap(b(pivot.row, 1), b(pivot.column, 1));
    }
    pivots[pass] = pivot;
    if (a(pivot.column, pivot.column) == 0.0) return false;
    eliminateWithPivot(a, n, b, pivot.column);
  }
  for (std::int64_t pass = n; pass >= 1; --pass) {
    const Pivot& pivot = pivots[pass];
    if (pivot.row == pivot.column) continue;
    for (std::int64_t r = 1; r <= n; ++r) std::swap(a(r, pivot.row), a(r, pivot.column));
  }
  return true;
}

Expected<void> gaussj(NumericMatrix& a, std::int64_t n, NumericMatrix& b) {
  if (!gaussJordanSolve(a, n, b)) return unexpected(gaussjSingularMatrixError(a, n));
  return {};
}

Expected<LUDecomposition> decomposeLU(std::vector<double> matrix, std::size_t n) {
  constexpr double tinyPivot = 1.0e-20;
  LUDecomposition lu{std::move(matrix), std::vector<std::size_t>(n), n};
  auto at = [&](std::size_t r, std::size_t c) -> double& { return lu.matrix[r * n + c]; };
  std::vector<double> rowScale(n);
  for (std::size_t r = 0; r < n; ++r) {
    double largest = 0.0;
    for (std::size_t c = 0; c < n; ++c) largest = std::max(largest, std::fabs(at(r, c)));
    if (largest == 0.0) return unexpected(numericalRoutineError("Singular matrix in routine ludcmp"));
    rowScale[r] = 1.0 / largest;
  }
  for (std::size_t c = 0; c < n; ++c) {
    // Upper part of column c: u(r, c) = a(r, c) - sum_{k < r} l(r, k) u(k, c).
    for (std::size_t r = 0; r < c; ++r)
      for (std::size_t k = 0; k < r; ++k) at(r, c) -= at(r, k) * at(k, c);
    // Candidates for the pivot on and below the diagonal, chosen by their size relative to the row.
    double best = 0.0;
    std::size_t pivotRow = c;
    for (std::size_t r = c; r < n; ++r) {
      for (std::size_t k = 0; k < c; ++k) at(r, c) -= at(r, k) * at(k, c);
      const double merit = rowScale[r] * std::fabs(at(r, c));
      if (merit >= best) {
        best = merit;
        pivotRow = r;
      }
    }
    if (pivotRow != c) {
      for (std::size_t k = 0; k < n; ++k) std::swap(at(pivotRow, k), at(c, k));
      rowScale[pivotRow] = rowScale[c];
    }
    lu.rowPermutation[c] = pivotRow;
    if (at(c, c) == 0.0) at(c, c) = tinyPivot;
    for (std::size_t r = c + 1; r < n; ++r) at(r, c) /= at(c, c);
  }
  return lu;
}

void solveLU(const LUDecomposition& lu, std::vector<double>& b) {
  const std::size_t n = lu.n;
  auto at = [&](std::size_t r, std::size_t c) { return lu.matrix[r * n + c]; };
  for (std::size_t r = 0; r < n; ++r) {
    std::swap(b[r], b[lu.rowPermutation[r]]);
    for (std::size_t k = 0; k < r; ++k) b[r] -= at(r, k) * b[k];
  }
  for (std::size_t r = n; r-- > 0;) {
    for (std::size_t k = r + 1; k < n; ++k) b[r] -= at(r, k) * b[k];
    b[r] /= at(r, r);
  }
}

}  // namespace tessivane
