// ThresholdUnlinking - unlinking poorly identified peptides from their fragment spectra and their
// quantities, shared by the peptide panes of search results and of search groups: by score (a score
// strictly below the threshold is poor) or by expectation value (strictly above the significance
// level is poor). Values are compared as 32-bit floats, as typed; a missing value counts as 0.
// Main context, main thread; nothing is saved here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane {

class IonVolumeGroup;
class ManagedObjectContext;
class PeptideID;

enum class ThresholdType { databaseThreshold, significanceLevel };

// "databaseThreshold" or "significanceLevel"; none for any other name.
std::optional<ThresholdType> thresholdTypeNamed(std::string_view name);

// The threshold typed by the user: a finite number of 0 or more; none for anything else (empty
// text, words, negative numbers, NaN), which unlinks nothing.
std::optional<float> thresholdFromText(std::string_view text);

// Whether a peptide with value lies on the poor side of threshold.
bool isBeyondThreshold(float value, float threshold, ThresholdType type);

// The peptides on the poor side, in their order.
std::vector<PeptideID*> peptidesBeyondThreshold(std::span<PeptideID* const> peptides, float threshold, ThresholdType type);

// Unlinks each peptide from its fragment spectra, removes its ion volume from every group of
// ionVolumeGroups and zeroes its measured elution time and m/z. Answers the number of fragment
// spectra unlinked: each spectrum once, however many of peptides it was linked to.
std::size_t unlinkPeptidesFromFragmentSpectra(std::span<PeptideID* const> peptides,
                                              const std::vector<IonVolumeGroup*>& ionVolumeGroups);

// Deletes the groups of ionVolumeGroups left without volumes and lets context process its pending
// changes.
void deleteEmptiedIonVolumeGroups(ManagedObjectContext& context, const std::vector<IonVolumeGroup*>& ionVolumeGroups);

// How many of peptides are still linked to a fragment spectrum.
std::int64_t peptidesAssignedToFragmentSpectra(std::span<PeptideID* const> peptides);

// From this many peptides to unlink on, the unlinking shows a progress window.
inline constexpr std::size_t thresholdUnlinkingProgressCount = 51;
bool thresholdUnlinkingShowsProgress(std::size_t peptidesToUnlink);

// The alert that reports an unlinking by threshold: the number of fragment spectra unlinked and
// how many peptides are still assigned.
struct ThresholdUnlinkingReport {
  std::string messageText;
  std::string informativeText;
};
ThresholdUnlinkingReport thresholdUnlinkingReport(std::size_t unlinkedSpectra, std::int64_t stillAssigned);

}  // namespace tessivane
