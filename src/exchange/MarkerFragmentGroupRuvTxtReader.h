// MarkerFragmentGroupRuvTxtReader - the ruvTxt reader of a marker fragment group: the group's own
// line, then the lines of its fragments, which directly follow it; then reading goes on with the
// object of the next line.
//
// The group's line: cells under header names that are no attribute of the group are passed over.
// The group is linked into the container on top of the stack by the relationship of its line
// (nothing when the stack is empty or the Container cell is, as for a group that stands alone) and
// pushed. A line of one or two cells right after it is refused (160), also a "MarkerFragment" one.
//
// A fragment line ("MarkerFragment") holds the m/z under "mzValue": a value under any other header
// name is error 159, one beyond the header 160. Its text is read as a number; an empty cell, a text
// that is no number, or a short line gives m/z 0. Each line is a new fragment with a new id, so two
// lines of one m/z are two fragments. The fragments join the group in one addMarkerFragments call
// once the last fragment line is read; an error on any of them leaves the group without all of them.
//
// The next line's object takes the group off the container stack; a "MolecularMarker" line takes
// the marker below it as well, a "MarkerSet" line the marker and then the marker set.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class MarkerFragmentGroupRuvTxtReader final : public RuvTxtEntityReader {
public:
  MarkerFragmentGroupRuvTxtReader();

protected:
  void adjustContainerStackForNextObject(std::string_view nextEntityName, Stack<ManagedObject*>& stack) const override;
  std::optional<std::string_view> childValueRowName() const override;
  [[nodiscard]] Expected<void> readChildValueRows(ManagedObject& object,
                                                  RuvTxtImporterProtocol& importer) const override;
};

}  // namespace tessivane
