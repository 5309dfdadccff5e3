// MascotProteinReader - reads a "protein" element of Mascot XML hits into a stored protein
// identification: its accession, description, score, mass, matches, coverage and taxonomy, and its
// peptides, whose elements it hands to a peptide reader when they name a new query.
#pragma once

#include <string>
#include <string_view>

#include "platform/xml/XMLParserHandler.h"

namespace tessivane {

class MascotSearchResultReader;
class ProteinID;

class MascotProteinReader final : public XMLParserHandler {
public:
  explicit MascotProteinReader(MascotSearchResultReader& owner) : owner_(owner) {}

  // Makes this reader the one of protein, whose element has attributes.
  void begin(ProteinID& protein, const XMLAttributes& attributes);
  // Takes the parser back at the end of a peptide.
  void takeParserBack();

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

private:
  void startPeptide(const XMLAttributes& attributes);
  void store(std::string_view element, const std::string& text);

  MascotSearchResultReader& owner_;
  ProteinID* protein_ = nullptr;
  bool collecting_ = false;
  std::string text_;
};

}  // namespace tessivane
