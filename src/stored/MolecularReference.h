// MolecularReference - one isotope-labelled form of a residue.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stored/ArchivedBytes.h"
#include "stored/StoredObject.h"

namespace tessivane {

class MolecularReferenceGroup;

class MolecularReference : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view name = "name";
    static constexpr std::string_view deltaMass = "deltaMass";
    static constexpr std::string_view numberOfNeutrons = "numberOfNeutrons";
    static constexpr std::string_view color = "color";
    static constexpr std::string_view residueBasedUpon = "residueBasedUpon";
    static constexpr std::string_view molecularReferenceGroup = "molecularReferenceGroup";
  };
  using StoredObject::StoredObject;

  std::optional<std::string> name() const;
  void setName(std::optional<std::string> value);
  std::optional<double> deltaMass() const;
  void setDeltaMass(std::optional<double> value);
  std::optional<std::int32_t> numberOfNeutrons() const;
  void setNumberOfNeutrons(std::optional<std::int32_t> value);
  std::optional<ArchivedBytes> color() const;
  void setColor(std::optional<ArchivedBytes> value);
  std::optional<ArchivedBytes> residueBasedUpon() const;
  void setResidueBasedUpon(std::optional<ArchivedBytes> value);

  MolecularReferenceGroup* molecularReferenceGroup() const;
  void setMolecularReferenceGroup(MolecularReferenceGroup* value);
};

}  // namespace tessivane
