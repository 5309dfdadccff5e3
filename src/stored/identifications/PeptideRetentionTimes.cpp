// PeptideRetentionTimes - where peptide identifications, joined identifications and protein group
// peptides elute: in their own chromatogram and, carried over through the chromatogram group, in
// any other one.
#include <cmath>

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/extraction/ChromatogramIsotopeRatios.h"
#include "stored/identifications/PeptideMassConstants.h"
#include "stored/quantification/ChromatogramRetentionTimes.h"

namespace tessivane {
namespace {

// Peak widths around a time within which a retention time is refined.
constexpr std::int64_t peptideStaticPeakWidths = 1;
// Used when a time is refined in another chromatogram with the keep-static flag, and when a
// missing measured time is sought in the own chromatogram.
constexpr std::int64_t peptideLocalPeakWidths = 4;
// The widest window, for times carried over from another chromatogram without the keep-static
// flag, where the peak may lie further from the converted time.
constexpr std::int64_t peptideCarriedPeakWidths = 14;

// The time of the highest point of the m/z's extracted chromatogram near time; none without a
// chromatogram, 0 when the chromatogram has no points there.
std::optional<double> refinedPeptideTime(Chromatogram* chromatogram, double mz, double time, std::int64_t peakWidths) {
  if (chromatogram == nullptr) return std::nullopt;
  return preciseRetentionTimeOfMZLocalToTimeWithinPeakWidthIntervals(*chromatogram, mz, time, peakWidths).value_or(0.0);
}

// time, from the own chromatogram's time into target's through the own group, when there is one.
double carriedPeptideTime(double time, ChromatogramGroup* group, Chromatogram* own, Chromatogram* target) {
  // Without a group or an own chromatogram there is nothing to convert with, so the time is taken
  // over unchanged.
  if (group == nullptr || own == nullptr) return time;
  return group->convertTimeFromChromatogramToChromatogram(time, own, target);
}

bool isNoPeptideTime(std::optional<double> time) {
  return !time || *time == 0.0;
}  // NaN counts as a time

}  // namespace

// ---- peptide identifications

Chromatogram* PeptideID::ownChromatogram() const {
  DatabaseSearchResult* result = databaseSearchResult();
  return result != nullptr ? result->chromatogram() : nullptr;
}

ChromatogramGroup* PeptideID::ownChromatogramGroup() const {
  DatabaseSearchResult* result = databaseSearchResult();
  return result != nullptr ? result->chromatogramGroup() : nullptr;
}

double PeptideID::retentionTime() const {
  // The measured time wins over the stated one. The test for greater than zero lets a missing,
  // zero, negative or NaN time fall through to the next source.
  if (double measured = elutionTimeMeasured().value_or(0.0); measured > 0) return measured;
  if (double stated = elutionTime().value_or(0.0); stated > 0) return stated;
  double sum = 0;
  std::size_t count = 0;
  for (FragmentSpectrum* spectrum : fragmentSpectrum()) {
    // Spectra without a time count neither in the sum nor in the divisor: 10.0, none and 12.0 give
    // 22.0 / 2 = 11.0.
    if (std::optional<double> time = spectrum->time()) {
      sum += *time;
      ++count;
    }
  }
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

std::optional<double> PeptideID::staticRetentionTime() {
  std::optional<double> time = elutionTime();
  // The order is the reverse of retentionTime: the stated time comes first, and the measured one
  // only stands in when the stated one is missing or 0.
  if (time.value_or(0.0) == 0.0) time = elutionTimeMeasured();
  Chromatogram* own = ownChromatogram();
  if (own == nullptr) return time;
  std::optional<double> refined =
      refinedPeptideTime(own, mz().value_or(0.0), time.value_or(0.0), peptideStaticPeakWidths);
  if (!refined) return time;
  // The refined time is written back only when no stated time was set, and later calls then start
  // from it. A stated time stays as it is, even though the refined one is returned.
  if (elutionTime().value_or(0.0) == 0.0) setElutionTime(*refined);
  return refined;
}

double PeptideID::retentionTimeInChromatogram(Chromatogram* chromatogram, bool keepStatic) {
  const double retention = retentionTime();
  Chromatogram* own = ownChromatogram();
  // A null chromatogram is treated like the own one and goes on to the branches below.
  if (chromatogram != nullptr && chromatogram != own) {
    // The time is first converted into the target chromatogram and only then refined there; a
    // search around the unconverted time could miss the peak or land on another one.
    const double carried = carriedPeptideTime(retention, ownChromatogramGroup(), own, chromatogram);
    return refinedPeptideTime(chromatogram, mz().value_or(0.0), carried,
                              keepStatic ? peptideLocalPeakWidths : peptideCarriedPeakWidths)
        .value_or(carried);
  }
  if (keepStatic) return staticRetentionTime().value_or(0.0);
  // A time measured by an earlier call is returned without a new search. A stored 0 does not
  // count, so the search is repeated in that case.
  if (std::optional<double> measured = elutionTimeMeasured(); !isNoPeptideTime(measured)) return *measured;
  // The search centres on the stated time, not on the retention time read above, which may be an
  // average over the fragment spectra.
  std::optional<double> refined =
      refinedPeptideTime(own, mz().value_or(0.0), elutionTime().value_or(0.0), peptideLocalPeakWidths);
  if (!refined) return retention;  // not linked: nothing to measure in
  // Kept so that the next call returns early, and because retentionTime prefers a positive
  // measured time from now on.
  setElutionTimeMeasured(*refined);
  return *refined;
}

std::vector<double> PeptideID::isotopeRatiosAtTime(std::optional<double> time, Chromatogram* chromatogram) const {
  if (!time || chromatogram == nullptr) return {};
  return isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*chromatogram, mz().value_or(0.0), charge().value_or(0),
                                                              time);
}

// ---- joined identifications

ChromatogramGroup* PeptideIDJoined::ownChromatogramGroup() const {
  DatabaseSearchJoin* join = databaseSearchJoin();
  return join != nullptr ? join->chromatogramGroup() : nullptr;
}

double PeptideIDJoined::retentionTimeInChromatogram(Chromatogram* chromatogram) {
  const double retention = retentionTime();
  Chromatogram* own = ownChromatogram();
  // In the own chromatogram the retention time is returned as it stands; unlike for a plain
  // identification, nothing is refined or stored.
  if (chromatogram == nullptr || chromatogram == own) return retention;
  const double carried = carriedPeptideTime(retention, ownChromatogramGroup(), own, chromatogram);
  // The peak is sought by peptide mass and charge state instead of by m/z, and when nothing is
  // found the converted time is the answer.
  return preciseRetentionTimeOfPeptideMassAtChargeStateLocalToTimeWithinPeakWidthIntervals(
             *chromatogram, massFromMZAndCharge(), charge().value_or(0), carried, peptideCarriedPeakWidths)
      .value_or(carried);
}

// ---- protein group peptides

namespace {
ProteinGroup* proteinGroupOfPeptide(const Peptide& peptide) {
  Protein* protein = peptide.protein();
  return protein != nullptr ? protein->proteinGroup() : nullptr;
}
}  // namespace

Chromatogram* Peptide::ownChromatogram() const {
  ProteinGroup* group = proteinGroupOfPeptide(*this);
  return group != nullptr ? group->chromatogram() : nullptr;
}

ChromatogramGroup* Peptide::ownChromatogramGroup() const {
  ProteinGroup* group = proteinGroupOfPeptide(*this);
  return group != nullptr ? group->chromatogramGroup() : nullptr;
}

double Peptide::retentionTime() const {
  if (double measured = elutionTimeMeasured().value_or(0.0); measured > 0) return measured;
  // Unlike an identification, this has no fragment spectra to average, so a peptide with neither
  // time gives 0.0.
  return elutionTime().value_or(0.0);
}

void Peptide::setRetentionTime(double time) {
  setElutionTime(time);
  // The old measured time has to go, or retentionTime would go on preferring it to the new one.
  // With 0 stored, the next lookup in the own chromatogram measures again around the new time.
  setElutionTimeMeasured(0.0);
}

std::optional<double> Peptide::staticRetentionTime() {
  std::optional<double> time = elutionTime();
  // This happens before the early return below, so even a peptide without chromatogram or charge
  // loses its measured time. The next lookup without the static flag then measures afresh.
  setElutionTimeMeasured(0.0);
  const std::int32_t charge = chargeState().value_or(0);
  Chromatogram* own = ownChromatogram();
  // Without a charge there is no m/z to search for, and the division below would be by zero.
  if (own == nullptr || charge == 0) return time;
  // The m/z of the protonated peptide: a mass of 1000 at charge 2 gives 500 plus one proton mass,
  // since each charge brings its own proton.
  const double mz = monoisotopicMass() / charge + peptideProtonMass;
  std::optional<double> refined = refinedPeptideTime(own, mz, time.value_or(0.0), peptideStaticPeakWidths);
  // The refined time is returned but not stored, so the stated time remains the starting point for
  // each call.
  return refined ? refined : time;
}

double Peptide::retentionTimeInChromatogram(Chromatogram* chromatogram, bool keepStatic) {
  // Read first, because the static branch below resets the measured time that this value may come
  // from.
  const double retention = retentionTime();
  const std::int32_t charge = chargeState().value_or(0);
  Chromatogram* own = ownChromatogram();
  if (chromatogram != nullptr && chromatogram != own) {
    const double carried = carriedPeptideTime(retention, ownChromatogramGroup(), own, chromatogram);
    // The converted time still holds without a charge; only the refinement needs the m/z.
    if (charge == 0) return carried;
    const double mz = monoisotopicMass() / charge + peptideProtonMass;
    std::optional<double> refined =
        refinedPeptideTime(chromatogram, mz, carried, keepStatic ? peptideLocalPeakWidths : peptideCarriedPeakWidths);
    // The helper gives 0.0 when the chromatogram has no points near the time, so 0.0 means nothing
    // found, and the converted time is the better answer.
    return refined && *refined != 0.0 ? *refined : carried;  // a NaN counts as found
  }
  if (keepStatic) return staticRetentionTime().value_or(0.0);
  if (std::optional<double> measured = elutionTimeMeasured(); !isNoPeptideTime(measured)) return *measured;
  // Nothing is measured or stored here, so a charge set later still leads to a real search.
  if (charge == 0) return elutionTime().value_or(0.0);
  const double mz = monoisotopicMass() / charge + peptideProtonMass;
  std::optional<double> refined = refinedPeptideTime(own, mz, elutionTime().value_or(0.0), peptideLocalPeakWidths);
  // Only a missing own chromatogram gets here; the measured time is left unset, so the search can
  // run once the peptide is linked to one.
  if (!refined) return retention;
  setElutionTimeMeasured(*refined);
  return *refined;
}

std::vector<double> Peptide::isotopeRatiosAtTime(std::optional<double> time, Chromatogram* chromatogram) {
  // Without a time or a chromatogram the answer is an empty list, not a list of zeros.
  if (!time || chromatogram == nullptr) return {};
  return isotopeRatiosWithFirstIsotopeAtWithChargeStateAtTime(*chromatogram, mzValue(), chargeState().value_or(0),
                                                              time);
}

}  // namespace tessivane
