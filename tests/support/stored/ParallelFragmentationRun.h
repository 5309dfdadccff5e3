// ParallelFragmentationRun - deterministic runs recorded with parallel fragmentation (each cycle one
// MS1 spectrum, then one fragment spectrum per isolation window), for the tests and benchmarks of
// the fragment-precursor correlation.
//
// A run is described by a ParallelFragmentationRunSpec: its length and cycle time, the isolation
// windows, the m/z grids, the eluting precursors with their fragments, interferers and seeded
// noise. From it come
//   A. the run in a store: parallelFragmentation set, MS1 profile spectra, one PrecursorSelection
//      per window holding that window's fragment spectra, serial links, and (on request) spectrum
//      models and a chromatographic peak width table (buildParallelFragmentationRun);
//   B. the same run as indexed mzML, plus a truth table and a transition list for the peers
//      (ParallelFragmentationFiles.h);
//   C. a MarkerFragmentGroup of chosen precursors' fragments plus decoys
//      (makeParallelFragmentationMarkers);
//   D. a MolecularMarkerGroup with a marker for each chosen precursor
//      (makeParallelFragmentationMarkerGroup).
//
// Cycle c starts at c * cycleMinutes with its MS1 spectrum; the fragment spectrum of window w
// follows at c * cycleMinutes + (w + 1) * cycleMinutes / (windows + 1). A precursor (or interferer)
// shows its isotopes in every MS1 spectrum and its fragments only in the fragment spectra of the
// windows holding its m/z, each following its elution profile at that spectrum's time. Spectra are
// sparse profile spectra: the grid points within reach of a peak, a few seeded noise points and the
// first and last grid point at the baseline, so that no spectrum is empty. The same description (seed
// included) always gives the same spectra, whatever order they are asked in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "support/stored/SyntheticRun.h"

namespace tessivane {
class Chromatogram;
class DataLibrary;
class FragmentSpectrum;
class ManagedObjectContext;
class MarkerFragmentGroup;
class MolecularMarkerGroup;
class PrecursorSelection;
class Spectrum;
}  // namespace tessivane

namespace tessivane::testing {

// The isolation window [lowerMz, upperMz): a precursor of m/z lowerMz <= mz < upperMz is fragmented.
struct IsolationWindow {
  double lowerMz = 400.0;
  double upperMz = 425.0;

  double centre() const { return (lowerMz + upperMz) / 2; }
  double halfWidth() const { return (upperMz - lowerMz) / 2; }
  bool holds(double mz) const { return lowerMz <= mz && mz < upperMz; }
};

// Windows of width side by side from firstMz up to lastMz: 400-1200 by 25 gives 32.
std::vector<IsolationWindow> evenIsolationWindows(double firstMz = 400.0, double lastMz = 1200.0, double width = 25.0);

// An ion eluting in the run: its isotopes in the MS1 spectra, its fragments in the fragment spectra
// of the windows that hold its m/z. The elution profile is a Gaussian of standard deviation
// timeSigma before the apex and timeSigma * (1 + tail) after it.
struct ElutingPrecursor {
  double mz = 412.5;  // of the first isotope
  int charge = 2;
  std::vector<double> isotopeIntensities{1.0, 0.6, 0.25};
  double apexTime = 1.0;
  double timeSigma = 0.1;
  double tail = 0.0;
  double height = 10000.0;
  std::vector<SyntheticFragment> fragments{};
};

struct ParallelFragmentationRunSpec {
  std::uint64_t seed = 1;
  double runMinutes = 60.0;
  double cycleMinutes = 2.0 / 60.0;
  std::vector<IsolationWindow> windows = evenIsolationWindows();
  MzGrid ms1Grid{400.0, 0.01, 80001};
  MzGrid fragmentGrid{150.0, 0.01, 150001};
  double mzSigma = 0.005;
  std::vector<ElutingPrecursor> precursors{};
  // Ions that are no target: co-eluting with other fragments, or eluting later with a fragment m/z
  // shared with a precursor. They are written like precursors and marked in the truth table.
  std::vector<ElutingPrecursor> interferers{};
  double baseline = 1.0;
  // Every peak point is multiplied by 1 + relativeNoise * u, u uniform in [-1, 1); noisePoints
  // single points of up to noiseHeight lie at random grid points of each spectrum.
  double relativeNoise = 0.05;
  std::size_t noisePoints = 4;
  double noiseHeight = 30.0;
  bool spectrumModels = true;
  // A peak width table (kept by the MS1 spectrum model, so only with spectrumModels): the mean
  // full width at half maximum of the precursors, over the whole run.
  bool peakWidthTable = true;
  std::size_t saveEvery = 2000;  // spectra between saves while building in a store; 0: one save

