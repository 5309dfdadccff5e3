// ChromatogramProteinQuantities - the quantities of many proteins in one chromatogram derived
// anew, as calculateQuantityForChromatogram derives each: what they share (the chromatogram's keys
// and reference groups, the user defaults that choose the derivation, the normalisation of each
// ion volume group, the memory of the table being edited) is found once. A protein's table is written back only when a value changed.
// Used on the thread of the chromatogram's context, while its reference groups stay as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {

class Chromatogram;
class IonVolumeGroupNormalizations;
class ManagedObject;
class MolecularReferenceGroup;
class Protein;
class ProteinID;

class ChromatogramProteinQuantities {
public:
  explicit ChromatogramProteinQuantities(Chromatogram& chromatogram);
  ~ChromatogramProteinQuantities();
  ChromatogramProteinQuantities(const ChromatogramProteinQuantities&) = delete;
  ChromatogramProteinQuantities& operator=(const ChromatogramProteinQuantities&) = delete;

  // Also for joined protein identifications.
  void recalculate(ProteinID& protein);
  void recalculate(Protein& protein);

private:
  struct ReferenceKey {
    ManagedObject* group = nullptr;
    std::string key;
  };

  Chromatogram& chromatogram_;
  bool bySum_ = true;
  bool median_ = true;
  std::string ownKey_;
  // The molecular reference group's, then the reference protein group's, where the chromatogram has them.
  std::vector<ReferenceKey> identificationReferences_;
  // The molecular reference group's key and those of its references, found at the first protein.
  MolecularReferenceGroup* molecularGroup_ = nullptr;
  bool moleculeKeysFound_ = false;
  std::vector<std::string> moleculeKeys_;
  ProteinQuantityEdit edit_;
  std::unique_ptr<IonVolumeGroupNormalizations> groups_;
};

}  // namespace tessivane
