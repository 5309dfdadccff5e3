// ChromatogramPeakShapeSample - the spectra from which a run's spectrum model learns its peak
// shape, and that characterisation.
#include "stored/runs/ChromatogramPeakShapeSample.h"

#include <fmt/format.h>

#include <algorithm>

#include "numerics/spectrum/SpectrumModel.h"
#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"

namespace tessivane {
namespace {

// Teaches a spectrum model its peak shape from a run's more intense spectra. Both analyses pick a
// sample, pass it to characterizedCopy and set the returned copy on the chromatogram only on
// success, so a failure leaves the former model in place. They differ in sampling: MS1 spectra are
// drawn from segments spread over the run, fragment spectra from one pool of early ones. A run
// without matching spectra succeeds before its model is looked at.
constexpr std::size_t segmentCount = 6;
constexpr std::size_t spectraPerSegment = 2;
constexpr std::size_t fragmentSpectraConsidered = 1000;
constexpr std::size_t fragmentSpectraSampled = 10;

// A copy of the model characterised on the sample, for the chromatogram to take in place of model.
Expected<std::shared_ptr<const SpectrumModel>> characterizedCopy(const Chromatogram& chromatogram,
                                                                 const std::shared_ptr<const SpectrumModel>& model,
                                                                 std::span<Spectrum* const> sample) {
  if (model == nullptr)
    return unexpected(Error::notFound(fmt::format("The chromatogram \"{}\" has no spectrum model", chromatogram.name())));
  std::vector<const SpectrumAccess*> spectra;
  for (const Spectrum* spectrum : sample) spectra.push_back(&spectrum->spectrumAccess());
  // The model is shared and const, so the characterisation works on a copy; other holders of the
  // pointer see no change, even when it fails halfway.
  auto copy = std::make_shared<SpectrumModel>(*model);
  if (Expected<void> characterized = copy->characterizePeakShapeOfSpectra(spectra); !characterized)
    return unexpected(characterized.error());
  return copy;
}

}  // namespace

bool lessIntense(const Spectrum* a, const Spectrum* b) { return a->ySum().value_or(0.0) < b->ySum().value_or(0.0); }

std::vector<Spectrum*> peakShapeSampleOfSpectra(std::span<Spectrum* const> spectraInTimeOrder) {
  const std::size_t n = spectraInTimeOrder.size();
  // With n = 20, six segments of 3 cover positions 0 to 17, and 18 and 19 are left out; the sample
  // has 12 spectra. With n = 7 each segment holds one spectrum, giving 6, while n = 5 makes a
  // single segment and gives 2. With n = 0 the length is 0 and the loop is never entered.
  const std::size_t segments = n < segmentCount ? 1 : segmentCount;
  const std::size_t segmentLength = n < segmentCount ? n : n / segmentCount;
  std::vector<Spectrum*> sample;
  for (std::size_t segment = 0; segment < segments && segmentLength > 0; ++segment) {
    std::vector<Spectrum*> members(spectraInTimeOrder.begin() + segment * segmentLength,
                                   spectraInTimeOrder.begin() + (segment + 1) * segmentLength);
    // Ascending order puts the largest sums at the end, where they are taken. Equal sums keep
    // their time order, so the later spectrum wins a tie.
    std::stable_sort(members.begin(), members.end(), lessIntense);
    const std::size_t taken = std::min(members.size(), spectraPerSegment);
    sample.insert(sample.end(), members.end() - static_cast<std::ptrdiff_t>(taken), members.end());
  }
  return sample;
}

Expected<void> analyzeSpectrumPeaksOfChromatogram(Chromatogram& chromatogram) {
  std::vector<Spectrum*> spectra;
  for (SpectrumSingle* member : chromatogram.spectrum())
    if (auto* spectrum = dynamic_cast<Spectrum*>(member)) spectra.push_back(spectrum);
  if (spectra.empty()) return {};
  // The segments are cut by position, so they stand for stretches of the run only after this sort.
  // A spectrum without a start time counts as 0.
  std::stable_sort(spectra.begin(), spectra.end(), [](const Spectrum* a, const Spectrum* b) {
    return a->startX2().value_or(0.0) < b->startX2().value_or(0.0);
  });
  Expected<std::shared_ptr<const SpectrumModel>> model =
      characterizedCopy(chromatogram, chromatogram.spectrumModel(), peakShapeSampleOfSpectra(spectra));
  if (!model) return unexpected(model.error());
  chromatogram.setSpectrumModel(std::move(*model));
  return {};
}

Expected<void> analyzeFragmentSpectrumPeaksOfChromatogram(Chromatogram& chromatogram) {
  // The limit applies before intensity is compared: of 1500 fragment spectra, the last 500 by
  // start time are never considered, however intense.
  std::vector<Spectrum*> spectra = earliestFragmentSpectra(chromatogram, fragmentSpectraConsidered);
  if (spectra.empty()) return {};
  std::stable_sort(spectra.begin(), spectra.end(), lessIntense);
  const std::size_t taken = std::min(spectra.size(), fragmentSpectraSampled);
  // The span only views the tail of spectra, which must stay unchanged until the characterisation
  // is done.
  std::span<Spectrum* const> sample(spectra.end() - static_cast<std::ptrdiff_t>(taken), spectra.end());
  Expected<std::shared_ptr<const SpectrumModel>> model =
      characterizedCopy(chromatogram, chromatogram.fragmentSpectrumModel(), sample);
  if (!model) return unexpected(model.error());
  chromatogram.setFragmentSpectrumModel(std::move(*model));
  return {};
}

}  // namespace tessivane
