// MolecularReference - one isotope-labelled form of a residue.
#include "stored/MolecularReference.h"

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/identifications/StoredCopies.h"

namespace tessivane {

// Gives typed access to the stored attributes of one reference and keeps its mass difference in
// step with its neutron count. Plain values go straight to the keyed store, while the colour and
// the residue are held as archived bytes, so the colour is decoded again at each read. The neutron
// setter is the one that writes two attributes, and it builds on the values stored before the
// call. On insertion the object fills in its own defaults, taking the residue from the library
// that the process delegate offers.
std::optional<std::string> MolecularReference::name() const {
  return primitiveValue<std::optional<std::string>>(Keys::name);
}
void MolecularReference::setName(std::optional<std::string> value) {
  setPrimitiveValue(Keys::name, std::move(value));
}
std::optional<double> MolecularReference::deltaMass() const {
  return primitiveValue<std::optional<double>>(Keys::deltaMass);
}
void MolecularReference::setDeltaMass(std::optional<double> value) {
  setPrimitiveValue(Keys::deltaMass, value);
}
std::optional<std::int32_t> MolecularReference::numberOfNeutrons() const {
  return primitiveValue<std::optional<std::int32_t>>(Keys::numberOfNeutrons);
}
void MolecularReference::setNumberOfNeutrons(std::optional<std::int32_t> value) {
  // The old count must be read before the next line overwrites it, or the change would come out as
  // 0. The 64-bit subtraction cannot overflow for any two 32-bit counts.
  const std::int64_t change = std::int64_t{value.value_or(0)} - numberOfNeutrons().value_or(0);
  setPrimitiveValue(Keys::numberOfNeutrons, value);
  // Going from 1 to 3 neutrons with 1.5 stored adds 2 * 1.008664916 and gives 3.517329832. The
  // shift is relative, so a mass set by hand keeps its offset, and an unset mass becomes a number
  // even when the change is 0.
  setDeltaMass(deltaMass().value_or(0.0) + static_cast<double>(change) * neutronMass);
}
Color MolecularReference::color() const {
  std::optional<ArchivedBytes> stored = primitiveValue<std::optional<ArchivedBytes>>(Keys::color);
  return Color::colorOrFallback(stored ? std::optional<Data>(stored->bytes) : std::nullopt,
                                Color::named(NamedColor::textColor));
}
void MolecularReference::setColor(const Color& value) {
  setPrimitiveValue(Keys::color, std::optional<ArchivedBytes>(ArchivedBytes{value.archivedData()}));
}
std::optional<ArchivedBytes> MolecularReference::residueBasedUpon() const {
  return primitiveValue<std::optional<ArchivedBytes>>(Keys::residueBasedUpon);
}
void MolecularReference::setResidueBasedUpon(std::optional<ArchivedBytes> value) {
  setPrimitiveValue(Keys::residueBasedUpon, std::move(value));
}

MolecularReferenceGroup* MolecularReference::molecularReferenceGroup() const {
  return toOneValue<MolecularReferenceGroup>(Keys::molecularReferenceGroup);
}
void MolecularReference::setMolecularReferenceGroup(MolecularReferenceGroup* value) {
  setToOneValue(Keys::molecularReferenceGroup, value);
}

void MolecularReference::awakeFromInsert() {
  StoredObject::awakeFromInsert();
  setColor(Color::named(NamedColor::textColor));
  const std::optional<ProcessServices> services = ProcessServices::of(managedObjectContext());
  ResidueLibrary* library = services ? services->delegate().residueLibrary() : nullptr;
  // The residue stays unset without services, without a library, or when the library is empty or
  // its first entry is null. What is stored is an archive of the residue, not a pointer into the
  // library.
  if (library != nullptr && !library->residues().empty() && library->residues().front())
    setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(*library->residues().front())});
}

Expected<MolecularReference*> MolecularReference::objectStoreCopy() { return attributesCopyOf(*this); }

}  // namespace tessivane
