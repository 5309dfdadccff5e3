// MZIdentProteinReader - a DBSequence element read into a protein identification.
#include "idforge/MZIdentProteinReader.h"

#include "idforge/MZIdentValues.h"
#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "platform/xml/XMLAttributes.h"
#include "platform/xml/XMLParser.h"
#include "stored/ProteinID.h"

namespace tessivane {
namespace {

// Splits a protein description into its items and measures the Seq text, writing the results
// straight to the protein given to begin, which must run before the parser is pointed here. The
// description arrives as one attribute value and is cut at each bar, then at the first equals sign
// of the item. Sequence text is gathered between the start and end of Seq and used at its end. The
// end of the DBSequence element gives the parser back to the owner.
std::string_view trimmedBlanksAndTabs(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

void readDescriptionItem(ProteinID& protein, std::string_view item) {
  std::size_t equals = item.find('=');
  // Without an equals sign the whole item becomes the key and the value stays empty, which makes
  // it the description below. In "product=a=b" the value is "a=b", as the first sign splits.
  std::string_view key = item.substr(0, equals);
  std::string_view value = equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
  // Empty pieces are dropped: "=x" is the one piece x, "x=" the one piece x.
  if (key.empty() || value.empty()) {
    std::string_view only = key.empty() ? value : key;
    if (!only.empty()) protein.setProteinDescription(std::string(only));
    return;
  }
  // Blanks are taken off the key but stay in the value; an item with a key not listed below is
  // dropped.
  key = trimmedBlanksAndTabs(key);
  if (key == "organism") {
    // A further organism item is appended to the taxonomy already there, with no separator put
    // between them.
    std::string taxonomy = protein.taxonomy().value_or("");
    taxonomy += value;
    protein.setTaxonomy(std::move(taxonomy));
  } else if (key == "product") {
    protein.setProteinIDName(std::string(value));
  } else if (key == "length") {
    if (std::optional<std::int32_t> length = MZIdentValues::integerValue(value)) protein.setSequenceLength(*length);
  }
}

}  // namespace

void MZIdentProteinReader::begin(ProteinID& protein) {
  protein_ = &protein;
  readCharacters_ = false;
  sequence_.clear();
}

void MZIdentProteinReader::readDescription(ProteinID& protein, std::string_view description) {
  std::size_t start = 0;
  // For "a||b" the pieces start at 0, 2 and 3: the empty one at 2 is skipped, and after b the
  // start becomes 5, past the size of 4, which ends the loop.
  while (start <= description.size()) {
    std::size_t end = description.find('|', start);
    if (end == std::string_view::npos) end = description.size();
    if (end > start) readDescriptionItem(protein, description.substr(start, end - start));
    start = end + 1;
  }
}

void MZIdentProteinReader::startElement(XMLParser&, std::string_view name, const XMLAttributes& attributes) {
  if (name == "Seq") {
    readCharacters_ = true;
    sequence_.clear();
  } else if (name == "cvParam" && attributes.find("name") == "protein description") {
    if (std::optional<std::string_view> value = attributes.find("value")) readDescription(*protein_, *value);
  }
}

void MZIdentProteinReader::characters(XMLParser&, std::string_view text) {
  // The parser may deliver one text in several calls, so the pieces are appended.
  if (readCharacters_) sequence_ += text;
}

void MZIdentProteinReader::endElement(XMLParser& parser, std::string_view name) {
  if (name == "Seq") {
    if (residueLibrary_) protein_->setMass(residueLibrary_->averageMassFromSequence(sequence_).mass);
    // This replaces a length that a description item set before the Seq element ended.
    protein_->setSequenceLength(static_cast<std::int32_t>(sequence_.size()));
    readCharacters_ = false;
    sequence_.clear();
  } else if (name == "DBSequence") {
    readCharacters_ = false;
    parser.setHandler(owner_);
  }
}

}  // namespace tessivane
