// NormIonGroupNormalizationLookup - which of a norm ion group's chromatogram normalisations belongs
// to a chromatogram within a chromatogram group.
#include "stored/runs/NormIonGroupNormalizationLookup.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramNormalization.h"
#include "stored/NormIonGroup.h"

namespace tessivane {

ChromatogramNormalization* chromatogramNormalizationForChromatogramInGroup(const NormIonGroup* normIonGroup,
                                                                           const Chromatogram& chromatogram,
                                                                           const ChromatogramGroup& group) {
  if (normIonGroup == nullptr) return nullptr;
  for (ChromatogramNormalization* normalization : normIonGroup->chromatogramNormalizations())
    if (normalization->chromatogramGroup() == &group && normalization->chromatogram() == &chromatogram)
      return normalization;
  return nullptr;
}

}  // namespace tessivane
