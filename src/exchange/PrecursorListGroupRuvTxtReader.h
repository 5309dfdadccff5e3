// PrecursorListGroupRuvTxtReader - the ruvTxt reader of a precursor list group, the root of its
// document: the group's own line, then reading goes on with the object of the next line (its
// marker fragment group and its lists, which link themselves to the group on top of the stack).
//
// Beside the group's attributes its line may hold the column "chromatogram": the URI of the
// chromatogram's object ID. The group links that chromatogram when the URI names one of the
// importing store; a text that is no URI of this store, or names an object of another entity,
// leaves the group without one and is no error. A value under any other header name that is no
// attribute of the group is error 159. The Container cells of the line are not looked at: the
// group replaces the top of the container stack.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class PrecursorListGroupRuvTxtReader final : public RuvTxtEntityReader {
public:
  PrecursorListGroupRuvTxtReader();

protected:
  [[nodiscard]] Expected<void> didRestoreAttributes(ManagedObject& object, const RuvTxtCells& cells,
                                                    RuvTxtImporterProtocol& importer) const override;
};

}  // namespace tessivane
