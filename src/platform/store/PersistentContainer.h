// PersistentContainer - a named store stack: model, coordinator, one store and the main context.
//
// Made and used on the main thread. The store file defaults to "<name>.sqlite" in the application
// data folder; set another description before loadPersistentStores().
#pragma once

#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/PersistentStoreDescription.h"

namespace tessivane {

class PersistentContainer {
public:
  PersistentContainer(std::string name, std::shared_ptr<const ManagedObjectModel> model);
  ~PersistentContainer();

  const std::string& name() const { return name_; }
  const ManagedObjectModel& managedObjectModel() const { return *model_; }

  const PersistentStoreDescription& persistentStoreDescription() const { return description_; }
  void setPersistentStoreDescription(PersistentStoreDescription description) { description_ = std::move(description); }

  // Opens (or creates) the store of the description; the folder of a new store is created. Errors
  // name the file. Called once.
  [[nodiscard]] Expected<void> loadPersistentStores();

  const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const { return coordinator_; }
  // The main-queue context, joined to the coordinator.
  ManagedObjectContext& viewContext() { return *viewContext_; }

private:
  std::string name_;
  std::shared_ptr<const ManagedObjectModel> model_;
  PersistentStoreDescription description_;
  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  std::unique_ptr<ManagedObjectContext> viewContext_;
};

}  // namespace tessivane
