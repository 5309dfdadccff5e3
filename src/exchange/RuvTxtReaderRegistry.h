// RuvTxtReaderRegistry - the table of the ruvTxt readers by entity name, one in each program's
// services (ProcessServices::registry).
//
// An entity whose objects can be read from ruvTxt has a reader here, its own or its nearest
// ancestor's: a sub-entity reads like its parent unless it registers a reader of its own (usually
// derived from the parent's). An entity without one is no ruvTxt reader: a document line that names
// it fails (RuvTxtErrors.h, 157). Each program registers the readers it needs at start
// (registerRuvTxtEntityReaders). Thread-safe; a reader answered by reader() stays valid as long as the
// registry, also when it is replaced.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessivane {

class EntityDescription;
class ManagedObjectContext;
class RuvTxtEntityReader;

class RuvTxtReaderRegistry {
public:
  // The registry of the services lent to the store of context; an empty one when none were (or
  // context is null), so that no entity there is read.
  static const RuvTxtReaderRegistry& of(const ManagedObjectContext* context);

  // Registers reader for the entity of that name, replacing an earlier one; nullptr removes it.
  void registerReader(std::string entityName, std::shared_ptr<const RuvTxtEntityReader> reader);

  // The reader of entity or of its nearest ancestor that has one; nullptr when none has.
  const RuvTxtEntityReader* reader(const EntityDescription& entity) const;

private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const RuvTxtEntityReader>, std::less<>> readers_;
  // Replaced readers are kept so that pointers handed out earlier stay valid.
  std::vector<std::shared_ptr<const RuvTxtEntityReader>> retired_;
};

}  // namespace tessivane
