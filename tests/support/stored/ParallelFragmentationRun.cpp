// ParallelFragmentationRun - deterministic parallel-fragmentation runs: their spectra, and the run
// built in a store.
#include "support/stored/ParallelFragmentationRun.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>
#include <utility>

#include "foundations/DataLibrary.h"
#include "numerics/Splines.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"

namespace tessivane::testing {
namespace {

// At five sigmas a Gaussian has fallen to exp(-12.5), about 4 millionths of its height, so cutting
// it there keeps profiles sparse at little cost.
constexpr double parallelPeakReachInSigmas = 5.0;
// Ions this far from their apex (in standard deviations of the side) add nothing.
constexpr double parallelElutionReachInSigmas = 6.0;
// 2 * sqrt(2 * ln 2), the ratio of a Gaussian's full width at half maximum to its sigma.
constexpr double fullWidthAtHalfMaximumPerSigma = 2.354820045;

// A small deterministic generator (splitmix64): the same seed, the same numbers, on every platform.
class SeededNumbers {
public:
  explicit SeededNumbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state moves by a fixed step and the mixing below works on a copy, so the n-th number
    // depends only on the seed and n.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
  std::uint64_t state_;
};

// The numbers of one spectrum: independent of the order in which spectra are made.
SeededNumbers spectrumNumbers(const ParallelFragmentationRunSpec& spec, std::size_t cycle,
                              std::optional<std::size_t> window) {
  // The cycle sits from bit 20 upwards and the window below it, shifted by one so that window 0
  // differs from the MS1 spectrum, which uses 0. Cycle 3, window 1 gives (3 << 20) ^ 2 before the
  // seed is mixed in. Keys stay distinct while window + 1 is below 2^20.
  SeededNumbers mixer(spec.seed ^ (static_cast<std::uint64_t>(cycle) << 20) ^ (window ? *window + 1 : 0));
  // The first output becomes the new seed, so that keys differing in a few bits start from states
  // far apart.
  return SeededNumbers(mixer.next());
}

// 1 at the centre, about 0.607 at one sigma and 0.135 at two; sigma must not be zero.
double gaussianShare(double offset, double sigma) { return std::exp(-0.5 * (offset / sigma) * (offset / sigma)); }

// Sparse points on a grid: intensities by grid index, summed where peaks overlap.
class SparseProfile {
public:
  explicit SparseProfile(const MzGrid& grid) : grid_(grid) {}

  // Only appends points; where peaks overlap, the same index occurs several times until merge()
  // sums it.
  void addPeak(double mz, double height, double mzSigma) {
    // The check for an empty grid must come first: points is unsigned, and points - 1 below would
    // wrap around.
    if (height <= 0.0 || grid_.points == 0) return;
    const double reach = parallelPeakReachInSigmas * mzSigma;
    // Rounding inwards keeps the points within reach of the peak. On a grid from 400 with spacing
    // 0.01, a peak at 412.71 with sigma 0.0125 reaches 0.0625 to each side, positions 1264.75 to
    // 1277.25, so indexes 1265 to 1277 are filled.
    const double from = std::max(std::ceil((mz - reach - grid_.firstMz) / grid_.spacing), 0.0);
    const double to = std::min(std::floor((mz + reach - grid_.firstMz) / grid_.spacing),
                               static_cast<double>(grid_.points - 1));
    // The bounds stay doubles because a peak below the grid has a negative upper bound; the loop
    // then ends before anything is converted to an unsigned index.
    for (double i = from; i <= to; ++i) {
      const auto index = static_cast<std::size_t>(i);
      points_.emplace_back(index, height * gaussianShare(grid_.mzAt(index) - mz, mzSigma));
    }
  }

