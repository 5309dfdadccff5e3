// CorrelatedPeptideQuantification - the quantities of a peptide identification just linked to a
// fragment spectrum, in one run: its own ion volume, and related volumes for its partner under the
// run's molecular references and for its reference peptide in the run's reference protein group.
//
// One per worker: it owns the chromatographic fit's work objects and the settings, and keeps no
// stored object. Used on the queue of the context that holds the run and the identifications.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "numerics/MarquardtFit.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/groups/IonVolume.h"

namespace tessivane {

class Chromatogram;
class PeptideID;

// The user defaults that choose how the peptides are quantified.
struct CorrelationQuantificationSettings {
  inline static constexpr std::string_view referenceQuantityByPeakHeightComparisonKey =
      "referenceQuantityByPeakHeightComparison";
  inline static constexpr std::string_view multipleIsotopePeptideQuantificationKey =
      "multipleIsotopePeptideQuantification";

  std::int64_t baseType = 1;       // 1: fitted peak area ("quantifyByPeakMatching"), 2: data integral
  std::int64_t referenceType = 1;  // 3 with peak height comparison, else the base type
  bool multipleIsotopes = false;   // the isotope pattern rather than one m/z

  static CorrelationQuantificationSettings fromDefaults();
};

class CorrelatedPeptideQuantification {
public:
  // A reference partner is quantified only when it lies further than this from the peptide, in m/z.
  static constexpr double minimumReferenceShift = 0.2;
  static constexpr double protonMass = 1.007276466812;

  // Allocates the chromatographic fit's work objects (the model's error when it cannot).
  [[nodiscard]] static Expected<std::unique_ptr<CorrelatedPeptideQuantification>> make(
      CorrelationQuantificationSettings settings);

  // The molecular references of the run (0 without group).
  static std::int64_t numberOfMolecularReferences(const Chromatogram& run);

  // The identification's volume in run at time t, with its reference partners related to it, for
  // the ion volume group groupID; made in the identification's context, not yet in any group.
  std::shared_ptr<IonVolume> quantify(PeptideID& identification, Chromatogram& run, double t,
                                      const ManagedObjectID& groupID);

private:
  CorrelatedPeptideQuantification(CorrelationQuantificationSettings settings, MarquardtFit fit);

  // The quantity of mz (or of the isotope pattern of mass at charge) at t, as type asks, relative to
  // referenceMZ when that is not 0; the relative quantity when relative is set.
  struct QuantityRequest {
    double mz;
    double mass;
    std::int64_t charge;
    double t;
    double referenceMZ;
    std::int64_t type;
    bool relative;
    bool isotopePattern;
  };
  double quantityAt(Chromatogram& run, const QuantityRequest& request);
  std::shared_ptr<IonVolume> referenceVolume(PeptideID& identification, double quantity, const ManagedObjectID& groupID,
                                             const ManagedObjectID& referenceID, double mz, double t,
                                             const std::shared_ptr<IonVolume>& norm) const;

  CorrelationQuantificationSettings settings_;
  MarquardtFit fit_;
};

}  // namespace tessivane
