// QuantifiedContainerChromatograms - the chromatograms of a protein's or peptide's container.
#include "stored/identifications/QuantifiedContainerChromatograms.h"

#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/Peptide.h"
#include "stored/PeptideIDJoined.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinIDJoined.h"

namespace tessivane {
namespace {

// Resolves a protein, a peptide or an identification to the chromatograms of its container, and
// tells whether one of them is normalised there. The chromatogramsOfContainer overloads find the
// container, and containerChromatograms chooses between its group and its single chromatogram. A
// joined identification goes through its search join, which offers a group only; another one goes
// through its search result, and a peptide through its protein. A missing link on the way gives an
// empty container instead of an error. The group kept in the result later decides in
// isNormalizedInContainer which normalisation counts.
ContainerChromatograms chromatogramsOfJoinOrResult(const DatabaseSearchJoin* join, const DatabaseSearchResult* result) {
  if (join != nullptr) return containerChromatograms(join->chromatogramGroup(), nullptr);
  if (result != nullptr) return containerChromatograms(result->chromatogramGroup(), result->chromatogram());
  return {};
}

}  // namespace

ContainerChromatograms containerChromatograms(ChromatogramGroup* group, Chromatogram* chromatogram) {
  // A group wins even when it has no members: the list is then empty and the single chromatogram
  // is not used in its place.
  if (group != nullptr) return {group, group->chromatograms()};
  if (chromatogram != nullptr) return {nullptr, {chromatogram}};
  return {};
}

ContainerChromatograms chromatogramsOfContainer(const ProteinID& protein) {
  // The joined type has to be tested first, since it is a ProteinID too and would otherwise be
  // resolved through databaseSearchResult.
  if (const auto* joined = dynamic_cast<const ProteinIDJoined*>(&protein))
    return chromatogramsOfJoinOrResult(joined->databaseSearchJoin(), nullptr);
  return chromatogramsOfJoinOrResult(nullptr, protein.databaseSearchResult());
}

ContainerChromatograms chromatogramsOfContainer(const PeptideID& peptide) {
  if (const auto* joined = dynamic_cast<const PeptideIDJoined*>(&peptide))
    return chromatogramsOfJoinOrResult(joined->databaseSearchJoin(), nullptr);
  return chromatogramsOfJoinOrResult(nullptr, peptide.databaseSearchResult());
}

ContainerChromatograms chromatogramsOfContainer(const Protein& protein) {
  const ProteinGroup* group = protein.proteinGroup();
  return group != nullptr ? containerChromatograms(group->chromatogramGroup(), group->chromatogram())
                          : ContainerChromatograms{};
}

ContainerChromatograms chromatogramsOfContainer(const Peptide& peptide) {
  const Protein* protein = peptide.protein();
  return protein != nullptr ? chromatogramsOfContainer(*protein) : ContainerChromatograms{};
}

bool isNormalizedInContainer(const Chromatogram& chromatogram, const ContainerChromatograms& container) {
  if (container.group != nullptr) return chromatogram.chromatogramNormalizationInGroup(container.group) != nullptr;
  return chromatogram.chromatogramNormalization() != nullptr;
}

}  // namespace tessivane