  // Merges the points, applies the noise and adds the baseline with its two end points.
  ParallelFragmentationSpectrum finish(const ParallelFragmentationRunSpec& spec, SeededNumbers& numbers,
                                       ParallelFragmentationSpectrum spectrum) {
    // Merging before the noise gives each grid point one random factor, however many peaks
    // contribute to it. Without it, the number of draws, and so all later noise, would depend on
    // the overlaps.
    merge();
    // The factor lies between 1 - relativeNoise and 1 + relativeNoise: with 0.1 and a draw of 0.75
    // it is 1.05.
    for (auto& point : points_) point.second *= 1.0 + spec.relativeNoise * (2.0 * numbers.uniform() - 1.0);
    if (grid_.points > 0) {
      for (std::size_t i = 0; i < spec.noisePoints; ++i) {
        // Drawn in a statement of its own, so that position and height take their numbers in a
        // fixed order; the min below catches a product rounded up to the number of points.
        const auto index = static_cast<std::size_t>(numbers.uniform() * static_cast<double>(grid_.points));
        points_.emplace_back(std::min(index, grid_.points - 1), spec.noiseHeight * numbers.uniform());
      }
      // Zero height at both ends makes every spectrum on a non-empty grid span that grid, even
      // when no ion elutes.
      points_.emplace_back(0, 0.0);
      points_.emplace_back(grid_.points - 1, 0.0);
    }
    // Noise and end points were appended out of order and may hit occupied indexes; this merge
    // makes the m/z values ascend, with each index once.
    merge();
    spectrum.mz.reserve(points_.size());
    spectrum.intensity.reserve(points_.size());
    for (const auto& [index, intensity] : points_) {
      spectrum.mz.push_back(grid_.mzAt(index));
      // A relativeNoise above 1 can turn an intensity negative, hence the floor at zero. The
      // baseline is added only at stored points; the gaps between them stay empty.
      spectrum.intensity.push_back(spec.baseline + std::max(intensity, 0.0));
    }
    return spectrum;
  }

private:
  void merge() {
    // The stable sort keeps equal indexes in the order they were added, so their floating-point
    // sum is always formed in the same order.
    std::stable_sort(points_.begin(), points_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::size_t, double>> merged;
    merged.reserve(points_.size());
    for (const auto& point : points_) {
      if (!merged.empty() && merged.back().first == point.first) merged.back().second += point.second;
      else merged.push_back(point);
    }
    points_ = std::move(merged);
  }

  // Held by reference: the grid, here a member of the spec, must outlive the profile.
  const MzGrid& grid_;
  std::vector<std::pair<std::size_t, double>> points_;
};

// Every ion of the run, precursors first.
template <typename Visit>
void forEachIon(const ParallelFragmentationRunSpec& spec, Visit visit) {
  for (const ElutingPrecursor& ion : spec.precursors) visit(ion);
  for (const ElutingPrecursor& ion : spec.interferers) visit(ion);
}

// Each side of the apex has its own sigma, wider after it by the tail. An ion with apex 0.8, sigma
// 0.08 and tail 0.5 counts from 0.32 to 1.52 min, as its later sigma is 0.12. The choice of side
// must match elutionIntensity.
bool elutesAt(const ElutingPrecursor& ion, double time) {
  const double sigma = time <= ion.apexTime ? ion.timeSigma : ion.timeSigma * (1.0 + ion.tail);
  return std::abs(time - ion.apexTime) <= parallelElutionReachInSigmas * sigma;
}

std::shared_ptr<SpectrumModel> parallelRunSpectrumModel(const ParallelFragmentationRunSpec& spec, const MzGrid& grid,
                                                        bool withPeakWidths) {
  std::shared_ptr<SpectrumModel> model = grid.spectrumModel();
  if (withPeakWidths && !spec.precursors.empty()) {
    // Averages the precursors alone, without their tails and without the interferers.
    double sigmas = 0;
    for (const ElutingPrecursor& ion : spec.precursors) sigmas += ion.timeSigma;
    // With sigmas of 0.08 and 0.1 min the mean is 0.09, which gives a width of about 0.212 min; it
    // is set for both ends of the run, so the table is flat.
    const double width = fullWidthAtHalfMaximumPerSigma * sigmas / static_cast<double>(spec.precursors.size());
    model->setChromatographicPeakWidthParameters(SplineData{{0.0, spec.runMinutes}, {width, width}, {0.0, 0.0}});
  }
  return model;
}

// Serves for one run: build() moves the result out at the end. The run, its models, folder and
// windows must exist before the first cycle, because storing a spectrum uses all of them.
class ParallelRunBuilder {
public:
  ParallelRunBuilder(ManagedObjectContext& context, DataLibrary& library, const ParallelFragmentationRunSpec& spec)
      : context_(context), library_(library), spec_(spec) {}

