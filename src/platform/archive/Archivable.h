// Archivable - a type that writes itself into a keyed archive under its type name.
//
// Each archivable type registers a decoder under the same name with ArchiveRegistry; decoding
// answers a new object of that type.
#pragma once

#include <string_view>

namespace tessivane {

class KeyedArchiver;

class Archivable {
public:
  virtual ~Archivable() = default;

  // The type tag written with the object; the name its decoder is registered under.
  virtual std::string_view archiveTypeName() const = 0;

  // Writes the object's keys into archiver (the object's own, fresh key space).
  virtual void encodeWithCoder(KeyedArchiver& archiver) const = 0;
};

}  // namespace tessivane
