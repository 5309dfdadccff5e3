// FragmentSpectrum - a fragment (MSn) spectrum with its precursor selections and assigned identifications.
#include "stored/FragmentSpectrum.h"

#include <algorithm>
#include <limits>

#include "numerics/spectrum/SpectrumModel.h"
#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/LogCategory.h"
#include "stored/MolecularMarker.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/runs/ChromatogramPeakShapeSample.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"

namespace tessivane {
namespace {

// Precursor m/z beyond which fragment intensity counts as lying above the precursor.
constexpr double precursorMZMargin = 2.0;

// Sorts a copy of the list, so the relationship itself keeps its order. A selection without an m/z
// counts as 0 and comes first: 650.3, none, 421.8 becomes none, 421.8, 650.3. The stable sort
// leaves selections of equal m/z in the order they were read.
std::vector<PrecursorSelection*> selectionsByMZ(const FragmentSpectrum& spectrum) {
  std::vector<PrecursorSelection*> selections = spectrum.precursorSelections();
  std::stable_sort(selections.begin(), selections.end(), [](const PrecursorSelection* a, const PrecursorSelection* b) {
    return a->mz().value_or(0.0) < b->mz().value_or(0.0);
  });
  return selections;
}

// The empty check must come first, since front() on an empty vector is undefined. A spectrum with
// one selection lacking its m/z gets 0, just like a spectrum without selections.
double lowestPrecursorMZ(const FragmentSpectrum* spectrum) {
  std::vector<PrecursorSelection*> selections = selectionsByMZ(*spectrum);
  return selections.empty() ? 0.0 : selections.front()->mz().value_or(0.0);
}

}  // namespace

FetchRequest FragmentSpectrum::fetchRequest() {
  FetchRequest request;
  request.entityName = std::string(entityName);
  return request;
}

// Both pointers must be non-null, as they are dereferenced. Each comparison reads and sorts the
// selections of both spectra anew, so the cost grows with the number of comparisons. Spectra with
// the same lowest m/z count as equivalent.
std::function<bool(const FragmentSpectrum*, const FragmentSpectrum*)> FragmentSpectrum::precursorComparator() {
  return [](const FragmentSpectrum* a, const FragmentSpectrum* b) { return lowestPrecursorMZ(a) < lowestPrecursorMZ(b); };
}

Chromatogram* FragmentSpectrum::chromatogram() const {
  if (Chromatogram* acquiring = precursorChromatogram()) return acquiring;
  return chromatogramDerived();
}

// Null is a valid answer here, also when there is a run but the run has no model. Callers that
// cannot handle null use spectrumModel instead.
std::shared_ptr<const SpectrumModel> FragmentSpectrum::describingSpectrumModel() const {
  if (std::shared_ptr<const SpectrumModel> own = mySpectrumModel()) return own;
  if (const Chromatogram* run = chromatogram()) return run->fragmentSpectrumModel();
  return nullptr;
}

// Never answers null. The default model is made anew and logged on each call that needs it, and it
// is not stored in the spectrum.
std::shared_ptr<const SpectrumModel> FragmentSpectrum::spectrumModel() const {
  if (std::shared_ptr<const SpectrumModel> model = describingSpectrumModel()) return model;
  logError(storedLogCategory, "Fatal error. A fragment spectrum requires a spectrum model describing it.");
  return std::make_shared<SpectrumModel>();
}

Expected<void> FragmentSpectrum::analyzePeaks() {
  if (Chromatogram* run = chromatogram()) return analyzeFragmentSpectrumPeaksOfChromatogram(*run);
  // The qualified name calls the base version directly; an unqualified call would come back to
  // this override and recurse without end.
  return SpectrumSingle::analyzePeaks();
}

double FragmentSpectrum::acquisitionTime() const {
  std::optional<double> stored = time();
  // The test is made in single precision, so a tiny stored time such as 1e-50 becomes 0 and counts
  // as missing. The value returned keeps its double precision.
  if (stored && static_cast<float>(*stored) != 0.0f) return *stored;
  // With a start of 12.0 and an end of 12.5 the answer is 12.25. A missing bound counts as 0, so
  // with neither bound the time is 0.
  return static_cast<float>((startX2().value_or(0.0) + endX2().value_or(0.0)) / 2.0);
}

bool FragmentSpectrum::parallelFragmentation() const {
  const Chromatogram* run = chromatogram();
  return run != nullptr && run->parallelFragmentation().value_or(false);
}

std::string FragmentSpectrum::precursorSelection() const {
  std::string text;
  for (const PrecursorSelection* selection : selectionsByMZ(*this)) {
    // The separator depends on the text so far and not on the position, so empty descriptions at
    // the start leave no leading "; ".
    if (!text.empty()) text += "; ";
    text += selection->description();
  }
  return text;
}

double FragmentSpectrum::maxIntensityOfPrecursors() const {
  double largest = 0.0;
  // The flag lets the first intensity replace the initial 0 even when it is negative: -3 and -5
  // give -3, not 0. A missing intensity counts as 0.
  bool any = false;
  for (const PrecursorSelection* selection : precursorSelections()) {
    const double intensity = selection->intensity().value_or(0.0);
    if (!any || intensity > largest) largest = intensity;
    any = true;
  }
  return largest;
}

std::optional<TextColor> FragmentSpectrum::colorOfPrecursorMZ() const {
  if (peptideIDs().empty()) return std::nullopt;
  return systemBlue;
}

bool FragmentSpectrum::intensityBeyondPrecursorIsSmallerThan(double threshold) const {
  std::vector<PrecursorSelection*> selections = precursorSelections();
  // The header's opposite question merely negates this answer, so it is true for a spectrum with
  // no selection or several.
  if (selections.size() != 1) return false;
  // The m/z is rounded to single precision before the margin is added: 500.25 gives a sum starting
  // at 502.25.
  const double from = static_cast<float>(selections.front()->mz().value_or(0.0)) + precursorMZMargin;
  const double sum = ySumBetweenXAndX(*this, from, endX().value_or(0.0));
  // The comparison is strict, so a sum equal to the threshold answers false.
  return static_cast<float>(threshold) > sum;
}

// Unlike other spectra, a centroided fragment spectrum is still asked about the peak's maximum.
std::optional<Interval> FragmentSpectrum::peakExtensionWithMaximumAtX(double x) const {
  return spectrumModel()->peakExtensionWithMaximumAtX(x);
}

void FragmentSpectrum::addPeptideIDsObject(PeptideID* peptideID) {
  if (peptideID == nullptr) return;
  RelationshipSet identifications = mutablePeptideIDs();
  // Checking membership first keeps a repeated call from touching the relationship. A failed
  // insertion is only logged, so the caller does not learn of it.
  if (identifications.contains(peptideID)) return;
  if (Expected<void> added = identifications.insert(peptideID); !added)
    logError(storedLogCategory, added.error().message());
}

void FragmentSpectrum::removePeptideIDsObject(PeptideID* peptideID) {
  if (peptideID == nullptr) return;
  RelationshipSet identifications = mutablePeptideIDs();
  if (!identifications.contains(peptideID)) return;
  if (Expected<void> removed = identifications.erase(peptideID); !removed)
    logError(storedLogCategory, removed.error().message());
}

std::optional<double> FragmentSpectrum::collisionEnergy() const {
  return primitiveValue<std::optional<double>>(Keys::collisionEnergy);
}
void FragmentSpectrum::setCollisionEnergy(std::optional<double> value) {
  setPrimitiveValue(Keys::collisionEnergy, value);
}
std::optional<std::int16_t> FragmentSpectrum::fragmentationLevel() const {
  return primitiveValue<std::optional<std::int16_t>>(Keys::fragmentationLevel);
}
void FragmentSpectrum::setFragmentationLevel(std::optional<std::int16_t> value) {
  setPrimitiveValue(Keys::fragmentationLevel, value);
}
// The raw stored value, which may be missing or 0; acquisitionTime puts the middle of the
// acquisition in its place.
std::optional<double> FragmentSpectrum::time() const {
  return primitiveValue<std::optional<double>>(Keys::time);
}
void FragmentSpectrum::setTime(std::optional<double> value) {
  setPrimitiveValue(Keys::time, value);
}

std::vector<PrecursorSelection*> FragmentSpectrum::precursorSelections() const {
  return toManyValue<PrecursorSelection>(Keys::precursorSelections);
}
RelationshipSet FragmentSpectrum::mutablePrecursorSelections() {
  return mutableSetValue(Keys::precursorSelections);
}
std::vector<PeptideID*> FragmentSpectrum::peptideIDs() const {
  return toManyValue<PeptideID>(Keys::peptideIDs);
}
// Changes to the identifications go through this set, as in addPeptideIDsObject; the vector from
// peptideIDs is only a list to read.
RelationshipSet FragmentSpectrum::mutablePeptideIDs() {
  return mutableSetValue(Keys::peptideIDs);
}
std::vector<MolecularMarker*> FragmentSpectrum::molecularMarkers() const {
  return toManyValue<MolecularMarker>(Keys::molecularMarkers);
}
RelationshipSet FragmentSpectrum::mutableMolecularMarkers() {
  return mutableSetValue(Keys::molecularMarkers);
}

}  // namespace tessivane