  Expected<ParallelFragmentationRun> build() {
    // Comes before any insertion, so a rejected spec leaves the context untouched.
    if (Expected<void> checked = checkParallelFragmentationRunSpec(spec_); !checked) return unexpected(checked.error());
    if (Expected<void> made = makeRun(); !made) return unexpected(made.error());
    if (Expected<void> made = makeWindows(); !made) return unexpected(made.error());
    const std::size_t cycles = numberOfCycles(spec_);
    for (std::size_t cycle = 0; cycle < cycles; ++cycle) {
      if (Expected<void> added = addCycle(cycle); !added) return unexpected(added.error());
      // Tested between cycles, so a batch may exceed saveEvery: with three windows a cycle adds 4
      // spectra, and a limit of 10 saves at 12. Zero puts off saving until all cycles are made,
      // with every spectrum's points held until then.
      if (spec_.saveEvery != 0 && unsaved_.size() >= spec_.saveEvery)
        if (Expected<void> saved = saveAndFault(); !saved) return unexpected(saved.error());
    }
    // Covers the cycles since the last batch, or all of them when saveEvery is 0.
    if (Expected<void> saved = saveAndFault(); !saved) return unexpected(saved.error());
    Chromatogram& run = *result_.run;
    run.setNumberOfFragmentSpectra(static_cast<std::int64_t>(cycles * spec_.windows.size()));
    // The two relationships and the time analysis need the complete set of spectra, so they follow
    // the last cycle.
    generateSerialSpectrumRelationshipWithImportManager(run, nullptr);
    generateSerialFragmentSpectrumRelationshipWithImportManager(run, nullptr);
    analyzeForDeltaTimeMin(run);
    if (!spec_.spectrumModels) {
      run.setSpectrumModel(nullptr);
      run.setFragmentSpectrumModel(nullptr);
    }
    // The count, relationships and models were changed after the last batch was saved and need a
    // save of their own.
    if (Expected<void> saved = context_.save(); !saved) return unexpected(saved.error());
    return std::move(result_);
  }

private:
  Expected<void> makeRun() {
    Expected<Chromatogram*> run = context_.insertNewObject<Chromatogram>(Chromatogram::entityName);
    if (!run) return unexpected(run.error());
    result_.run = *run;
    result_.run->setChromatogramName("Synthetic parallel fragmentation");
    result_.run->setParallelFragmentation(true);
    // Points are written through the models; a run that is to have none loses them at the end.
    result_.run->setSpectrumModel(parallelRunSpectrumModel(spec_, spec_.ms1Grid, spec_.peakWidthTable));
    // The fragment model gets no peak widths, even when the spec asks for the table; that setting
    // concerns the MS1 model alone.
    result_.run->setFragmentSpectrumModel(parallelRunSpectrumModel(spec_, spec_.fragmentGrid, false));
    Expected<std::string> runFolder = library_.createDataFolderForChromatogramWithBaseName("SyntheticParallel");
    if (!runFolder) return unexpected(runFolder.error());
    result_.run->setDataFolderRelativePath(*runFolder);
    Expected<std::string> acquired = library_.relativePathForSpectrumFolderOfChromatogram(*result_.run, true);
    if (!acquired) return unexpected(acquired.error());
    // Kept for storeSpectrum, which puts each spectrum's file name behind this folder.
    acquiredFolder_ = *acquired;
    return {};
  }

