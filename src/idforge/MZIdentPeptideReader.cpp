// MZIdentPeptideReader - a Peptide element read into a peptide identification.
#include "idforge/MZIdentPeptideReader.h"

#include "idforge/MZIdentValues.h"
#include "numerics/chemistry/ModifiedResidue.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "stored/PeptideID.h"

namespace tessivane {

// Turns the events of a Peptide element into sequence and modification text on the peptide given
// to begin, which must run before the parser is pointed here. The sequence text is gathered first
// and split into one string per residue. Modification and substitution elements then rewrite
// single entries, and the joined entries are stored again. A Modification's location waits in a
// member until the cvParam that names it arrives. The end of the Peptide element gives the parser
// back to the owner.
MZIdentPeptideReader::MZIdentPeptideReader(XMLParserHandler& owner,
                                           std::shared_ptr<const ResidueLibrarySnapshot> modificationCodes)
    : owner_(owner), modificationCodes_(std::move(modificationCodes)) {
  if (modificationCodes_) descriptors_ = modificationCodes_->modifiedResiduesDescriptors();
}

// One reader serves many peptides in turn, so whatever the last one left behind is cleared here;
// otherwise its modification text would run on into the next peptide.
void MZIdentPeptideReader::begin(PeptideID& peptide) {
  peptide_ = &peptide;
  readCharacters_ = false;
  text_.clear();
  residues_.clear();
  sequenceRead_ = false;
  modificationLocation_.reset();
  modifications_.clear();
}

void MZIdentPeptideReader::startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) {
  if (name == "PeptideSequence") {
    readCharacters_ = true;
    text_.clear();
    modificationLocation_.reset();
  } else if (name == "Modification") {
    if (std::optional<std::string_view> location = attributes.find("location"))
      modificationLocation_ = std::string(*location);
  } else if (name == "cvParam") {
    // Without a waiting location the cvParam belongs to no Modification or is a later one of the
    // same Modification.
    if (!modificationLocation_) return;
    if (std::optional<std::string_view> parameter = attributes.find("name"))
      readModificationName(*modificationLocation_, *parameter);
    modificationLocation_.reset();  // a second cvParam of the Modification is not its name
  } else if (name == "SubstitutionModification") {
    std::optional<std::string_view> location = attributes.find("location");
    std::optional<std::string_view> replacement = attributes.find("replacementResidue");
    if (!location || !replacement) return;
    if (std::string* residue = residueAt(*location)) {
      *residue = *replacement;
      writeSequence();
    }
  }
}

void MZIdentPeptideReader::readModificationName(std::string_view location, std::string_view name) {
  modifications_ += modifications_.empty() ? "residue " : ", residue ";
  modifications_ += location;
  modifications_ += ' ';
  modifications_ += name;
  peptide_->setVariableModification(modifications_);
  if (!modificationCodes_) return;
  auto residues = descriptors_.find(name);
  if (residues == descriptors_.end() || residues->second.empty()) return;
  if (std::string* residue = residueAt(location)) {
    *residue = "(" + residues->second.front()->code().value_or("") + ")";
    writeSequence();
  }
}

// In PEPTIDE, location 1 gives the first P and 7 the last E, while 0, 8 and text that is no
// integer give null. A change that arrives before the sequence has ended finds nothing to alter.
std::string* MZIdentPeptideReader::residueAt(std::string_view location) {
  std::optional<std::int32_t> position = MZIdentValues::integerValue(location);
  if (!sequenceRead_ || !position || *position < 1 || static_cast<std::size_t>(*position) > residues_.size())
    return nullptr;
  return &residues_[static_cast<std::size_t>(*position - 1)];
}

// With the residues P, E, M, K and the code "(x)" put in at location 3, this stores "PE(x)K"; the
// vector still has four entries, so location 4 remains K.
void MZIdentPeptideReader::writeSequence() {
  std::string sequence;
  for (const std::string& residue : residues_) sequence += residue;
  peptide_->setSequence(std::move(sequence));
}

void MZIdentPeptideReader::characters(XMLParser&, std::string_view text) {
  if (readCharacters_) text_ += text;
}

void MZIdentPeptideReader::endElement(XMLParser& parser, std::string_view name) {
  if (name == "PeptideSequence") {
    readCharacters_ = false;
    peptide_->setSequence(text_);
    residues_.clear();
    for (char residue : text_) residues_.emplace_back(1, residue);
    sequenceRead_ = true;
  } else if (name == "Peptide") {
    readCharacters_ = false;
    parser.setHandler(owner_);
  }
}

}  // namespace tessivane
