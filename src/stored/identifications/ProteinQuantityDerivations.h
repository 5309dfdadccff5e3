// ProteinQuantityDerivations - the four ways a protein's quantity in a chromatogram is derived from
// its peptides' quantities there: the sum normalised to protein mass, the average of the top three
// peptides, and the median and the average of all relative peptide quantities.
//
// Each peptide enters as a PeptideContribution: its sequence, whether it may count at all (with a
// reference protein group: whether its reference peptide belongs to that group) and its ion volume
// for the chromatogram and reference object. Only an ion volume of acceptable quality is a
// measurement. Sums and averages read the normalised values as 32-bit floats and add in double
// precision; the median keeps the values as they are. Results never depend on the order of the
// peptides, except which of equal values comes first where only the value matters.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tessivane {

struct PeptideContribution {
  std::string sequence;
  bool counts = true;            // false: the reference peptide lies outside the reference protein group
  bool hasIonVolume = false;     // an ion volume exists for the chromatogram and reference
  bool acceptable = false;       // that volume is of acceptable quality
  double normalizedValue = 0.0;  // its normalised value (0 without volume)
  bool isMeasurement() const { return counts && hasIonVolume && acceptable; }
};

// The sum of the measurements per protein mass in kDa (massInKDa at most 0 or none: 0). With
// collapseSequences, each sequence counts once, by its largest measurement.
double sumOfPeptideQuantitiesNormalizedToMass(const std::vector<PeptideContribution>& peptides,
                                              std::optional<double> massInKDa, bool collapseSequences);

// The mean of the three highest measurements of distinct sequences, rounded to a float; 0 when
// there is none. A peptide that is no measurement does not take its sequence's place.
float averageOfTopThreePeptides(const std::vector<PeptideContribution>& peptides);

// The median of all measurements (0 for none; the middle value itself for an odd count, the mean
// of the two middle ones for an even count).
double medianOfPeptideQuantities(const std::vector<PeptideContribution>& peptides);

// The mean of all measurements, rounded to a float; none when there is no measurement.
std::optional<float> averageOfPeptideQuantities(const std::vector<PeptideContribution>& peptides);

}  // namespace tessivane
