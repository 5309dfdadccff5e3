// MZIdentProteinReader - reads the content of a DBSequence element of an mzIdentML file into its
// protein identification: the items of the "protein description" cvParam (the description, the
// organism into taxonomy, the product name, the length), and the length and average mass of the
// Seq text. It hands the parser back at the end of the element.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/xml/XMLParserHandler.h"

namespace tessivane {

class ProteinID;
class ResidueLibrarySnapshot;

class MZIdentProteinReader final : public XMLParserHandler {
public:
  // Masses come from residueLibrary; none leaves them unset. owner outlives the reader.
  MZIdentProteinReader(XMLParserHandler& owner, std::shared_ptr<const ResidueLibrarySnapshot> residueLibrary)
      : owner_(owner), residueLibrary_(std::move(residueLibrary)) {}

  // Makes this reader the one of protein until the end of its DBSequence.
  void begin(ProteinID& protein);

  void startElement(XMLParser& parser, std::string_view name, const XMLAttributes& attributes) override;
  void characters(XMLParser& parser, std::string_view text) override;
  void endElement(XMLParser& parser, std::string_view name) override;

  // The items of a "protein description" value ("Keratin 1|organism=Homo sapiens|product=KRT1").
  static void readDescription(ProteinID& protein, std::string_view description);

private:
  XMLParserHandler& owner_;
  std::shared_ptr<const ResidueLibrarySnapshot> residueLibrary_;
  ProteinID* protein_ = nullptr;
  bool readCharacters_ = false;
  std::string sequence_;
};

}  // namespace tessivane
