// MolecularMarkerRuvXMLReader - the ruvXML reader of a molecular marker: the generic reader, which
// also takes the fragment m/z values that a marker group's own XML description lists inside each
// marker ("fragmentIonMZ", the export of the marker pane). A marker read without a fragment group of
// its own gets one holding those fragments, so that such a document reads back to its markers with
// their fragments; a marker whose element holds its fragment group keeps that one alone.
#pragma once

#include <string_view>
#include <vector>

#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {

class MolecularMarkerRuvXMLReader final : public RuvXMLEntityReader {
public:
  static constexpr std::string_view fragmentElementName = "fragmentIonMZ";

  using RuvXMLEntityReader::RuvXMLEntityReader;

  void endElement(XMLParser& parser, std::string_view name) override;

protected:
  void endOwnElement(XMLParser& parser) override;

private:
  std::vector<double> fragmentMZs_;
};

}  // namespace tessivane
