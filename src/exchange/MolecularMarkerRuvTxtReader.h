// MolecularMarkerRuvTxtReader - the ruvTxt reader of a molecular marker's line.
//
// Cells under header names that are no attribute of the marker are passed over. The marker's
// container is the object on the container stack of the entity its Container cell names: the stack
// is popped until such an object is on top (or it is empty), so that a marker of no set that follows
// the markers of a set joins the group, not that set. A marker under a set gets the set's group
// before it is added to the set. The marker is then linked by the relationship of its line (nothing
// when the Container cell or the stack is empty) and pushed: it is the container of its fragment
// group, whose line may follow.
//
// The next line's object: another marker takes this one off the stack and starts with its group;
// a marker set takes this marker and the set below it off the stack; anything else leaves it.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class MolecularMarkerRuvTxtReader final : public RuvTxtEntityReader {
public:
  MolecularMarkerRuvTxtReader();

  [[nodiscard]] Expected<void> readRuvTxtObject(ManagedObject& object, RuvTxtImporterProtocol& importer) const override;

protected:
  [[nodiscard]] Expected<void> didRestoreAttributes(ManagedObject& object, const RuvTxtCells& cells,
                                                    RuvTxtImporterProtocol& importer) const override;
  void adjustContainerStackForNextObject(std::string_view nextEntityName, Stack<ManagedObject*>& stack) const override;
};

}  // namespace tessivane
