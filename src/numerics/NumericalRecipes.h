// NumericalRecipes - the numerical routine collection in one include: sorting and search,
// statistics, fits and minimisation, splines, interpolation and resampling, Fourier transforms,
// correlation, smoothing, binning and diagnostic dumps.
//
// Every routine is a function of its arguments alone (apart from the documented in-place
// rearrangement of mutable arguments), so the collection may serve any number of threads at once.
// Failures are errors in the domain "Numerical_Recipes_Error" (NumericalError.h). Vectors and
// matrices handed to model functions are 1-based (NumericVector, NumericMatrix); value and point
// data are 0-based.
#pragma once

#include "numerics/Binning.h"
#include "numerics/Correlation.h"
#include "numerics/FourierTransform.h"
#include "numerics/Interpolation.h"
#include "numerics/MarquardtFit.h"
#include "numerics/Minimization.h"
#include "numerics/NumericalError.h"
#include "numerics/Search.h"
#include "numerics/Smoothing.h"
#include "numerics/Sorting.h"
#include "numerics/Splines.h"
#include "numerics/Statistics.h"
#include "numerics/StraightLineFit.h"
#include "numerics/TextDump.h"
