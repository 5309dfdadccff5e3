// SyntheticRun - builds a saved, linked run of synthetic profile spectra.
#include "support/stored/SyntheticRun.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/DataLibrary.h"
#include "numerics/chemistry/PeptideModel.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/runs/ChromatogramSerialSpectra.h"

namespace tessivane::testing {
namespace {

// Builds a stored run of profile spectra whose intensities follow a formula, and evaluates the
// same formula at single points so that tests know what to expect. A point is the baseline plus,
// for each ion, a Gaussian in m/z scaled by a Gaussian in time. RunBuilder makes the run and its
// folders, adds the spectra in time order, saves, links them and saves again. The grid code and
// the pointwise functions share this reach, so both cut a peak at the same distance, where it has
// fallen to about 4e-6 of its height.
constexpr double peakReachInSigmas = 5.0;

// Not normalised: it is 1 at offset 0 and about 0.607 at one sigma, so a factor in front of it is
// the height at the apex. Sigma must not be zero.
double gaussian(double offset, double sigma) {
  return std::exp(-0.5 * (offset / sigma) * (offset / sigma));
}

// Adds a Gaussian m/z peak of height at mz to the intensities on grid, within its reach.
void addPeak(const MzGrid& grid, double mz, double height, double mzSigma, std::vector<double>& intensities) {
  // An empty grid has no last index to clamp to below.
  if (height <= 0.0 || grid.points == 0) return;
  const double reach = peakReachInSigmas * mzSigma;
  // The first and last grid index within reach. On a grid from 400 by 0.01, a peak at 412.5 with
  // mzSigma 0.005 reaches 0.025 to each side, so 1247.5 rounds up to 1248 and 1252.5 down to 1252:
  // five points.
  const double from = std::ceil((mz - reach - grid.firstMz) / grid.spacing);
  const double to = std::floor((mz + reach - grid.firstMz) / grid.spacing);
  const double lastIndex = static_cast<double>(grid.points - 1);
  // The index stays a double until it is clamped, as a negative value must not be converted to
  // std::size_t. A peak wholly off the grid gives an empty loop, and one at the edge is cut there.
  for (double i = std::max(from, 0.0); i <= std::min(to, lastIndex); ++i) {
    const auto index = static_cast<std::size_t>(i);
    intensities[index] += height * gaussian(grid.mzAt(index) - mz, mzSigma);
  }
}

std::vector<double> ms1Intensities(const SyntheticRunSpec& spec, double time) {
  std::vector<double> intensities(spec.grid.points, spec.baseline);
  for (const SyntheticIon& ion : spec.ions) {
    const double elution = elutionIntensity(ion, time);
    for (std::size_t isotope = 0; isotope < ion.isotopeIntensities.size(); ++isotope)
      addPeak(spec.grid, isotopeMz(ion, isotope), elution * ion.isotopeIntensities[isotope], spec.mzSigma,
              intensities);
  }
  return intensities;
}

// No isolation window applies here: the fragments of every ion go into each fragment spectrum,
// whatever the m/z of the ion.
std::vector<double> fragmentIntensities(const SyntheticRunSpec& spec, double time) {
  std::vector<double> intensities(spec.fragmentGrid.points, spec.baseline);
  for (const SyntheticIon& ion : spec.ions) {
    const double elution = elutionIntensity(ion, time);
    for (const SyntheticFragment& fragment : ion.fragments)
      addPeak(spec.fragmentGrid, fragment.mz, elution * fragment.relativeIntensity, spec.mzSigma, intensities);
  }
  return intensities;
}

std::vector<double> gridMzValues(const MzGrid& grid) {
  std::vector<double> mz(grid.points);
  for (std::size_t i = 0; i < grid.points; ++i) mz[i] = grid.mzAt(i);
  return mz;
}

// Writes the spectrum's points as the file name in folder.
Expected<void> writePoints(Spectrum& spectrum, const std::vector<double>& mz, const std::vector<double>& intensities,
                           const std::string& folder, const std::string& name) {
  return spectrum.importPointsWithXValuesYValuesToRelativeFilePath(mz, intensities, folder + "/" + name);
}

// Serves for one run: build() moves result_ out, so call it once. The context, library and spec
// are held by reference and must outlive the builder.
class RunBuilder {
public:
  RunBuilder(ManagedObjectContext& context, DataLibrary& library, const SyntheticRunSpec& spec)
      : context_(context), library_(library), spec_(spec) {}

