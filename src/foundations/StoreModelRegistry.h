// StoreModelRegistry - the models a program knows stores of, and the steps that carry a store of
// one model version to the next. A store is migrated along the shortest chain of steps from the
// model that fits it to the program's current model; the steps only ever lead to a newer version,
// so a store of a newer program is never migrated down.
//
// A program registers its current model (and its older models with their steps where it can read
// them) in the registry of its services; tests declare models and steps of their own. Thread-safe.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/StoreMetadata.h"

namespace tessivane {

class ManagedObjectContext;
class ManagedObjectModel;

struct StoreMigrationStep {
  // Carries the objects of source (a private context over the old store, opened read-only with the
  // step's source model) into destination (a private context over a new, empty store of the step's
  // destination model) and saves destination. Runs on the migrating thread; it reaches both
  // contexts through performAndWait. An error fails the migration; the new store is discarded.
  using Migration = std::function<Expected<void>(ManagedObjectContext& source, ManagedObjectContext& destination)>;

  std::string sourceVersion;
  std::string destinationVersion;
  Migration migrate;
};

class StoreModelRegistry {
public:
  // Registers a model; one of the same version identifier is replaced.
  void registerModel(std::shared_ptr<const ManagedObjectModel> model);
  // Registers a step; one between the same versions is replaced. A step that does not lead to a
  // newer version is refused.
  [[nodiscard]] Expected<void> registerStep(StoreMigrationStep step);
  // Forgets everything (for tests).
  void clear();

  // The model whose version and tables the metadata names; none when no known model fits.
  std::shared_ptr<const ManagedObjectModel> modelForStoreMetadata(const StoreMetadata& metadata) const;
  // The shortest chain of steps from one version to another (empty for the same version); none when
  // the steps lead nowhere near it.
  std::optional<std::vector<StoreMigrationStep>> stepsFromVersionToVersion(std::string_view from, std::string_view to) const;
  // The model of a version; none when unknown.
  std::shared_ptr<const ManagedObjectModel> modelOfVersion(std::string_view version) const;

  // Compares dotted version identifiers numerically ("4.0" < "5.0" < "10.0"); a part that is no
  // number compares as text.
  static int compareVersions(std::string_view left, std::string_view right);

private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const ManagedObjectModel>> models_;
  std::vector<StoreMigrationStep> steps_;
};

}  // namespace tessivane
