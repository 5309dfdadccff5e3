// NormIonGroupNormalizationLookup - which of a norm ion group's chromatogram normalisations belongs
// to a chromatogram within a chromatogram group.
#pragma once

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class ChromatogramNormalization;
class NormIonGroup;

// One of normIonGroup's normalisations whose group is group and whose chromatogram is chromatogram;
// nullptr when there is none or normIonGroup is null.
ChromatogramNormalization* chromatogramNormalizationForChromatogramInGroup(const NormIonGroup* normIonGroup,
                                                                           const Chromatogram& chromatogram,
                                                                           const ChromatogramGroup& group);

}  // namespace tessivane
