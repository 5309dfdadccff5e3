// MZIdentPeptideReader - reads the content of a Peptide element of an mzIdentML file into its
// peptide identification: the sequence, the modifications as text ("residue 4 Oxidation, residue 8
// Oxidation") and, when asked, as the codes of modified residues in the sequence, and the residue
// substitutions. It hands the parser back at the end of the element.
//
// Locations count the residues of the sequence as read, from 1: a code or a replacement put in for
// one residue stands for that residue and does not shift later ones. A second change of one residue
// replaces the first. Locations 0 (N-terminal) and past the last residue (C-terminal) are recorded
// in the text only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/xml/XMLParserHandler.h"

namespace tessivane {

class PeptideID;

class MZIdentPeptideReader final : public XMLParserHandler {
public:
  // With modificationCodes, the first modified residue that the library lists for a modification's
  // name gives the code written into the sequence (the user default
  // "modifiedAAInSequencesWhileImporting"); without, sequences stay as read. owner outlives the
  // reader.
  MZIdentPeptideReader(XMLParserHandler& owner, std::shared_ptr<const ResidueLibrarySnapshot> modificationCodes);

  // Makes this reader the one of peptide until the end of its Peptide element.
  void begin(PeptideID& peptide);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

private:
  void readModificationName(std::string_view location, std::string_view name);
  // The residue at a location (from 1) of the sequence as read; none outside it or without one.
  std::string* residueAt(std::string_view location);
  void writeSequence();

  XMLParserHandler& owner_;
  std::shared_ptr<const ResidueLibrarySnapshot> modificationCodes_;
  ResidueLibrarySnapshot::DescriptorTable descriptors_;
  PeptideID* peptide_ = nullptr;
  bool readCharacters_ = false;
  std::string text_;
  // The residues of the sequence as read, each as written now; empty until the sequence is read.
  std::vector<std::string> residues_;
  bool sequenceRead_ = false;
  // The location of the Modification whose cvParam is awaited.
  std::optional<std::string> modificationLocation_;
  std::string modifications_;
};

}  // namespace tessivane
