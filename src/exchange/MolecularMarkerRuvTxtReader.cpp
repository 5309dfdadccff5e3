// MolecularMarkerRuvTxtReader - a molecular marker's line.
#include "exchange/MolecularMarkerRuvTxtReader.h"

#include "platform/store/ManagedObject.h"
#include "stored/MarkerSet.h"
#include "stored/MolecularMarker.h"

namespace tessivane {

// Reads a marker's line through the generic reader and adds what depends on neighbouring lines.
// The container stack carries that state: one hook pops it down to the container the line names,
// another clears it for the object that follows. A marker's group is also passed directly to a
// marker on the next line.
MolecularMarkerRuvTxtReader::MolecularMarkerRuvTxtReader()
    : RuvTxtEntityReader(Options{.containment = Containment::linkedAndPushed, .skipsUnknownAttributes = true}) {}

Expected<void> MolecularMarkerRuvTxtReader::readRuvTxtObject(ManagedObject& object,
                                                             RuvTxtImporterProtocol& importer) const {
  if (Expected<void> read = RuvTxtEntityReader::readRuvTxtObject(object, importer); !read) return read;
  // Looked up only after the generic read, which moves the importer on to the following line.
  const std::optional<RuvTxtObjectReader>& next = importer.nextReader();
  auto* marker = dynamic_cast<MolecularMarker*>(&object);
  auto* nextMarker = next ? dynamic_cast<MolecularMarker*>(next->object) : nullptr;
  if (marker != nullptr && nextMarker != nullptr) nextMarker->setMolecularMarkerGroup(marker->molecularMarkerGroup());
  return {};
}

Expected<void> MolecularMarkerRuvTxtReader::didRestoreAttributes(ManagedObject& object, const RuvTxtCells& cells,
                                                                 RuvTxtImporterProtocol& importer) const {
  if (cells[1].empty()) return {};
  Stack<ManagedObject*>& stack = importer.containerStack();
  // With the group below a set on the stack, a Container cell "MolecularMarkerGroup" pops the set
  // and stops at the group.
  while (!stack.items.empty() && stack.items.back()->entity().name() != cells[1])
    stack.pop();  // read to its end: this line belongs to an object below it
  if (stack.items.empty()) return {};
  auto* set = dynamic_cast<MarkerSet*>(stack.items.back());
  auto* marker = dynamic_cast<MolecularMarker*>(&object);
  if (set != nullptr && marker != nullptr) marker->setMolecularMarkerGroup(set->molecularMarkerGroup());
  return {};
}

// From group, set, marker, a following marker leaves group and set, while a following set leaves
// the group alone. From group and marker, a following set pops just the marker, because the group
// is no "MarkerSet".
void MolecularMarkerRuvTxtReader::adjustContainerStackForNextObject(std::string_view nextEntityName,
                                                                    Stack<ManagedObject*>& stack) const {
  if (nextEntityName == "MolecularMarker") {
    stack.pop();  // this marker: its lines have ended
  } else if (nextEntityName == "MarkerSet") {
    stack.pop();  // this marker
    if (!stack.items.empty() && stack.items.back()->entity().name() == "MarkerSet")
      stack.pop();  // the set whose markers have ended
  }
}

}  // namespace tessivane