  // 3 windows (400-475), 60 cycles of 2 s, two precursors of three fragments, an interferer
  // co-eluting in the second window and one eluting later with a fragment m/z of the first.
  static ParallelFragmentationRunSpec tiny();
  // 60 min, 32 windows, 2 s cycles (1,800 MS1 and 57,600 fragment spectra), count precursors of six
  // fragments spread over windows and time, and count / 10 interferers.
  static ParallelFragmentationRunSpec bench(std::size_t count = 400);
  // All-ion fragmentation: one window over 400-1200, cycles of 1 s (3,000 MS1 and 3,000 fragment
  // spectra by default), count precursors of six fragments spread over the run.
  static ParallelFragmentationRunSpec allIonBench(std::size_t count = 2000, std::size_t cycles = 3000);
};

// One spectrum of the run: its place in acquisition and its sparse points in ascending m/z.
struct ParallelFragmentationSpectrum {
  std::size_t cycle = 0;
  std::optional<std::size_t> window;  // none for an MS1 spectrum
  double time = 0;
  std::vector<double> mz{};
  std::vector<double> intensity{};
};

// An error when the run description has no windows, a non-positive cycle, or an ion outside every window.
[[nodiscard]] Expected<void> checkParallelFragmentationRunSpec(const ParallelFragmentationRunSpec& spec);
std::size_t numberOfCycles(const ParallelFragmentationRunSpec& spec);
double cycleStartTime(const ParallelFragmentationRunSpec& spec, std::size_t cycle);
double fragmentSpectrumTime(const ParallelFragmentationRunSpec& spec, std::size_t cycle, std::size_t window);
// The windows that hold mz, in window order.
std::vector<std::size_t> windowsHolding(const ParallelFragmentationRunSpec& spec, double mz);
// The ion's intensity at time (its elution profile), before isotope or fragment share.
double elutionIntensity(const ElutingPrecursor& ion, double time);

ParallelFragmentationSpectrum ms1Spectrum(const ParallelFragmentationRunSpec& spec, std::size_t cycle);
ParallelFragmentationSpectrum fragmentSpectrum(const ParallelFragmentationRunSpec& spec, std::size_t cycle,
                                               std::size_t window);

struct ParallelFragmentationRun {
  Chromatogram* run = nullptr;
  std::vector<Spectrum*> spectra;                               // MS1, in time order
  std::vector<PrecursorSelection*> windows;                     // in the order of the run description's windows
  std::vector<std::vector<FragmentSpectrum*>> fragmentSpectra;  // per window, in time order
};

// Output A: the run in context, its points written into library, saved. Build on the context's
// queue. An error for a spec that checkParallelFragmentationRunSpec refuses, or from the store.
[[nodiscard]] Expected<ParallelFragmentationRun> buildParallelFragmentationRun(
    ManagedObjectContext& context, DataLibrary& library, const ParallelFragmentationRunSpec& spec);

// Output C: a marker fragment group named name holding the fragments of the chosen precursors
// (indexes into spec.precursors) followed by decoys fragment m/z values that no ion of the run
// has (seeded, within the fragment grid), inserted into context; not saved.
[[nodiscard]] Expected<MarkerFragmentGroup*> makeParallelFragmentationMarkers(
    ManagedObjectContext& context, const ParallelFragmentationRunSpec& spec, const std::vector<std::size_t>& chosen,
    std::size_t decoys, const std::string& name = "Synthetic markers");

// Output D: a marker group named name with one marker per chosen precursor (indexes into
// spec.precursors), in that order: its m/z, charge and apex time as elution time, and a fragment
// group of its fragments followed by decoysPerMarker fragment m/z values that no ion of the run
// has. Inserted into context; not saved.
[[nodiscard]] Expected<MolecularMarkerGroup*> makeParallelFragmentationMarkerGroup(
    ManagedObjectContext& context, const ParallelFragmentationRunSpec& spec, const std::vector<std::size_t>& chosen,
    std::size_t decoysPerMarker = 0, const std::string& name = "Synthetic marker group");

}  // namespace tessivane::testing
