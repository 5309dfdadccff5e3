// IonQuantification - the operation that quantifies the ions of an ion group in chromatograms:
// in every chromatogram of the chromatogram group when its ID is set, and in the chromatogram when
// its ID is set. It works in a private child context of the main context and, when it starts, shows
// its progress manager and makes it cancel the operation.
//
// The quantification subsystem implements it and registers a maker with RunOperationRegistry; the
// link actions of ion groups set the IDs and read the count and the errors once it has finished.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ops/Operation.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class ProgressManager;

class IonQuantification : public Operation {
public:
  void setIonGroupID(std::optional<ManagedObjectID> id) { ionGroupID_ = std::move(id); }
  void setChromatogramID(std::optional<ManagedObjectID> id) { chromatogramID_ = std::move(id); }
  void setChromatogramGroupID(std::optional<ManagedObjectID> id) { chromatogramGroupID_ = std::move(id); }
  void setProgressManager(std::shared_ptr<ProgressManager> progress) { progressManager_ = std::move(progress); }

  const std::optional<ManagedObjectID>& ionGroupID() const { return ionGroupID_; }
  const std::optional<ManagedObjectID>& chromatogramID() const { return chromatogramID_; }
  const std::optional<ManagedObjectID>& chromatogramGroupID() const { return chromatogramGroupID_; }
  const std::shared_ptr<ProgressManager>& progressManager() const { return progressManager_; }

  // The ions quantified; read once the operation has finished.
  virtual std::int64_t numberOfQuantifiedIons() const = 0;

private:
  std::optional<ManagedObjectID> ionGroupID_;
  std::optional<ManagedObjectID> chromatogramID_;
  std::optional<ManagedObjectID> chromatogramGroupID_;
  std::shared_ptr<ProgressManager> progressManager_;
};

}  // namespace tessivane
