// CorrelatedPeptideQuantification - the quantities of an identified peptide in one run: its own ion
// volume, and related volumes for its partner under the run's molecular references and, for a
// search identification, for its reference peptide in the run's reference protein group.
//
// Two callers with their own rules: the correlation quantifies an identification as it links it
// (quantify), the quantification of a container's peptides quantifies identifications linked before
// and protein group peptides (quantifyLinkedIdentification, quantifyGroupPeptide).
//
// One per worker: it owns the chromatographic fit's work objects and the settings, and keeps no
// stored object. Used on the queue of the context that holds the run and the peptides.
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
class ManagedObjectContext;
class Peptide;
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
  // the ion volume group groupID; made in the identification's context, not yet in any group. The
  // molecular reference partner follows the isotope choice; an isotope pattern without quantity
  // gives a volume of 0.
  std::shared_ptr<IonVolume> quantify(PeptideID& identification, Chromatogram& run, double t,
                                      const ManagedObjectID& groupID);
  // The same for an identification linked before, measured at its m/z in single precision, except:
  // the partners are measured at one m/z each, and an isotope pattern without quantity gives no
  // volume (nullptr).
  std::shared_ptr<IonVolume> quantifyLinkedIdentification(PeptideID& identification, Chromatogram& run, double t,
                                                          const ManagedObjectID& groupID);
  // A protein group peptide's volume at its m/z for charge (its mass over the charge plus a proton),
  // with the molecular reference partner when that lies higher in m/z; nullptr when no quantity is
  // found. Made in the peptide's context.
  std::shared_ptr<IonVolume> quantifyGroupPeptide(Peptide& peptide, std::int64_t charge, Chromatogram& run, double t,
                                                  const ManagedObjectID& groupID);

private:
  CorrelatedPeptideQuantification(CorrelationQuantificationSettings settings, MarquardtFit fit);

  // Who a volume quantifies and where it goes.
  struct VolumeOwner {
    ManagedObjectID objectID;
    ManagedObjectContext* context;
    ManagedObjectID groupID;
  };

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
  // None when the isotope pattern gives no quantity.
  std::optional<double> quantityAt(Chromatogram& run, const QuantityRequest& request);
  std::shared_ptr<IonVolume> mainVolume(const VolumeOwner& owner, double quantity, double mz, double t) const;
  // The partner at mz + shift, measured at that one m/z relative to mz, related to volume.
  void addSingleMZPartner(const VolumeOwner& owner, Chromatogram& run, const std::shared_ptr<IonVolume>& volume,
                          const ManagedObjectID& referenceID, double mz, double shift, double t);
  // The reference peptide's partner of an identification, when the run's reference protein group
  // holds it and it lies far enough away.
  void addReferencePeptidePartner(const VolumeOwner& owner, Chromatogram& run, PeptideID& identification,
                                  const std::shared_ptr<IonVolume>& volume, double mz, std::int64_t charge, double t);
  std::shared_ptr<IonVolume> referenceVolume(const VolumeOwner& owner, double quantity,
                                             const ManagedObjectID& referenceID, double mz, double t,
                                             const std::shared_ptr<IonVolume>& norm) const;

  CorrelationQuantificationSettings settings_;
  MarquardtFit fit_;
};

}  // namespace tessivane
