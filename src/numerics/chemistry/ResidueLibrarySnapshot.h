// ResidueLibrarySnapshot - the residue library as it stood at one moment: copies of its four lists
// that nobody edits, and every query that reads sequences, codes and masses.
//
// Immutable once made, so it may be read from any thread while the library goes on changing on the
// main thread (ResidueLibrary::snapshot hands out the current one). The residues it answers are its
// own copies; they must not be edited. An empty snapshot knows no code.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "numerics/chemistry/ActiveCodes.h"
#include "numerics/chemistry/MassValue.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/ParsedSequence.h"
#include "numerics/chemistry/SequenceMass.h"

namespace tessivane {

class ResidueLibrarySnapshot {
public:
  using DescriptorTable = std::map<std::string, ModifiedResidues, std::less<>>;

  // Knows no residue.
  ResidueLibrarySnapshot() = default;
  // Copies of the residues of the four lists as they are now (each read under its own lock).
  // Requires: the thread that edits the residues (the main thread for a library's).
  ResidueLibrarySnapshot(const Residues& residues, const ModifiedResidues& modifiedResidues,
                         const ModifiedResidues& nTerminalResidues, const ModifiedResidues& cTerminalResidues);

  const Residues& residues() const { return residues_; }
  const ModifiedResidues& modifiedResidues() const { return modifiedResidues_; }
  const ModifiedResidues& nTerminalResidues() const { return nTerminalResidues_; }
  const ModifiedResidues& cTerminalResidues() const { return cTerminalResidues_; }

  // Codes of the active residues and modified residues, then of every terminal group.
  const ActiveCodes& activeCodes() const { return activeCodes_; }
  // The residues, the modified residues, then the terminal groups whose code is not empty.
  const Residues& allResiduesWithCodes() const { return allResiduesWithCodes_; }
  // Whether a code written as in sequences ("P", "(Mox)") is among activeCodes.
  bool isActiveCode(std::string_view writtenCode) const;
  // The first of allResiduesWithCodes with this code (unwritten: "Mox"); null for none.
  const Residue* firstResidueWithCode(std::string_view code) const;
  ModifiedResidues nTerminalResiduesWithCodes() const;
  ModifiedResidues cTerminalResiduesWithCodes() const;
  DescriptorTable nTerminalDescriptors() const;
  DescriptorTable cTerminalDescriptors() const;
  DescriptorTable modifiedResiduesDescriptors() const;
  // The masses, read as 32-bit floats, of the first active group of the end; 0 and 0 for none.
  MassValue activeNTerminalMass() const;
  MassValue activeCTerminalMass() const;

  // Recognises active residues and modified residues, and terminal groups whether active or not.
  ParsedSequence residuesFromSequence(std::string_view sequence) const;
  // The residues' masses plus water (18.010565 monoisotopic, 18.015 average).
  SequenceMass monoIsotopicMassFromSequence(std::string_view sequence) const;
  SequenceMass averageMassFromSequence(std::string_view sequence) const;

private:
  SequenceMass massFromSequence(std::string_view sequence, MassKind kind, double waterMass) const;

  Residues residues_;
  ModifiedResidues modifiedResidues_;
  ModifiedResidues nTerminalResidues_;
  ModifiedResidues cTerminalResidues_;
  ActiveCodes activeCodes_;
  Residues allResiduesWithCodes_;
  std::set<std::string, std::less<>> activeWrittenCodes_;
  // Read without the residues' locks: the snapshot's residues never change.
  std::map<std::string, std::shared_ptr<Residue>, std::less<>> firstResidueByCode_;
};

}  // namespace tessivane
