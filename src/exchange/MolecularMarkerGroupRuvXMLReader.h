// MolecularMarkerGroupRuvXMLReader - the ruvXML reader of a molecular marker group: the generic
// reader, which makes the group's marker sets and its markers in no set from their elements, and
// which at the end of the group's own element counts the group's members anew (a marker held by
// several sets comes back as several markers, whatever counts the element gave) and lists the
// group in the library.
#pragma once

#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {

class MolecularMarkerGroupRuvXMLReader final : public RuvXMLEntityReader {
public:
  using RuvXMLEntityReader::RuvXMLEntityReader;

protected:
  void endOwnElement(XMLParser& parser) override;
};

}  // namespace tessivane
