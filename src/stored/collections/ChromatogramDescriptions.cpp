// Chromatogram - its texts in the library, the lists and the properties pane, and its face on the
// drag pasteboard.
#include <fmt/format.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/LogCategory.h"
#include "stored/MolecularReferenceGroup.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "stored/identifications/IdentificationPropertyRows.h"
#include "stored/runs/ProcessValueFormatters.h"
#include "stored/spectra/StoredObjectPasteboard.h"

namespace tessivane {
namespace {

// Turns a run into text for display and into a reference for dragging. The descriptions and the
// rows of the properties pane read the run's counts, times and relationships, and counts not set
// read as 0. The pasteboard methods form a round trip: a drag offers two types, both filled with a
// reference to the stored object instead of its contents, and initWithPasteboardPropertyListOfType
// resolves such a reference to an object in the receiving context.
std::string timeText(std::optional<double> minutes) {
  NumberFormatter formatter = currentXValueFormatter();
  formatter.setMaximumFractionDigits(4);
  // A time not set reads as 0 here, so the Duration row shows a zero where objectDescription
  // leaves the duration out.
  return fmt::format("{} min", formatter.stringFromNumber(minutes.value_or(0.0)));
}

// The first text unless it is empty, else the second.
std::string nameOr(const std::optional<std::string>& name, const std::optional<std::string>& other) {
  return name && !name->empty() ? *name : other.value_or(std::string());
}

std::string chromatogramType() { return StoredObjectPasteboard::entityType(Chromatogram::entityName); }

}  // namespace

// Joins the parts that have a value, and the first one present brings the capitalised label. With
// 1200 spectra, 300 fragment spectra and 45.5 minutes it reads "Number of spectra: 1200, fragment
// spectra: 300, duration: 45.50 min"; with the duration alone, "Duration: 45.50 min"; with none of
// them it is empty.
std::string Chromatogram::objectDescription() const {
  const std::int64_t spectra = numberOfSpectra().value_or(0);
  const std::int64_t fragments = numberOfFragmentSpectra().value_or(0);
  std::string description;
  if (spectra != 0) description = fmt::format("Number of spectra: {}", spectra);
  if (fragments != 0)
    description += spectra != 0 ? fmt::format(", fragment spectra: {}", fragments)
                                : fmt::format("Number of fragment spectra: {}", fragments);
  // Tests whether a duration is set, not its value: a stored 0 is still shown, as "0.00 min",
  // unlike a count of 0.
  if (const std::optional<double> minutes = duration())
    description += fmt::format("{}{:.2f} min", description.empty() ? "Duration: " : ", duration: ", *minutes);
  return description;
}

// Spectra first, then fragment spectra, as in "(1200 - 300)". It is never empty: a run without
// counts gives "(0 - 0)".
std::string Chromatogram::shortObjectDescription() const {
  return fmt::format("({} - {})", numberOfSpectra().value_or(0), numberOfFragmentSpectra().value_or(0));
}

// An identification, once set, decides the answer: if both its name and description are missing,
// the result is an empty text and the protein is not asked. No value at all means that neither
// relationship is set.
std::optional<std::string> Chromatogram::normProteinName() const {
  if (const ProteinID* identification = normProteinID())
    return nameOr(identification->proteinIDName(), identification->proteinDescription());
  if (const Protein* protein = normProtein()) return nameOr(protein->name(), protein->info());
  return std::nullopt;
}

// The first seven rows are there for every run; the others are added only when their relationship
// is set at the time of the call. Each closure reads the relationship again from the run it is
// given and checks it for null, so it does not rely on the pointer tested outside.
std::vector<PropertyDescriptor> Chromatogram::propertiesDescription() {
  using Run = Chromatogram;
  std::vector<PropertyDescriptor> rows;
  rows.push_back(editableIdentificationRow(*this, "Name: ", Keys::chromatogramName,
                                           [](Run& run) { return run.objectName(); }));
  rows.push_back(identificationRow(*this, "No. of Spectra: ",
                                   [](Run& run) { return countText(run.numberOfSpectra().value_or(0)); }));
  rows.push_back(identificationRow(*this, "No. of Frag. Spectra: ",
                                   [](Run& run) { return countText(run.numberOfFragmentSpectra().value_or(0)); }));
  rows.push_back(identificationRow(*this, "Duration: ", [](Run& run) { return timeText(run.duration()); }));
  // A flag that was never set reads "No", the same as one set to false.
  rows.push_back(identificationRow(*this, "Is All Ion Fragm. Chrom.: ", [](Run& run) {
    return std::string(run.parallelFragmentation().value_or(false) ? "Yes" : "No");
  }));
  rows.push_back(identificationRow(*this, "Raw File Name: ",
                                   [](Run& run) { return run.rawFileName().value_or(std::string()); }));
  rows.push_back(editableIdentificationRow(*this, "Arbitrary time: ", Keys::time,
                                           [](Run& run) { return timeText(run.time()); }));
  if (databaseSearchResult() != nullptr)
    rows.push_back(identificationRow(*this, "Database Search: ", [](Run& run) {
      const DatabaseSearchResult* result = run.databaseSearchResult();
      return result != nullptr ? result->databaseSearchResultName() : std::string();
    }));
  if (molecularReferenceGroup() != nullptr)
    rows.push_back(identificationRow(*this, "Molecular Ref. Group: ", [](Run& run) {
      const MolecularReferenceGroup* group = run.molecularReferenceGroup();
      return group != nullptr ? group->name().value_or(std::string()) : std::string();
    }));
  if (referenceProteinGroup() != nullptr)
    rows.push_back(identificationRow(*this, "Protein Ref. Group: ", [](Run& run) {
      const ProteinGroup* group = run.referenceProteinGroup();
      return group != nullptr ? group->name().value_or(std::string()) : std::string();
    }));
  if (normProtein() != nullptr || normProteinID() != nullptr)
    rows.push_back(identificationRow(*this, "Norm Protein: ", [](Run& run) {
      // The protein first here, the identification first in normProteinName.
      if (const Protein* protein = run.normProtein()) return nameOr(protein->name(), protein->info());
      const ProteinID* identification = run.normProteinID();
      return identification != nullptr ? nameOr(identification->proteinIDName(), identification->proteinDescription())
                                        : std::string();
    }));
  if (!chromatogramGroup().empty())
    rows.push_back(identificationRow(*this, "Chrom. Groups: ", [](Run& run) {
      std::vector<std::string> names;
      // A group without a name still adds an entry, an empty text, so sortedNames receives one
      // entry per group.
      for (const ChromatogramGroup* group : run.chromatogramGroup())
        names.push_back(group->chromatogramGroupName().value_or(std::string()));
      return sortedNames(std::move(names));
    }));
  return rows;
}

// ---- the drag pasteboard

std::vector<std::string> Chromatogram::writableTypesForPasteboard(std::string_view pasteboardName) const {
  // Runs are offered for dragging only; for another pasteboard the empty list means that nothing
  // is written.
  if (pasteboardName != StoredObjectPasteboard::dragPasteboardName) return {};
  return {std::string(StoredObjectPasteboard::libraryDataObjectsType), chromatogramType()};
}

std::vector<std::string> Chromatogram::readableTypesForPasteboard(std::string_view pasteboardName) {
  return StoredObjectPasteboard::typesForPasteboard(pasteboardName);
}

// Both types get the same bytes, so a receiver may take either; an unknown type gets empty data,
// not an error.
Data Chromatogram::pasteboardPropertyListForType(std::string_view type) const {
  if (type != StoredObjectPasteboard::libraryDataObjectsType && type != chromatogramType()) return {};
  return StoredObjectPasteboard::archivedObjectReference(*this);
}

// Answers for the chromatogram type on the drag pasteboard alone. The library type is served by
// pasteboardPropertyListForType, and here it gets no value.
std::optional<Data> Chromatogram::provideDataForType(std::string_view pasteboardName, std::string_view type) const {
  if (pasteboardName != StoredObjectPasteboard::dragPasteboardName || type != chromatogramType()) return std::nullopt;
  return StoredObjectPasteboard::archivedObjectReference(*this);
}

// Looks up the run that the reference names and creates none. Null covers every failure: a type
// other than the library one returns silently, while a reference that cannot be resolved or names
// another class is logged first.
Chromatogram* Chromatogram::initWithPasteboardPropertyListOfType(const Data& propertyList, std::string_view type,
                                                                 ManagedObjectContext& context) {
  if (type != StoredObjectPasteboard::libraryDataObjectsType) return nullptr;
  Expected<ManagedObject*> object = StoredObjectPasteboard::existingObjectForArchivedReference(propertyList, context);
  if (!object) {
    logWarning(storedLogCategory, fmt::format("Error while decoding a chromatogram URI, Reason: {}", object.error().message()));
    return nullptr;
  }
  // This check is what makes the static_cast below valid, as the lookup answers a plain
  // ManagedObject. It compares the class name exactly, so an object of a class derived from
  // Chromatogram would be refused too.
  if ((*object)->entity().managedObjectClassName() != entityName) {
    logWarning(storedLogCategory, fmt::format("Error while decoding a chromatogram URI, Reason: {} is a {}, not a chromatogram",
                                              (*object)->objectID().uriRepresentation(),
                                              (*object)->entity().managedObjectClassName()));
    return nullptr;
  }
  return static_cast<Chromatogram*>(*object);
}

}  // namespace tessivane