  Expected<SyntheticRun> build() {
    if (Expected<void> made = makeRun(); !made) return unexpected(made.error());
    // Sorted in a copy, since the spec is const; file numbers and the order of result_.spectra
    // then follow acquisition time.
    std::vector<double> times = spec_.startTimes;
    std::sort(times.begin(), times.end());
    const std::vector<double> mz = gridMzValues(spec_.grid);
    const std::vector<double> fragmentMz = gridMzValues(spec_.fragmentGrid);
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (Expected<void> added = addSpectrum(times[i], i, mz); !added) return unexpected(added.error());
      // The fragment intensities are computed at the shifted time, so an ion's elution differs
      // slightly from that in the MS1 spectrum before it.
      if (spec_.fragmentSpectra)
        if (Expected<void> added = addFragmentSpectrum(times[i] + spec_.fragmentTimeOffset, i, fragmentMz); !added)
          return unexpected(added.error());
      // Counts start times, not spectra. With saveEvery 2 and five times it saves after the second
      // and fourth, and the save after the loop takes the fifth; 0 leaves only that last one.
      if (spec_.saveEvery != 0 && (i + 1) % spec_.saveEvery == 0)
        if (Expected<void> saved = saveAndFault(); !saved) return unexpected(saved.error());
    }
    if (Expected<void> saved = saveAndFault(); !saved) return unexpected(saved.error());
    generateSerialSpectrumRelationshipWithImportManager(*result_.run, nullptr);
    if (spec_.fragmentSpectra) generateSerialFragmentSpectrumRelationshipWithImportManager(*result_.run, nullptr);
    analyzeForDeltaTimeMin(*result_.run);
    // The serial links and the time step are set after the previous save, so they need this one to
    // reach the store.
    if (Expected<void> saved = saveAndFault(); !saved) return unexpected(saved.error());
    return std::move(result_);
  }

private:
  Expected<void> makeRun() {
    Expected<Chromatogram*> run = context_.insertNewObject<Chromatogram>(Chromatogram::entityName);
    if (!run) return unexpected(run.error());
    result_.run = *run;
    result_.run->setChromatogramName("Synthetic");
    result_.run->setParallelFragmentation(spec_.parallelFragmentation);
    result_.run->setSpectrumModel(spec_.grid.spectrumModel());
    if (spec_.fragmentSpectra) result_.run->setFragmentSpectrumModel(spec_.fragmentGrid.spectrumModel());
    Expected<std::string> runFolder = library_.createDataFolderForChromatogramWithBaseName("Synthetic");
    if (!runFolder) return unexpected(runFolder.error());
    result_.run->setDataFolderRelativePath(*runFolder);
    // This call is given the run rather than the folder path, so the path is set on the run first.
    Expected<std::string> acquired = library_.relativePathForSpectrumFolderOfChromatogram(*result_.run, true);
    if (!acquired) return unexpected(acquired.error());
    acquiredFolder_ = *acquired;
    return {};
  }

  // Makes a spectrum of either kind lasting a single instant. The caller links it to the run,
  // because the two kinds use different setters for that.
  template <typename T>
  Expected<T*> newSpectrum(double start) {
    Expected<T*> spectrum = context_.insertNewObject<T>(T::entityName);
    if (!spectrum) return spectrum;
    (*spectrum)->setStartX2(start);
    (*spectrum)->setEndX2(start);
    (*spectrum)->setPolarity(true);
    (*spectrum)->setCentroided(false);
    return spectrum;
  }

  Expected<void> addSpectrum(double start, std::size_t number, const std::vector<double>& mz) {
    Expected<Spectrum*> spectrum = newSpectrum<Spectrum>(start);
    if (!spectrum) return unexpected(spectrum.error());
    (*spectrum)->setChromatogramNative(result_.run);
    result_.spectra.push_back(*spectrum);
    // Both kinds of spectra share one folder, and the prefixes ms1 and ms2 keep their names apart;
    // equal numbers mean the same entry of the sorted start times.
    return writePoints(**spectrum, mz, ms1Intensities(spec_, start), acquiredFolder_, fmt::format("ms1-{}", number));
  }

  Expected<void> addFragmentSpectrum(double start, std::size_t number, const std::vector<double>& mz) {
    Expected<FragmentSpectrum*> spectrum = newSpectrum<FragmentSpectrum>(start);
    if (!spectrum) return unexpected(spectrum.error());
    (*spectrum)->setPrecursorChromatogram(result_.run);
    result_.fragmentSpectra.push_back(*spectrum);
    return writePoints(**spectrum, mz, fragmentIntensities(spec_, start), acquiredFolder_,
                       fmt::format("ms2-{}", number));
  }

