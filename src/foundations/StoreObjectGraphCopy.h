// StoreObjectGraphCopy - the migration step that carries every object of an old store into a new
// one by name: each object of an entity the new model still has, each stored attribute of the same
// name (integers and floating numbers convert when the value fits), and each relationship of the
// same name between objects that were carried over. What the new model has no name for is left
// behind; a value that does not fit its new attribute fails the step, naming entity and key. Values
// are carried as stored, through the store's own setters: no entity class's setter runs.
//
// Reads the whole old store into memory first, then builds and saves the new one in one save.
#pragma once

#include "platform/core/Error.h"

namespace tessivane {

class ManagedObjectContext;

// A StoreMigrationStep::Migration: source and destination are private contexts.
[[nodiscard]] Expected<void> copyObjectGraphByName(ManagedObjectContext& source, ManagedObjectContext& destination);

}  // namespace tessivane
