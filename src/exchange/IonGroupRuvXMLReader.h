// IonGroupRuvXMLReader - the ruvXML reader of an ion group: the generic reader, whose attribute
// elements restore the group's name and the archive of its ions ("ions", Base64), and which at the
// end of the group's own element makes the restored ions the new group's own.
//
// The archive is decoded with the ion classes alone: anything else, or bytes that are no archive,
// leave the group without ions, and nothing is reported. Each ion keeps its archived id and numbers
// and points at the new group, as ions read from ruvTxt do; its peptide is the one its archived URI
// names in the importing store, none when the URI is another store's.
#pragma once

#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {

class IonGroupRuvXMLReader final : public RuvXMLEntityReader {
public:
  using RuvXMLEntityReader::RuvXMLEntityReader;

protected:
  void endOwnElement(XMLParser& parser) override;
};

}  // namespace tessivane
