// LinearSolvers - Gauss-Jordan elimination with full pivoting, and LU decomposition with its
// back substitution, on 1-based matrices.
#pragma once

#include <cstdint>
#include <vector>

#include "numerics/NumericMatrix.h"
#include "platform/core/Error.h"

namespace tessivane {

// Solves a x = b for the n x n block a[1..n][1..n] and the column b[1..n][1]: a becomes its inverse
// and b the solution. An exactly zero pivot is the routine error "gaussj: Singular Matrix a ,
// dimension: n" followed by the partly reduced matrix.
[[nodiscard]] Expected<void> gaussj(NumericMatrix& a, std::int64_t n, NumericMatrix& b);
// The same without building the error: false for a zero pivot, with a left partly reduced. For
// fits that try many peaks, where a singular step is common and its text unwanted; allocates
// nothing once the thread has solved a system of this size.
[[nodiscard]] bool gaussJordanSolve(NumericMatrix& a, std::int64_t n, NumericMatrix& b);
// The error of a zero pivot met in a (the partly reduced n x n block).
Error gaussjSingularMatrixError(const NumericMatrix& a, std::int64_t n);

// Crout's LU decomposition with partial pivoting and implicit row scaling of the n x n matrix
// (0-based, row-major) in place. A row of zeros is the routine error "Singular matrix in routine
// ludcmp"; a zero pivot is replaced by 1e-20.
struct LUDecomposition {
  std::vector<double> matrix;
  std::vector<std::size_t> rowPermutation;
  std::size_t n = 0;
};
[[nodiscard]] Expected<LUDecomposition> decomposeLU(std::vector<double> matrix, std::size_t n);

// Solves the decomposed system for the right-hand side b (n values) in place.
void solveLU(const LUDecomposition& lu, std::vector<double>& b);

}  // namespace tessivane
