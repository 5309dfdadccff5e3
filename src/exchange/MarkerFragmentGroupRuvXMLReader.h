// MarkerFragmentGroupRuvXMLReader - the ruvXML reader of a marker fragment group: the generic
// reader, whose attribute elements restore the group's name and the archive of its fragments
// ("markerFragments", Base64), and which at the end of the group's own element makes the restored
// fragments the new group's own.
//
// The archive is decoded with the fragment class alone: anything else, or bytes that are no
// archive, leave the group without a fragment set, and nothing is reported. Each fragment keeps its
// archived id, m/z and correlation times and points at the new group, as fragments read from ruvTxt
// do, whichever group (of whichever store) the archive named. A group that stands alone, held by
// neither a marker nor a precursor list group, is listed in the library (objectStoreMember).
#pragma once

#include "exchange/RuvXMLEntityReader.h"

namespace tessivane {

class MarkerFragmentGroupRuvXMLReader final : public RuvXMLEntityReader {
public:
  using RuvXMLEntityReader::RuvXMLEntityReader;

protected:
  void endOwnElement(XMLParser& parser) override;
};

}  // namespace tessivane