  // Selections are appended in the order of the spec, so one window index serves spec_.windows,
  // result_.windows and result_.fragmentSpectra alike.
  Expected<void> makeWindows() {
    for (const IsolationWindow& window : spec_.windows) {
      Expected<PrecursorSelection*> selection = context_.insertNewObject<PrecursorSelection>("PrecursorSelection");
      if (!selection) return unexpected(selection.error());
      (*selection)->setChromatogram(result_.run);
      (*selection)->setMz(window.centre());
      (*selection)->setSelectionLowerOffset(window.halfWidth());
      (*selection)->setSelectionUpperOffset(window.halfWidth());
      result_.windows.push_back(*selection);
    }
    // Creates one empty list per window, as addCycle indexes into them without a check.
    result_.fragmentSpectra.resize(spec_.windows.size());
    return {};
  }

  // Stores the MS1 spectrum first and then the windows in ascending order, which is also the order
  // of their times.
  Expected<void> addCycle(std::size_t cycle) {
    Expected<Spectrum*> ms1 = storeSpectrum<Spectrum>(ms1Spectrum(spec_, cycle), fmt::format("ms1-{}", cycle));
    if (!ms1) return unexpected(ms1.error());
    result_.spectra.push_back(*ms1);
    for (std::size_t window = 0; window < spec_.windows.size(); ++window) {
      const ParallelFragmentationSpectrum points = fragmentSpectrum(spec_, cycle, window);
      Expected<FragmentSpectrum*> fragment =
          storeSpectrum<FragmentSpectrum>(points, fmt::format("ms2-{}-{}", cycle, window));
      if (!fragment) return unexpected(fragment.error());
      (*fragment)->setTime(points.time);
      // Ties the spectrum to its window's selection; the list below gives the caller the same
      // spectrum by window and cycle.
      if (Expected<void> linked = result_.windows[window]->mutableFragmentSpectra().insert(*fragment); !linked)
        return linked;
      result_.fragmentSpectra[window].push_back(*fragment);
    }
    return {};
  }

  // The type decides which relationship ties the spectrum to the run, and points.window decides
  // the grid. The two must agree: ms1Spectrum leaves the window empty and goes with Spectrum,
  // fragmentSpectrum sets it and goes with FragmentSpectrum.
  template <typename T>
  Expected<T*> storeSpectrum(const ParallelFragmentationSpectrum& points, const std::string& name) {
    Expected<T*> spectrum = context_.insertNewObject<T>(T::entityName);
    if (!spectrum) return spectrum;
    T& made = **spectrum;
    // Start and end are equal, since a synthetic spectrum belongs to a single instant.
    made.setStartX2(points.time);
    made.setEndX2(points.time);
    made.setPolarity(true);
    made.setCentroided(false);
    // The points are encoded on the grid of the run's model: the spectrum joins the run first.
    if constexpr (std::is_same_v<T, FragmentSpectrum>) made.setPrecursorChromatogram(result_.run);
    else made.setChromatogramNative(result_.run);
    const MzGrid& grid = points.window ? spec_.fragmentGrid : spec_.ms1Grid;
    // The range is that of the grid, which the points fill too, thanks to the end points added by
    // finish().
    made.setStartX(grid.firstMz);
    made.setEndX(grid.lastMz());
    if (Expected<void> written =
            made.importPointsWithXValuesYValuesToRelativeFilePath(points.mz, points.intensity, acquiredFolder_ + "/" + name);
        !written)
      return unexpected(written.error());
    // Registered only once its points are written, so a batch holds complete spectra. Fragment
    // spectra fit in the same list as they derive from Spectrum.
    unsaved_.push_back(&made);
    return spectrum;
  }

  // Saves, then turns the spectra made since the last save back into faults, dropping their points.
  Expected<void> saveAndFault() {
    // Must precede the refresh: a fault reads its contents back from the store, so they have to be
    // there first.
    if (Expected<void> saved = context_.save(); !saved) return saved;
    for (Spectrum* spectrum : unsaved_) (void)context_.refreshObject(spectrum);
    unsaved_.clear();
    return {};
  }

