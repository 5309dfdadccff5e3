// QuantifiedContainerChromatograms - the chromatograms whose quantities the rows and XML
// descriptions of proteins and peptides show: those of the container's chromatogram group when it
// has one (in the group's order), else the container's chromatogram alone, else none. The
// container is the search result of an identification (the search group of a joined one) and the
// protein group of a protein group's protein or peptide.
#pragma once

#include <vector>

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class Peptide;
class PeptideID;
class Protein;
class ProteinID;

struct ContainerChromatograms {
  ChromatogramGroup* group = nullptr;
  std::vector<Chromatogram*> chromatograms;
};

ContainerChromatograms containerChromatograms(ChromatogramGroup* group, Chromatogram* chromatogram);
ContainerChromatograms chromatogramsOfContainer(const ProteinID& protein);
ContainerChromatograms chromatogramsOfContainer(const PeptideID& peptide);
ContainerChromatograms chromatogramsOfContainer(const Protein& protein);
ContainerChromatograms chromatogramsOfContainer(const Peptide& peptide);

// Whether the chromatogram has a normalisation: its normalisation in the container's group when
// there is one, else its own.
bool isNormalizedInContainer(const Chromatogram& chromatogram, const ContainerChromatograms& container);

}  // namespace tessivane
