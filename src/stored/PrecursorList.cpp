// PrecursorList - the ranked precursor candidates found at one retention time.
#include "stored/PrecursorList.h"

#include "platform/store/SetterRules.h"
#include "stored/PrecursorListGroup.h"

namespace tessivane {

std::optional<double> PrecursorList::retentionTime() const {
  return primitiveValue<std::optional<double>>(Keys::retentionTime);
}
void PrecursorList::setRetentionTime(std::optional<double> value) {
  setPrimitiveValue(Keys::retentionTime, value);
}
std::optional<ArchivedBytes> PrecursorList::correlatedPrecursorsArchive() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::correlatedPrecursors);
}
void PrecursorList::setCorrelatedPrecursorsArchive(std::optional<ArchivedBytes> value) {
  dropCache();
  writingArchive_ = true;
  setPrimitiveValue(Keys::correlatedPrecursors, std::move(value));
  writingArchive_ = false;
}

PrecursorListGroup* PrecursorList::precursorListGroup() const {
  return toOneValue<PrecursorListGroup>(Keys::precursorListGroup);
}
void PrecursorList::setPrecursorListGroup(PrecursorListGroup* value) {
  setToOneValue(Keys::precursorListGroup, value);
}

const SetterRules* PrecursorList::setterRules() const {
  static const SetterRules rules = SetterRules(StoredObject::setterRules())
      .addAttribute(Keys::correlatedPrecursors, &PrecursorList::setCorrelatedPrecursorsArchive);
  return &rules;
}

}  // namespace tessivane
