// ChromatogramRunData - what chromatogram groups read of a member's run.
#include "stored/groups/ChromatogramRunData.h"

#include <algorithm>

#include "stored/Chromatogram.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramTimeLookups.h"

namespace tessivane {
namespace {

// The chromatogram's MS1 spectra in ascending start time (those without a time last): the order
// in which a run's spectra are linked, also for a run whose links are not made yet.
std::vector<Spectrum*> spectraInTimeOrder(Chromatogram& chromatogram) {
  std::vector<Spectrum*> spectra;
  for (SpectrumSingle* single : chromatogram.spectrum())
    if (auto* spectrum = dynamic_cast<Spectrum*>(single)) spectra.push_back(spectrum);
  // Two spectra without a time compare as equal, and the stable sort then keeps them in the order
  // they were fetched. Times 3, none, 1 come out as 1, 3, none.
  std::ranges::stable_sort(spectra, [](Spectrum* a, Spectrum* b) {
    std::optional<double> ta = a->startX2(), tb = b->startX2();
    if (ta && tb) return *ta < *tb;
    return ta.has_value() && !tb.has_value();
  });
  return spectra;
}

class StoredChromatogramRunData : public ChromatogramRunData {
public:
  Interval timeSpan(Chromatogram& chromatogram) const override { return chromatogram.timeSpan(); }

  std::optional<Interval> firstSpectrumMZRange(Chromatogram& chromatogram) const override {
    Spectrum* first = firstSpectrum(chromatogram);
    if (first == nullptr) return std::nullopt;
    // Here startX and endX are the m/z limits, while the start time is startX2. The interval takes
    // a width, so limits of 400 and 1600 give 400 and 1200.
    const double startX = first->startX().value_or(0);
    return Interval{startX, first->endX().value_or(0) - startX};
  }

  std::vector<SpectrumIntensity> spectrumIntensities(Chromatogram& chromatogram) const override {
    std::vector<SpectrumIntensity> intensities;
    for (Spectrum* spectrum : spectraInTimeOrder(chromatogram))
      intensities.push_back({spectrum->startX2().value_or(0), static_cast<float>(spectrum->ySum().value_or(0))});
    return intensities;
  }
};

}  // namespace

const ChromatogramRunData& storedChromatogramRunData() {
  // The object has no state, so one instance serves all callers, and the reference stays valid
  // until the program ends.
  static const StoredChromatogramRunData runData;
  return runData;
}

double meanMiddleIntensity(const std::vector<SpectrumIntensity>& spectra) {
  if (spectra.empty()) return 0;
  // The list must be in ascending time, since its ends give the span and both loops stop at the
  // first spectrum past their limit. Spectra at 0, 1, 2 up to 10 give limits 1 and 9, so those at
  // 1 to 8 are averaged.
  const double firstTime = spectra.front().time;
  const double span = spectra.back().time - firstTime;
  const double lower = firstTime + 0.1 * span;
  const double upper = firstTime + 0.9 * span;
  std::size_t i = 0;
  while (i < spectra.size() && lower > spectra[i].time) ++i;
  // This also catches a single spectrum: its span is 0, both limits equal its own time, and the
  // result is 0.
  if (i == spectra.size() || !(spectra[i].time < upper)) return 0;
  double sum = spectra[i].ySum;
  std::size_t count = 1;
  // Here i is the last spectrum already summed, so the loop looks one ahead before it takes the
  // next.
  while (i + 1 < spectra.size() && spectra[i + 1].time < upper) {
    ++i;
    sum += spectra[i].ySum;
    ++count;
  }
  return sum / static_cast<double>(count);
}

}  // namespace tessivane
