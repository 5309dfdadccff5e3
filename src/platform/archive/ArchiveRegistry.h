// ArchiveRegistry - the closed table of archivable object types and boxed record types.
//
// Types are registered at start by the module that owns them; decoding knows nothing else, and
// an archive that names an unregistered type is an error. Thread-safe.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "platform/archive/Archivable.h"
#include "platform/core/Error.h"

namespace tessivane {

class KeyedUnarchiver;

class ArchiveRegistry {
public:
  // Reads an object's keys from the unarchiver (positioned on the object) and answers the object.
  using Decoder = std::function<Expected<std::shared_ptr<Archivable>>(KeyedUnarchiver&)>;

  static ArchiveRegistry& shared();

  // Registers the decoder of an object type; registering a name again replaces its decoder.
  void registerType(std::string typeName, Decoder decoder);

  // Registers a record type by its type encoding ("{Interval=dd}") and the size of its bytes.
  void registerRecordType(std::string typeEncoding, std::size_t byteSize);

  // A copy of the decoder of typeName, or an empty function when none is registered.
  Decoder decoder(std::string_view typeName) const;

  std::optional<std::size_t> recordByteSize(std::string_view typeEncoding) const;

private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, Decoder, std::less<>> decoders_;
  std::map<std::string, std::size_t, std::less<>> recordSizes_;
};

}  // namespace tessivane
