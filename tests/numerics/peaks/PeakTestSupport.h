// PeakTestSupport - in-memory chromatograms and contexts, and seeded synthetic chromatograms, for
// the tests of the chromatographic peak model.
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundations/ChromPeakModelParameters.h"
#include "numerics/XYPoint.h"
#include "numerics/peaks/ChromatogramContext.h"
#include "numerics/peaks/ChromatographicPeakFunction.h"
#include "numerics/peaks/PeakModelChromatogram.h"
#include "numerics/peaks/PeakModelSpectrum.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/ops/Operation.h"

namespace tessivane::testing {

// In-memory versions of the spectrum, chromatogram and context interfaces, whose public fields a
// test sets before a call and reads after it, together with helpers that build and split point
// lists. The context finds a chromatogram by its ID, and the chromatogram in turn gives out its
// spectrum, trace, rows and spectrum model. A characterisation runs whatever callable the test has
// installed. Counters and the last requested ranges record what the code under test asked for.
// Sampled peaks depend only on their arguments, the seed included, so a test sees the same noise
// on each run.
class FakeSpectrum : public PeakModelSpectrum {
public:
  std::optional<double> startX() const override { return 100.0; }
  std::optional<double> endX() const override { return 1000.0; }
  // The range is ignored: the whole list comes back, including points outside the two x values.
  std::vector<XYPoint> yExtremaBetweenXAndX(double, double) const override { return extrema; }
  std::vector<XYPoint> extrema{{100.0, 1.0}, {500.0, 1000.0}};
};

class FakeChromatogram : public PeakModelChromatogram {
public:
  using Characterize = std::function<std::shared_ptr<Operation>(ProgressUpdater, CharacterizationReply)>;

  std::optional<std::string> chromatogramName() const override { return name; }
  std::optional<double> deltaTimeMin() const override { return deltaTime; }
  std::shared_ptr<const SpectrumModel> spectrumModel() const override { return model; }
  // Takes a copy, so that the tests may go on changing the model they see.
  void saveChangedSpectrumModel(std::shared_ptr<const SpectrumModel> changed) override {
    // The pointer is replaced and the old model is left untouched, so a test has to read the field
    // again after a save. The argument is dereferenced and must not be null.
    model = std::make_shared<SpectrumModel>(*changed);
    ++saveCount;
  }
  Expected<std::shared_ptr<Operation>> characterizeChromatographicSeparationWithProgressUpdaterAndReply(
      ProgressUpdater progress, CharacterizationReply reply) override {
    // Calling an empty std::function would throw, so a test that installs no characterisation gets
    // an ordinary error value instead.
    if (!characterize) return unexpected(Error::notFound("no characterisation in this test"));
    return characterize(std::move(progress), std::move(reply));
  }
  std::shared_ptr<PeakModelSpectrum> spectrumAtTimePoint(double) const override { return spectrum; }
  Interval timeSpan() const override { return Interval{0.0, duration}; }
  std::vector<XYPoint> chromatogramPointsFromXToXBetweenTimeAndTimeWithSamplingSteps(double x1, double x2, double t1,
                                                                                     double t2,
                                                                                     std::size_t) const override {
    // Kept in the order given, unsorted, and overwritten by the next call. The fields are mutable
    // because this method is const.
    requestedMz = {x1, x2};
    requestedTimes = {t1, t2};
    std::vector<XYPoint> inside;
    // Both ends count as inside, and the times may come in either order: 5 and 2 select the points
    // from 2 to 5. The m/z range and the number of steps do not narrow the result.
    for (const XYPoint& p : trace)
      if (p.x >= std::min(t1, t2) && p.x <= std::max(t1, t2)) inside.push_back(p);
    return inside;
  }
  std::vector<SpectrumTimeAndIntensitySum> nativeSpectrumTimesAndIntensitySums() const override { return rows; }

  std::optional<std::string> name = "Run 1";
  std::optional<double> deltaTime;
  std::shared_ptr<SpectrumModel> model = std::make_shared<SpectrumModel>();
  int saveCount = 0;
  Characterize characterize;
  std::shared_ptr<PeakModelSpectrum> spectrum;
  double duration = 100.0;
  std::vector<XYPoint> trace;
  std::vector<SpectrumTimeAndIntensitySum> rows;
  mutable std::pair<double, double> requestedMz{0, 0};
  mutable std::pair<double, double> requestedTimes{0, 0};
};

// A context that knows chromatograms by ID and counts its lookups.
class FakeContext : public ChromatogramContext {
public:
  std::shared_ptr<PeakModelChromatogram> existingChromatogramWithID(const std::string& id) override {
    // Counted before the search, so lookups of unknown IDs count too.
    ++lookups;
    auto found = chromatograms.find(id);
    return found == chromatograms.end() ? nullptr : found->second;
  }
  std::map<std::string, std::shared_ptr<PeakModelChromatogram>> chromatograms;
  std::atomic<int> lookups{0};
};

inline ChromPeakModelParameters peak(double center, double sigma, double amplitude, double tau) {
  return {center, sigma, amplitude, tau, true};
}

// Points of a peak function sampled every step from start to end, plus baseline and Gaussian noise
// of the given standard deviation (seeded).
inline std::vector<XYPoint> sampledPeak(const ChromPeakModelParameters& peak, double start, double end, double step,
                                        double baseline = 0.0, double noise = 0.0, unsigned seed = 7) {
  std::mt19937 generator(seed);
  // A normal distribution needs a positive deviation. Without noise it gets 1.0 as a placeholder,
  // and no number is drawn from it below.
  std::normal_distribution<double> distribution(0.0, noise > 0.0 ? noise : 1.0);
  std::vector<XYPoint> points;
  for (int i = 0;; ++i) {
    // Computed from the index instead of by repeated addition, so that rounding errors do not
    // build up over thousands of points.
    const double x = start + i * step;
    // The small tolerance keeps the end point when rounding puts it just above the end: 0 to 9 in
    // steps of 1 gives ten points. The step must be positive, or x would not pass the end and the
    // loop would not stop.
    if (x > end + 1e-12) break;
    const double y = peakShapeValue(x, peak) + baseline + (noise > 0.0 ? distribution(generator) : 0.0);
    points.push_back({x, y});
  }
  return points;
}

// Keeps the order and length of the points, so that entry i here and entry i of yOf belong to the
// same point.
inline std::vector<double> xOf(const std::vector<XYPoint>& points) {
  std::vector<double> x;
  for (const XYPoint& p : points) x.push_back(p.x);
  return x;
}

inline std::vector<double> yOf(const std::vector<XYPoint>& points) {
  std::vector<double> y;
  for (const XYPoint& p : points) y.push_back(p.y);
  return y;
}

}  // namespace tessivane::testing
