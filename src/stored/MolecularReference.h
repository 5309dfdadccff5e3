// MolecularReference - one isotope-labelled form of a residue.
//
// Typed accessors over the model description (TessivaneModel); objects belong to their context.
// A new reference has the text colour and the first residue of the process's residue library; its
// mass difference follows its neutron count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/Color.h"
#include "platform/core/Error.h"
#include "platform/store/FetchRequest.h"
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
  // Stores the count and moves deltaMass by the change in neutrons (none counts as 0) times the
  // neutron mass. Setting "numberOfNeutrons" by key stores the count alone: the undo restore and
  // the exchange readers set both values by key, and the mass difference they restore already
  // holds the neutrons. A pane that edits the count calls this setter.
  void setNumberOfNeutrons(std::optional<std::int32_t> value);
  // The colour; the text colour when none is stored or the stored one cannot be read.
  Color color() const;
  void setColor(const Color& value);
  std::optional<ArchivedBytes> residueBasedUpon() const;
  void setResidueBasedUpon(std::optional<ArchivedBytes> value);

  MolecularReferenceGroup* molecularReferenceGroup() const;
  void setMolecularReferenceGroup(MolecularReferenceGroup* value);

  // A new reference with copies of the attributes, in no group.
  [[nodiscard]] Expected<MolecularReference*> objectStoreCopy();

  static constexpr double neutronMass = 1.008664916;
  static FetchRequest fetchRequest() { return FetchRequest{.entityName = "MolecularReference"}; }

protected:
  void awakeFromInsert() override;
};

}  // namespace tessivane
