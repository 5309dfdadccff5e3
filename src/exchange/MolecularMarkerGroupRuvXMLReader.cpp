// MolecularMarkerGroupRuvXMLReader - a molecular marker group's element.
#include "exchange/MolecularMarkerGroupRuvXMLReader.h"

#include "stored/MolecularMarkerGroup.h"

namespace tessivane {

// When a marker group's element ends, recounts the members of a group that still has a context,
// then lets the generic reader finish the element.
void MolecularMarkerGroupRuvXMLReader::endOwnElement(XMLParser& parser) {
  auto* group = dynamic_cast<MolecularMarkerGroup*>(&object());
  if (group != nullptr && group->managedObjectContext() != nullptr) group->refreshMembersCount();
  RuvXMLEntityReader::endOwnElement(parser);
}

}  // namespace tessivane
