// PrecursorList - the ranked precursor candidates found at one retention time.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <optional>
#include <string_view>

#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class PrecursorListGroup;

class PrecursorList : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view retentionTime = "retentionTime";
    static constexpr std::string_view correlatedPrecursors = "correlatedPrecursors";
    static constexpr std::string_view precursorListGroup = "precursorListGroup";
  };
  using StoredObject::StoredObject;

  std::optional<double> retentionTime() const;
  void setRetentionTime(std::optional<double> value);
  std::optional<ArchivedBytes> correlatedPrecursors() const;
  void setCorrelatedPrecursors(std::optional<ArchivedBytes> value);

  PrecursorListGroup* precursorListGroup() const;
  void setPrecursorListGroup(PrecursorListGroup* value);
};

}  // namespace tessivane