  // Context, library and spec are borrowed and must outlive the builder.
  ManagedObjectContext& context_;
  DataLibrary& library_;
  const ParallelFragmentationRunSpec& spec_;
  ParallelFragmentationRun result_;
  std::vector<Spectrum*> unsaved_;
  std::string acquiredFolder_;
};

}  // namespace

std::vector<IsolationWindow> evenIsolationWindows(double firstMz, double lastMz, double width) {
  std::vector<IsolationWindow> windows;
  // Written as a negation so that NaN is refused as well; a width of zero would keep the loop
  // below from ever advancing.
  if (!(width > 0)) return windows;
  // Only whole windows are made: 400 to 475 by 25 gives three, and so does 400 to 480, where the
  // last 5 are left out. The tolerance saves the last window when repeated addition drifts
  // slightly past the end.
  for (double lower = firstMz; lower + width <= lastMz + 1e-9; lower += width) windows.push_back({lower, lower + width});
  return windows;
}

// Small enough to check by hand: 60 cycles of 2 s and three windows, with one precursor in each of
// the first two. The third holds only an interferer, so a fragment found there at 512.27 does not
// come from the first precursor.
ParallelFragmentationRunSpec ParallelFragmentationRunSpec::tiny() {
  ParallelFragmentationRunSpec spec;
  spec.seed = 83;
  spec.cycleMinutes = 2.0 / 60.0;
  spec.runMinutes = 60 * spec.cycleMinutes;
  spec.windows = evenIsolationWindows(400.0, 475.0, 25.0);
  spec.ms1Grid = MzGrid{400.0, 0.01, 7501};
  spec.fragmentGrid = MzGrid{150.0, 0.01, 85001};
  spec.precursors = {
      ElutingPrecursor{.mz = 412.71, .charge = 2, .apexTime = 0.8, .timeSigma = 0.08, .tail = 0.5, .height = 20000,
                       .fragments = {{300.15, 0.8}, {512.27, 1.0}, {641.31, 0.5}}},
      ElutingPrecursor{.mz = 437.23, .charge = 2, .apexTime = 1.2, .timeSigma = 0.1, .height = 15000,
                       .fragments = {{350.19, 0.6}, {463.26, 1.0}, {576.35, 0.7}}},
  };
  spec.interferers = {
      // Co-elutes with the second precursor in its window, with fragments of its own.
      ElutingPrecursor{.mz = 441.75, .charge = 2, .apexTime = 1.2, .timeSigma = 0.1, .height = 8000,
                       .fragments = {{398.2, 1.0}, {611.33, 0.4}}},
      // Elutes later in the third window with a fragment m/z of the first precursor.
      ElutingPrecursor{.mz = 462.9, .charge = 3, .apexTime = 1.6, .timeSigma = 0.08, .height = 9000,
                       .fragments = {{512.27, 1.0}, {702.4, 0.5}}},
  };
  return spec;
}

// Windows, grids and times stay at the spec's defaults. Each ion takes the same number of draws,
// so the precursors of a small count are the first ones of a larger count; the interferers are
// drawn after them and differ.
ParallelFragmentationRunSpec ParallelFragmentationRunSpec::bench(std::size_t count) {
  ParallelFragmentationRunSpec spec;
  spec.seed = 8300;
  SeededNumbers numbers(spec.seed);
  auto ion = [&](double apexTime) {
    // Braced initialisers are evaluated from left to right, so the draws have a defined order;
    // reordering the fields would change every ion. The charge is 2 for a draw below 0.5 and 3
    // otherwise.
    ElutingPrecursor made{.mz = 400.5 + 799.0 * numbers.uniform(),
                          .charge = 2 + static_cast<int>(numbers.uniform() * 2),
                          .apexTime = apexTime,
                          .timeSigma = 0.05 + 0.1 * numbers.uniform(),
                          .tail = 0.5 * numbers.uniform(),
                          .height = 1000.0 + 50000.0 * numbers.uniform()};
    // Fragments lie 1 to 1401 above the start of the fragment grid, with relative intensities from
    // 0.2 up to 1.
    for (int i = 0; i < 6; ++i)
      made.fragments.push_back({spec.fragmentGrid.firstMz + 1.0 + 1400.0 * numbers.uniform(), 0.2 + 0.8 * numbers.uniform()});
    return made;
  };
  for (std::size_t i = 0; i < count; ++i) spec.precursors.push_back(ion(2.0 + 56.0 * numbers.uniform()));
  // Integer division: 25 precursors bring 2 interferers, fewer than 10 bring none.
  for (std::size_t i = 0; i < count / 10; ++i) spec.interferers.push_back(ion(2.0 + 56.0 * numbers.uniform()));
  return spec;
}

ParallelFragmentationRunSpec ParallelFragmentationRunSpec::allIonBench(std::size_t count, std::size_t cycles) {
  ParallelFragmentationRunSpec spec;
  spec.seed = 8301;
  spec.cycleMinutes = 1.0 / 60.0;
  spec.runMinutes = spec.cycleMinutes * static_cast<double>(cycles);
  // One window takes in every precursor m/z drawn below, so a fragment spectrum mixes all ions
  // eluting at its time, and a cycle has just two spectra.
  spec.windows = {IsolationWindow{400.0, 1200.0}};
  SeededNumbers numbers(spec.seed);
  // Keeps apexes away from both ends of the run. In a run of 10 min they fall between 2 and 8; in
  // one of 1 min the margin shrinks to 0.25, for apexes from 0.25 to 0.75. A fixed margin of 2
  // would turn the range negative below 4 min.
  const double margin = std::min(2.0, spec.runMinutes / 4);
  for (std::size_t i = 0; i < count; ++i) {
    ElutingPrecursor made{.mz = 400.5 + 799.0 * numbers.uniform(),
                          .charge = 2 + static_cast<int>(numbers.uniform() * 2),
                          .apexTime = margin + (spec.runMinutes - 2 * margin) * numbers.uniform(),
                          .timeSigma = 0.05 + 0.1 * numbers.uniform(),
                          .tail = 0.5 * numbers.uniform(),
                          .height = 1000.0 + 50000.0 * numbers.uniform()};
    for (int f = 0; f < 6; ++f)
      made.fragments.push_back({spec.fragmentGrid.firstMz + 1.0 + 1400.0 * numbers.uniform(), 0.2 + 0.8 * numbers.uniform()});
    spec.precursors.push_back(std::move(made));
  }
  return spec;
}

// Stops at the first problem. What passes has a window, at least one cycle's length of time, and
// no ion that would be missing from all fragment spectra.
Expected<void> checkParallelFragmentationRunSpec(const ParallelFragmentationRunSpec& spec) {
  if (spec.windows.empty()) return unexpected(Error::invalidArgument("parallel fragmentation run: no isolation window"));
  // The negated comparisons also refuse NaN, which a plain "less than" would let through.
  if (!(spec.cycleMinutes > 0) || !(spec.runMinutes >= spec.cycleMinutes))
    return unexpected(Error::invalidArgument(fmt::format(
        "parallel fragmentation run: a cycle of {} min in a run of {} min", spec.cycleMinutes, spec.runMinutes)));
  for (const auto* ions : {&spec.precursors, &spec.interferers})
    for (std::size_t i = 0; i < ions->size(); ++i)
      if (windowsHolding(spec, (*ions)[i].mz).empty())
        return unexpected(Error::invalidArgument(
            fmt::format("parallel fragmentation run: {} {} at m/z {} lies in no isolation window",
                        ions == &spec.precursors ? "precursor" : "interferer", i, (*ions)[i].mz)));
  return {};
}

std::size_t numberOfCycles(const ParallelFragmentationRunSpec& spec) {
  if (!(spec.cycleMinutes > 0) || !(spec.runMinutes > 0)) return 0;
  // An unfinished cycle is dropped: 1 min in cycles of 0.3 min gives 3. The small addend keeps a
  // quotient just under a whole number, such as 59.9999999999, from losing a cycle.
  return static_cast<std::size_t>(std::floor(spec.runMinutes / spec.cycleMinutes + 1e-9));
}

double cycleStartTime(const ParallelFragmentationRunSpec& spec, std::size_t cycle) {
  // Multiplied rather than summed up, so that no rounding error builds up and any cycle can be
  // computed alone.
  return spec.cycleMinutes * static_cast<double>(cycle);
}

double fragmentSpectrumTime(const ParallelFragmentationRunSpec& spec, std::size_t cycle, std::size_t window) {
  // Divides the cycle into one part more than there are windows, with the MS1 spectrum at its
  // start. In a 2 s cycle with three windows the fragment spectra come at 0.5, 1.0 and 1.5 s, all
  // before the next MS1 spectrum.
  return cycleStartTime(spec, cycle) +
         spec.cycleMinutes * static_cast<double>(window + 1) / static_cast<double>(spec.windows.size() + 1);
}

// Indexes come in ascending order. Overlapping windows can yield several, and an empty result
// means that the ion is never fragmented.
std::vector<std::size_t> windowsHolding(const ParallelFragmentationRunSpec& spec, double mz) {
  std::vector<std::size_t> holding;
  for (std::size_t w = 0; w < spec.windows.size(); ++w)
    if (spec.windows[w].holds(mz)) holding.push_back(w);
  return holding;
}

double elutionIntensity(const ElutingPrecursor& ion, double time) {
  // Height falls off differently on each side: with height 20000, apex 0.8, sigma 0.08 and tail
  // 0.5 the intensity is about 6490 at 0.68 min but 12130 at 0.92.
  const double sigma = time <= ion.apexTime ? ion.timeSigma : ion.timeSigma * (1.0 + ion.tail);
  return ion.height * gaussianShare(time - ion.apexTime, sigma);
}

ParallelFragmentationSpectrum ms1Spectrum(const ParallelFragmentationRunSpec& spec, std::size_t cycle) {
  const double time = cycleStartTime(spec, cycle);
  SparseProfile profile(spec.ms1Grid);
  forEachIon(spec, [&](const ElutingPrecursor& ion) {
    if (!elutesAt(ion, time)) return;
    const double elution = elutionIntensity(ion, time);
    // Isotope peaks lie isotopeSpacing / charge apart, so at charge 2 they are half as far apart
    // as at charge 1; the max avoids dividing by a charge of zero.
    for (std::size_t k = 0; k < ion.isotopeIntensities.size(); ++k)
      profile.addPeak(ion.mz + static_cast<double>(k) * isotopeSpacing / std::max(ion.charge, 1),
                      elution * ion.isotopeIntensities[k], spec.mzSigma);
  });
  // A fresh generator for each spectrum, so that one made alone equals the same one made within a
  // whole run.
  SeededNumbers numbers = spectrumNumbers(spec, cycle, std::nullopt);
  return profile.finish(spec, numbers, ParallelFragmentationSpectrum{.cycle = cycle, .window = std::nullopt, .time = time});
}

// The window must be a valid index, as it is not checked here. Each fragment gives a single peak,
// without the isotope pattern of the MS1 spectrum.
ParallelFragmentationSpectrum fragmentSpectrum(const ParallelFragmentationRunSpec& spec, std::size_t cycle,
                                               std::size_t window) {
  const double time = fragmentSpectrumTime(spec, cycle, window);
  SparseProfile profile(spec.fragmentGrid);
  forEachIon(spec, [&](const ElutingPrecursor& ion) {
    // The window selects by the m/z of the intact ion, not of its fragments, which may lie
    // anywhere on the fragment grid. An ion in two overlapping windows appears in the spectra of
    // both.
    if (!spec.windows[window].holds(ion.mz) || !elutesAt(ion, time)) return;
    const double elution = elutionIntensity(ion, time);
    for (const SyntheticFragment& fragment : ion.fragments)
      profile.addPeak(fragment.mz, elution * fragment.relativeIntensity, spec.mzSigma);
  });
  SeededNumbers numbers = spectrumNumbers(spec, cycle, window);
  return profile.finish(spec, numbers, ParallelFragmentationSpectrum{.cycle = cycle, .window = window, .time = time});
}

// The spec is needed only during the call, but the result points to objects of the context and is
// usable only while that lives.
Expected<ParallelFragmentationRun> buildParallelFragmentationRun(ManagedObjectContext& context, DataLibrary& library,
                                                                 const ParallelFragmentationRunSpec& spec) {
  return ParallelRunBuilder(context, library, spec).build();
}

}  // namespace tessivane::testing
