// IonQuantification - the operation that quantifies the ions of an ion group in chromatograms:
// in every chromatogram of the chromatogram group when its ID is set, and in the chromatogram when
// its ID is set. It works in a private child context of the main context and, when it starts, shows
// its progress manager and makes it cancel the operation.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// link actions of ion groups make one for their request and read the count and the errors once it
// has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

// What a quantification works on: the ion group, and the chromatogram, the chromatogram group or
// both to quantify its ions in (with neither, nothing is quantified).
struct IonQuantificationRequest {
  ManagedObjectID ionGroupID;
  std::optional<ManagedObjectID> chromatogramID{};
  std::optional<ManagedObjectID> chromatogramGroupID{};
  // Null: the operation reports to nobody.
  std::shared_ptr<ProgressManager> progressManager{};
};

class IonQuantification : public Operation {
public:
  const ManagedObjectID& ionGroupID() const { return request_.ionGroupID; }
  const std::optional<ManagedObjectID>& chromatogramID() const { return request_.chromatogramID; }
  const std::optional<ManagedObjectID>& chromatogramGroupID() const { return request_.chromatogramGroupID; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return request_.progressManager; }

  // The ions quantified; read once the operation has finished.
  virtual std::int64_t numberOfQuantifiedIons() const = 0;

protected:
  explicit IonQuantification(IonQuantificationRequest request) : request_(std::move(request)) {}

private:
  const IonQuantificationRequest request_;
};

}  // namespace tessivane