  // Saves, then turns the spectra back into faults, which drops their decoded points.
  Expected<void> saveAndFault() {
    // Saving comes first, and a failed save returns before any spectrum is refreshed. Each call
    // refreshes all spectra made so far, not just those added since the last save.
    if (Expected<void> saved = context_.save(); !saved) return saved;
    for (Spectrum* spectrum : result_.spectra) (void)context_.refreshObject(spectrum);
    for (FragmentSpectrum* spectrum : result_.fragmentSpectra) (void)context_.refreshObject(spectrum);
    return {};
  }

  ManagedObjectContext& context_;
  DataLibrary& library_;
  const SyntheticRunSpec& spec_;
  SyntheticRun result_;
  std::string acquiredFolder_;
};

}  // namespace

// Starts from the standard model and replaces only the x axis, as x = firstMz + spacing * i: with
// 400 and 0.01, index 1250 lies at 412.5.
std::shared_ptr<SpectrumModel> MzGrid::spectrumModel() const {
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  model->setXAxisModelCoefficients({firstMz, spacing});
  return model;
}

// Multiplies instead of adding step repeatedly, so rounding errors do not pile up over a long run.
std::vector<double> evenStartTimes(std::size_t count, double first, double step) {
  std::vector<double> times(count);
  for (std::size_t i = 0; i < count; ++i) times[i] = first + step * static_cast<double>(i);
  return times;
}

// The mass is that of the neutral molecule, and each charge adds one proton: mass 1000 at charge 2
// gives 500 + 1.007 = 501.007. The charge must be positive.
SyntheticIon peptideIon(double mass, int charge, double apexTime, double timeSigma, double height) {
  SyntheticIon ion{.mz = mass / charge + PeptideModel::protonMass,
                   .charge = charge,
                   .isotopeIntensities = {},
                   .apexTime = apexTime,
                   .timeSigma = timeSigma,
                   .height = height,
                   .isotopeDistance = PeptideModel::isotopeSpacing};
  const PeptideModel::IsotopeRatios ratios = PeptideModel::relativeIsotopeRatiosForMass(mass);
  // Only trailing ratios below 0.01 are then dropped, so each remaining index still gives the
  // isotope's place for isotopeMz: 1, 0.5, 0.005, 0.02 stays whole, while 1, 0.5, 0.02, 0.005
  // loses its last.
  ion.isotopeIntensities.assign(ratios.begin(), ratios.end());
  while (!ion.isotopeIntensities.empty() && ion.isotopeIntensities.back() < 0.01) ion.isotopeIntensities.pop_back();
  return ion;
}

// Unlike the m/z peaks, the profile has no cut-off in time.
double elutionIntensity(const SyntheticIon& ion, double time) {
  return ion.height * gaussian(time - ion.apexTime, ion.timeSigma);
}

double isotopeMz(const SyntheticIon& ion, std::size_t isotope) {
  // Isotopes lie closer together at higher charge: a distance of 1.003 becomes about 0.50 at
  // charge 2. A charge below 1 counts as 1, which avoids dividing by zero.
  return ion.mz + static_cast<double>(isotope) * ion.isotopeDistance / std::max(ion.charge, 1);
}

// Sums over all ions, so overlapping peaks add up as they do in the spectra. It takes any m/z, but
// a stored point corresponds to it only at an m/z of the grid.
double syntheticIntensity(const SyntheticRunSpec& spec, double mz, double time) {
  double intensity = spec.baseline;
  for (const SyntheticIon& ion : spec.ions)
    for (std::size_t isotope = 0; isotope < ion.isotopeIntensities.size(); ++isotope) {
      const double offset = mz - isotopeMz(ion, isotope);
      if (std::abs(offset) <= peakReachInSigmas * spec.mzSigma)
        intensity += elutionIntensity(ion, time) * ion.isotopeIntensities[isotope] * gaussian(offset, spec.mzSigma);
    }
  return intensity;
}

// Pass the fragment spectrum's own start, which includes fragmentTimeOffset, not that of its MS1
// spectrum.
double syntheticFragmentIntensity(const SyntheticRunSpec& spec, double mz, double time) {
  double intensity = spec.baseline;
  for (const SyntheticIon& ion : spec.ions)
    for (const SyntheticFragment& fragment : ion.fragments) {
      const double offset = mz - fragment.mz;
      if (std::abs(offset) <= peakReachInSigmas * spec.mzSigma)
        intensity += elutionIntensity(ion, time) * fragment.relativeIntensity * gaussian(offset, spec.mzSigma);
    }
  return intensity;
}

// On an error, objects already inserted or saved stay in the context; nothing here removes them.
Expected<SyntheticRun> buildSyntheticRun(ManagedObjectContext& context, DataLibrary& library,
                                         const SyntheticRunSpec& spec) {
  return RunBuilder(context, library, spec).build();
}

}  // namespace tessivane::testing
