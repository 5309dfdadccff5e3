// MarkerFragmentGroupRuvXMLReader - a marker fragment group's element and the fragments archived in it.
#include "exchange/MarkerFragmentGroupRuvXMLReader.h"

#include "stored/MarkerFragmentGroup.h"
#include "stored/markers/MarkerFragmentArchive.h"

namespace tessivane {
namespace {

// The fragments of the restored archive as the group's own; none for damaged bytes.
void adoptRestoredFragments(MarkerFragmentGroup& group) {
  std::optional<ArchivedBytes> archive = group.markerFragmentsArchive();
  if (!archive) return;
  Expected<MarkerFragmentSet> fragments = unarchivedMarkerFragmentSetForGroup(archive->bytes, group.objectID());
  group.setMarkerFragments(fragments ? std::optional<MarkerFragmentSet>(std::move(*fragments)) : std::nullopt);
}

}  // namespace

void MarkerFragmentGroupRuvXMLReader::endOwnElement(XMLParser& parser) {
  auto* group = dynamic_cast<MarkerFragmentGroup*>(&object());
  if (group != nullptr && group->managedObjectContext() != nullptr) {
    adoptRestoredFragments(*group);
    if (group->molecularMarker() == nullptr && group->precursorListGroup() == nullptr)
      group->setObjectStoreMember(true);
  }
  RuvXMLEntityReader::endOwnElement(parser);
}

}  // namespace tessivane
