// ArchiveRegistry - the closed table of archivable object types and boxed record types.
#include "platform/archive/ArchiveRegistry.h"

#include <mutex>

namespace tessivane {

// Keeps decoders and record sizes in two tables under one lock, which registrations take
// exclusively and lookups share. The table itself is created on the first call, once even when
// threads race.
ArchiveRegistry& ArchiveRegistry::shared() {
  static ArchiveRegistry registry;
  return registry;
}

void ArchiveRegistry::registerType(std::string typeName, Decoder decoder) {
  std::unique_lock lock(mutex_);
  decoders_.insert_or_assign(std::move(typeName), std::move(decoder));
}

void ArchiveRegistry::registerRecordType(std::string typeEncoding, std::size_t byteSize) {
  std::unique_lock lock(mutex_);
  recordSizes_.insert_or_assign(std::move(typeEncoding), byteSize);
}

// Answering a copy lets the decoder run after the lock is released, and a later registration under
// the same name cannot change it meanwhile.
ArchiveRegistry::Decoder ArchiveRegistry::decoder(std::string_view typeName) const {
  std::shared_lock lock(mutex_);
  auto entry = decoders_.find(typeName);
  return entry == decoders_.end() ? Decoder() : entry->second;
}

std::optional<std::size_t> ArchiveRegistry::recordByteSize(std::string_view typeEncoding) const {
  std::shared_lock lock(mutex_);
  auto entry = recordSizes_.find(typeEncoding);
  if (entry == recordSizes_.end()) return std::nullopt;
  return entry->second;
}

}  // namespace tessivane
