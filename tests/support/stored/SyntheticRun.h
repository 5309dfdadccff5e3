// SyntheticRun - builds a saved, serially linked run of profile spectra on a linear m/z grid whose
// ions elute as Gaussian peaks in time, for the tests and benchmarks of queries over a run.
//
// Every MS1 spectrum holds one point per grid index: a small baseline plus, for each isotope of
// each ion, a Gaussian in m/z whose height follows the ion's Gaussian elution profile at the
// spectrum's start time. With fragment spectra, each MS1 spectrum is followed by one fragment
// spectrum (fragmentTimeOffset later) holding the fragments of every ion on the fragment grid.
// The points go through the ordinary writer (data points files in the run's "acquired" folder), so
// intensities read back are single-precision values of what syntheticIntensity answers.
//
// Build on the context's queue (the main thread for the main context). Large runs are saved and
// turned back into faults every saveEvery spectra, so that building keeps little in memory.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Error.h"

namespace tessivane {
class Chromatogram;
class DataLibrary;
class FragmentSpectrum;
class ManagedObjectContext;
class Spectrum;
class SpectrumModel;
}  // namespace tessivane

namespace tessivane::testing {

// The grid x = firstMz + spacing * i for i in [0, points).
struct MzGrid {
  double firstMz = 400.0;
  double spacing = 0.01;
  std::size_t points = 300;

  double mzAt(std::size_t index) const { return firstMz + spacing * static_cast<double>(index); }
  double lastMz() const { return mzAt(points == 0 ? 0 : points - 1); }
  // A spectrum model whose x axis is this grid.
  std::shared_ptr<SpectrumModel> spectrumModel() const;
};

// The m/z distance of neighbouring isotopes at charge 1 (13C - 12C).
inline constexpr double isotopeSpacing = 1.00335;

struct SyntheticFragment {
  double mz = 0.0;
  double relativeIntensity = 1.0;  // times the ion's height
};

struct SyntheticIon {
  double mz = 0.0;  // of the first isotope
  int charge = 1;   // isotopes lie isotopeSpacing / charge apart
  // The isotopes' heights relative to height, first isotope first; {1.0} for a single peak.
  std::vector<double> isotopeIntensities{1.0};
  double apexTime = 0.0;
  double timeSigma = 0.1;  // the elution profile's standard deviation, in time units
  double height = 1000.0;  // the apex intensity of an isotope of relative intensity 1.0
  std::vector<SyntheticFragment> fragments{};
  double isotopeDistance = isotopeSpacing;  // at charge 1
};

struct SyntheticRunSpec {
  std::vector<double> startTimes;  // of the MS1 spectra, in any order
  MzGrid grid{};
  double mzSigma = 0.005;  // the standard deviation of each m/z peak
  std::vector<SyntheticIon> ions{};
  // Added at every grid point, so that no spectrum is empty (an empty one would store placeholder
  // points); 0.01 over 20 points stays well below an extracted range's silencing threshold of 1.0.
  double baseline = 0.01;
  bool fragmentSpectra = false;
  bool parallelFragmentation = false;
  double fragmentTimeOffset = 0.001;
  MzGrid fragmentGrid{100.0, 0.01, 300};
  std::size_t saveEvery = 1000;  // 0: one save at the end
};

struct SyntheticRun {
  Chromatogram* run = nullptr;
  std::vector<Spectrum*> spectra;                  // in time order
  std::vector<FragmentSpectrum*> fragmentSpectra;  // in time order
};

// count start times first, first + step, ...
std::vector<double> evenStartTimes(std::size_t count, double first, double step);

// A peptide ion of mass at charge: the isotopes the peptide model predicts (up to the last of 1%
// or more), placed at the model's isotope step, the most intense with height at apexTime.
SyntheticIon peptideIon(double mass, int charge, double apexTime, double timeSigma, double height);

// The ion's height at time (its Gaussian elution profile), before isotope or m/z shape.
double elutionIntensity(const SyntheticIon& ion, double time);
// The m/z of an isotope of the ion.
double isotopeMz(const SyntheticIon& ion, std::size_t isotope);
// The MS1 intensity written at mz in the spectrum starting at time (baseline included).
double syntheticIntensity(const SyntheticRunSpec& spec, double mz, double time);
// The fragment intensity written at mz in the fragment spectrum starting at time.
double syntheticFragmentIntensity(const SyntheticRunSpec& spec, double mz, double time);

// Inserts the run with its spectra into context, writes every spectrum's points into library,
// links the spectra (deltaTimeMin, numberOfSpectra, duration set) and saves. The run's MS1 (and
// fragment) spectrum model is spec.grid's (spec.fragmentGrid's).
[[nodiscard]] Expected<SyntheticRun> buildSyntheticRun(ManagedObjectContext& context, DataLibrary& library,
                                                       const SyntheticRunSpec& spec);

}  // namespace tessivane::testing
