// MolecularReferenceRuvXMLReader - the ruvXML reader of a molecular reference inside its group's
// element: the generic reader, whose attribute elements restore the residue and the colour as the
// archives they were written as. At the end of the reference's element each archive must decode as
// what it stands for, with those types alone: a residue (or modified residue) and a colour. One that
// does not is dropped, so that the reference is based upon no residue, or shows the default colour.
#pragma once

#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {

class MolecularReferenceRuvXMLReader final : public RuvXMLEntityReader {
public:
  using RuvXMLEntityReader::RuvXMLEntityReader;

protected:
  void endOwnElement(XMLParser& parser) override;
};

}  // namespace tessivane
