// StoredDataLibraryObjects - the stored runs and spectra as the data library sees them.
#include "stored/StoredDataLibraryObjects.h"

#include <string_view>

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "stored/Chromatogram.h"
#include "stored/SpectrumSingle.h"

namespace tessivane {
namespace {

// Answers the data library's questions about stored objects by entity name and attribute key
// instead of casting to the entity classes. The two kind checks walk up the entity's parents,
// starting with the entity itself, so an object of a sub-entity counts as a run or spectrum too.
// The other queries read values by key and hand a failed read back to the caller as an error,
// apart from a value that is merely absent.
bool isKindOfEntityNamed(const EntityDescription& entity, std::string_view name) {
  for (const EntityDescription* kind = &entity; kind != nullptr; kind = kind->parentEntity())
    if (kind->name() == name) return true;
  return false;
}

// The text of a string attribute; nullopt when it is nil or empty.
Expected<std::optional<std::string>> stringAttribute(ManagedObject& object, std::string_view key) {
  Expected<PropertyValue> value = object.valueForKey(key);
  if (!value) return unexpected(value.error());
  // A nil value holds no string, so it gives a null pointer here and ends as nullopt, not as an
  // error.
  const std::string* text = std::get_if<std::string>(&*value);
  if (text == nullptr || text->empty()) return std::nullopt;
  return *text;
}

}  // namespace

bool StoredDataLibraryObjects::isRun(const ManagedObject& object) const {
  return isKindOfEntityNamed(object.entity(), Chromatogram::entityName);
}

bool StoredDataLibraryObjects::isSpectrum(const ManagedObject& object) const {
  return isKindOfEntityNamed(object.entity(), SpectrumSingle::entityName);
}

Expected<DataLibraryObjects::RunFolder> StoredDataLibraryObjects::runFolder(ManagedObject& run) const {
  Expected<std::optional<std::string>> folderPath = stringAttribute(run, Chromatogram::Keys::dataFolderRelativePath);
  if (!folderPath) return unexpected(folderPath.error());
  Expected<std::optional<std::string>> name = stringAttribute(run, Chromatogram::Keys::chromatogramName);
  if (!name) return unexpected(name.error());
  return RunFolder{std::move(*folderPath), std::move(*name)};
}

Expected<ManagedObject*> StoredDataLibraryObjects::runOfSpectrum(ManagedObject& spectrum) const {
  using Keys = SpectrumSingle::Keys;
  // The order decides when several are set: with no native run but both a precursor and a derived
  // one, the precursor run is returned. A failed read ends the search at once.
  for (std::string_view key : {Keys::chromatogramNative, Keys::precursorChromatogram, Keys::chromatogramDerived}) {
    Expected<PropertyValue> value = spectrum.valueForKey(key);
    if (!value) return unexpected(value.error());
    if (ManagedObject* const* run = std::get_if<ManagedObject*>(&*value); run && *run) return *run;
  }
  // A spectrum without a run is a valid answer, so this is a null pointer and not an error.
  return nullptr;
}

Expected<std::optional<std::string>> StoredDataLibraryObjects::dataFileRelativePath(ManagedObject& spectrum) const {
  return stringAttribute(spectrum, SpectrumSingle::Keys::dataFileRelativePath);
}

void StoredDataLibraryObjects::registerShared() {
  // Built once on the first call and kept until the program ends, so the registered pointer stays
  // valid.
  static const StoredDataLibraryObjects shared;
  DataLibraryObjects::setRegistered(&shared);
}

}  // namespace tessivane
