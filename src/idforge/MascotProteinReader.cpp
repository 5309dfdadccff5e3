// MascotProteinReader - a protein of Mascot XML hits read into a protein identification.
#include "idforge/MascotProteinReader.h"

#include <algorithm>

#include <array>

#include "idforge/MascotPeptideReader.h"
#include "idforge/MascotSearchResultReader.h"
#include "idforge/MascotTextValues.h"
#include "idforge/SearchResultXMLParser.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

// Stores the listed elements of one "protein" as each closes and links the protein to its
// peptides. At a nested "peptide" the query number is looked up through the result reader: a known
// peptide is only linked, while a new one is created, linked and then read by the peptide reader,
// which holds the parser until it calls takeParserBack. begin has to run for each protein first,
// because storing and linking go through protein_. The end of "protein" returns the parser to the
// result reader.
constexpr std::array<std::string_view, 7> proteinElements = {
    "prot_desc", "prot_score", "prot_mass", "prot_matches", "prot_cover", "prot_pi", "prot_tax_str"};

bool isProteinElement(std::string_view name) {
  return std::find(proteinElements.begin(), proteinElements.end(), name) != proteinElements.end();
}

}  // namespace

void MascotProteinReader::begin(ProteinID& protein, const XMLAttributes& attributes) {
  protein_ = &protein;
  // The same reader serves one protein after another, so text left from a parse that ended inside
  // an element must not leak into this one.
  collecting_ = false;
  text_.clear();
  if (std::optional<std::string_view> accession = attributes.find("accession"))
    protein.setProteinAccession(std::string(*accession));
}

void MascotProteinReader::takeParserBack() { owner_.currentParser().parser().setHandler(*this); }

void MascotProteinReader::startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) {
  if (!owner_.currentParser().readsMascotXML()) return;
  if (isProteinElement(name)) {
    collecting_ = true;
    text_.clear();
  } else if (name == "peptide") {
    startPeptide(attributes);
  }
}

// A peptide of a query the result knows joins this protein, and its element is passed over; the
// first peptide of a query is read.
void MascotProteinReader::startPeptide(const XMLAttributes& attributes) {
  std::int32_t query = mascotIntegerValue(attributes.find("query").value_or(""));
  // For a known peptide this reader stays the handler. The child elements of the repeated
  // "peptide" then arrive here and are ignored, since none of the names the peptide reader
  // collects is in proteinElements.
  if (PeptideID* known = owner_.peptideForQuery(query)) {
    if (Expected<void> added = protein_->mutablePeptideID().insert(known); !added) owner_.abort(added.error());
    return;
  }
  Expected<PeptideID*> peptide = owner_.insertPeptide(query);
  if (!peptide) return owner_.abort(peptide.error());
  // Linking comes before the handler changes, so a failure ends the parse with this reader still
  // in charge.
  if (Expected<void> added = protein_->mutablePeptideID().insert(*peptide); !added) return owner_.abort(added.error());
  MascotPeptideReader& reader = owner_.peptideReader();
  reader.beginPeptide(**peptide, *this, attributes);
  // The switch comes last, when the peptide reader already has its peptide and knows whom to
  // return to.
  owner_.currentParser().parser().setHandler(reader);
}

void MascotProteinReader::characters(XMLParser&, std::string_view text) {
  if (collecting_) appendMascotElementText(text_, text);
}

void MascotProteinReader::endElement(XMLParser&, std::string_view name) {
  if (!owner_.currentParser().readsMascotXML()) return;
  // Tested ahead of the collecting check, because "protein" is not a collected name and would
  // otherwise be passed over, leaving the parser with this reader.
  if (name == "protein") return owner_.takeParserBack();
  if (!collecting_ || !isProteinElement(name)) return;
  store(name, text_);
  text_.clear();
  collecting_ = false;
}

void MascotProteinReader::store(std::string_view element, const std::string& text) {
  if (element == "prot_desc") protein_->setProteinDescription(text);
  else if (element == "prot_score") protein_->setScore(mascotIntegerValue(text));
  else if (element == "prot_mass") protein_->setMass(mascotIntegerValue(text));
  else if (element == "prot_matches") protein_->setNumberOfMatches(mascotIntegerValue(text));
  else if (element == "prot_cover") protein_->setSequenceCoverage(mascotFloatValue(text));
  else if (element == "prot_tax_str") protein_->setTaxonomy(text);
}

}  // namespace tessivane
