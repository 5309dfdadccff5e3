// SummedSpectrum - the spectra of a time window added up on the m/z grid of their spectrum model.
//
// Runs on the queue of the context the spectra belong to.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;
class SpectrumModel;
class SpectrumSingle;

struct SummedSpectrum {
  std::string name;
  std::vector<double> mzValues;
  std::vector<double> intensities;
};

// Adds every spectrum's points into the cell of their stored grid index on model's grid, up to the
// index of the largest endX, turning each spectrum back into a fault in context after use. The
// cells with a positive sum are answered in grid order at the model's m/z of their index (for a
// model without axis coefficients: the smallest startX plus the index times the first spectrum's
// m/z uncertainty at the middle of its range), named "<namePrefix>-<(t1 + t2) x 50, rounded>".
// nullopt without spectra, without a model or when no cell is positive; an error, and nothing
// summed, when the grid would exceed maximumSummingCells (SummingLimits.h).
[[nodiscard]] Expected<std::optional<SummedSpectrum>> sumSpectraOnModelGrid(std::span<SpectrumSingle* const> spectra,
                                                                            const SpectrumModel* model,
                                                                            ManagedObjectContext& context,
                                                                            std::string_view namePrefix, double t1,
                                                                            double t2);

// Logs a summing failure and tells the user through the process's report sink.
void reportSummingFailure(const Error& error);

}  // namespace tessivane
