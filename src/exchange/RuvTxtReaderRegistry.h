// RuvTxtReaderRegistry - the process-wide table of the ruvTxt readers by entity name.
//
// An entity whose objects can be read from ruvTxt has a reader here, its own or its nearest
// ancestor's: a sub-entity reads like its parent unless it registers a reader of its own (usually
// derived from the parent's). An entity without one is no ruvTxt reader: a document line that names
// it fails (RuvTxtErrors.h, 157). Each program registers the readers it needs at start
// (registerRuvTxtEntityReaders). Thread-safe; a reader answered by reader() stays valid for the life
// of the process, also when it is replaced.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessivane {

class EntityDescription;
class RuvTxtEntityReader;

class RuvTxtReaderRegistry {
public:
  static RuvTxtReaderRegistry& shared();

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
