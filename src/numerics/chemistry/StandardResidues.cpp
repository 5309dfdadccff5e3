// StandardResidues - new objects of the standard tables of residue chemistry.
#include "numerics/chemistry/StandardResidues.h"

#include <map>
#include <optional>
#include <string>

namespace tessivane {
namespace {

// Builds new residue objects from a table of amino acids, a table of modifications and a few
// terminal groups written out in code. The modifications hold mass differences and are tied by
// code to residues in the list the caller passes in, so the amino acids have to be made first for
// those ties to exist. Terminal groups carry full masses and need no other residue.
struct AminoAcidRow {
  const char* name;
  const char* code;
  float monoisotopic;
  float average;
};

// These are masses of residues within a chain, without the water of the free amino acid, which is
// why a sequence mass adds one water. Leucine and isoleucine have equal masses, so mass alone
// cannot tell them apart.
constexpr AminoAcidRow aminoAcidTable[] = {
    {"glycine", "G", 57.02146f, 57.052f},
    {"alanine", "A", 71.03711f, 71.0788f},
    {"serine", "S", 87.03203f, 87.0782f},
    {"proline", "P", 97.05276f, 97.05276f},
    {"valine", "V", 99.06841f, 99.1326f},
    {"threonine", "T", 101.04768f, 101.1051f},
    {"cysteine", "C", 103.00919f, 103.1448f},
    {"leucine", "L", 113.08406f, 113.1595f},
    {"isoleucine", "I", 113.08406f, 113.1595f},
    {"asparagine", "N", 114.04293f, 114.1039f},
    {"aspartic acid", "D", 115.02694f, 115.0886f},
    {"glutamine", "Q", 128.05858f, 128.1308f},
    {"lysine", "K", 128.09496f, 128.1742f},
    {"glutamic acid", "E", 129.04259f, 129.1155f},
    {"methionine", "M", 131.0405f, 131.1986f},
    {"histidine", "H", 137.05891f, 137.1412f},
    {"phenylalanine", "F", 147.0684f, 147.1766f},
    {"arginine", "R", 156.1011f, 156.1876f},
    {"tyrosine", "Y", 163.06332f, 163.176f},
    {"tryptophan", "W", 186.07932f, 186.2133f},
};

struct ModificationRow {
  const char* name;
  const char* code;
  float monoisotopicDelta;
  float averageDelta;
  const char* baseCode;
  const char* descriptor;
};

// The numbers are differences from the base residue: "Mox" on methionine stands for 131.0405 +
// 15.99491 = 147.03541 monoisotopic. Each baseCode has to match a code in the list given to
// standardModifiedAminoAcids.
constexpr ModificationRow modificationTable[] = {
    {"Trypsinated Ubiquitination", "Kubi", 114.0429f, 114.1026f, "K", "GlyGly (K)"},
    {"Methionine Oxidation", "Mox", 15.99491f, 15.9994f, "M", "Oxidation (M)"},
    {"Serine Phosphorylation", "Spho", 79.96633f, 79.9799f, "S", "Phospho (ST)"},
    {"Threonine Phosphorylation", "Tpho", 79.96633f, 79.9799f, "T", "Phospho (ST)"},
};

// The masses are taken as double, so a float argument widens unchanged and a double one keeps its
// digits.
std::shared_ptr<ModifiedResidue> terminalGroup(const char* name, const char* code, double monoisotopic, double average,
                                               std::optional<std::string> descriptor) {
  auto group = std::make_shared<ModifiedResidue>();
  group->setName(name);
  group->setCode(code);
  group->setMonoisotopicMass(monoisotopic);
  group->setAverageMass(average);
  group->setDescriptor(std::move(descriptor));
  return group;
}

}  // namespace

Residues standardAminoAcids() {
  Residues residues;
  for (const AminoAcidRow& row : aminoAcidTable) {
    auto residue = std::make_shared<Residue>();
    residue->setName(row.name);
    residue->setCode(row.code);
    residue->setMonoisotopicMass(row.monoisotopic);
    residue->setAverageMass(row.average);
    residues.push_back(std::move(residue));
  }
  return residues;
}

ModifiedResidues standardModifiedAminoAcids(const Residues& residues) {
  std::map<std::string, std::shared_ptr<Residue>, std::less<>> residueByCode;
  for (const std::shared_ptr<Residue>& residue : residues) {
    std::optional<std::string> code = residue->code();
    // Assignment lets a later residue replace an earlier one with the same code, the opposite of
    // the first-wins map in ResidueLibrarySnapshot.
    if (code && !code->empty()) residueByCode[*code] = residue;
  }
  ModifiedResidues modified;
  for (const ModificationRow& row : modificationTable) {
    auto residue = std::make_shared<ModifiedResidue>();
    residue->setName(row.name);
    residue->setCode(row.code);
    residue->setDeltaMassMonoisotopic(row.monoisotopicDelta);
    residue->setDeltaMassAverage(row.averageDelta);
    auto base = residueByCode.find(row.baseCode);
    // A missing base is no error: the residue is still appended, so even an empty input list gives
    // one result per table row.
    residue->setBasedUpon(base != residueByCode.end() ? base->second : nullptr);
    residue->setDescriptor(row.descriptor);
    modified.push_back(std::move(residue));
  }
  return modified;
}

StandardTermini standardTermini() {
  StandardTermini termini;
  // "H" stands first because firstActiveGroupMass takes the first active group, which makes it the
  // default over "Acetylation". Its empty code keeps it out of sequences, and the absent
  // descriptor keeps it out of the descriptor tables.
  termini.nTerminus.push_back(terminalGroup("H", "", 1.00783f, 1.00794f, std::nullopt));
  termini.nTerminus.push_back(terminalGroup("Acetylation", "Ace", 42.01056f, 42.03668f, "Acetyl (Protein N-term)"));
  // With "H" this makes 1.00783 + 17.00274 = 18.01057, the water that sequence masses add. The
  // average has no f suffix, and adding one would change its value slightly.
  termini.cTerminus.push_back(terminalGroup("OH", "", 17.00274f, 17.00734, std::nullopt));
  return termini;
}

}  // namespace tessivane
