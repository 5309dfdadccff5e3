// PrecursorListRuvTxtReader - the ruvTxt reader of a precursor list: the list's own line, then the
// lines of its correlated precursor candidates, which directly follow it; then reading goes on with
// the object of the next line.
//
// The list's line: a value under a header name that is no attribute of the list is error 159. The
// list is linked into the container on top of the stack by the relationship of its line (nothing
// when the stack or the Container cell is empty) and pushed; the next object's line takes it off
// again, so that a following list links to the group as well.
//
// A candidate line ("CorrelatedPrecursor") holds the record's six columns: a value under any other
// header name is error 159, one beyond the header 160, both naming "CorrelatedPrecursor". Each line
// is read by correlatedPrecursorFromRuvTxtValues against the fragments the list's group holds at
// that moment. A line whose precursor selection names nothing of the importing store gives no
// candidate: it is counted as a warning of the read (RuvTxtReadWarning), not an error. The
// candidates join the list once the last candidate line is read, after those it already held, in
// one call of its setter (which points each at the list); an error on any line leaves the list
// without all of them.
#pragma once

#include "exchange/RuvTxtEntityReader.h"

namespace tessivane {

class PrecursorListRuvTxtReader final : public RuvTxtEntityReader {
public:
  PrecursorListRuvTxtReader();

protected:
  void adjustContainerStackForNextObject(std::string_view nextEntityName, Stack<ManagedObject*>& stack) const override;
  std::optional<std::string_view> childValueRowName() const override;
  [[nodiscard]] Expected<void> readChildValueRows(ManagedObject& object,
                                                  RuvTxtImporterProtocol& importer) const override;
};

}  // namespace tessivane
