/*
 * Presents the spectra of a chromatogram to scripts as four lists, each chosen by a key and sorted
 * by start time, and deletes elements of two of them. Specifiers, name searches and deletions all
 * obtain their list from sortedElements, so an index means the same position in each while the
 * spectra stay unchanged. The lists are built anew on every call, so an index can become outdated
 * after a deletion. The library supplies the specifier of the chromatogram, in which an element's
 * specifier is nested.
 */
#include "tessivane/application/ScriptChromatogramElements.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DataCollection.h"
#include "stored/Spectrum.h"
#include "stored/collections/DataCollectionPanes.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptElementSupport.h"

namespace tessivane {

namespace {

// These keys must agree with those handled by sortedElements and returned by keyOfElement. The
// array has static lifetime, so the span handed out by elementKeys stays valid.
constexpr std::array<std::string_view, 4> runElementKeys{
    ScriptChromatogramElements::sortedSpectraKey, ScriptChromatogramElements::sortedFragmentSpectraKey,
    ScriptChromatogramElements::sortedChromatogramSpectraKey, ScriptChromatogramElements::sortedDerivedSpectraKey};

double startTimeOf(const SpectrumSingle* spectrum) {
  const auto* timed = dynamic_cast<const Spectrum*>(spectrum);
  std::optional<double> start = timed != nullptr ? timed->startX2() : std::nullopt;
  // Infinity puts spectra without a start time, or of a type other than Spectrum, at the end. Two
  // of them compare as equal, which keeps the sort's ordering valid.
  return start.value_or(std::numeric_limits<double>::infinity());
}

ObjectList sortedByStartTime(std::vector<SpectrumSingle*> spectra) {
  // The stable sort keeps equal elements in the order received: start times 2.5, none, 1.0, none
  // become 1.0, 2.5 and then the two without a time in their former order.
  std::ranges::stable_sort(spectra, [](const SpectrumSingle* a, const SpectrumSingle* b) {
    return startTimeOf(a) < startTimeOf(b);
  });
  return ObjectList(spectra.begin(), spectra.end());
}

std::vector<SpectrumSingle*> derivedOfEntity(const Chromatogram& chromatogram, std::string_view entityName) {
  // A local vector, so the erase below does not change the chromatogram's relationship.
  std::vector<SpectrumSingle*> derived = chromatogram.spectrumDerived();
  std::erase_if(derived, [entityName](const SpectrumSingle* spectrum) {
    // The entity name must match exactly, which divides the one relationship into two separate
    // lists. Deleted spectra are left out, so the elements after them move up.
    return spectrum->isDeleted() || spectrum->entity().name() != entityName;
  });
  return derived;
}

}  // namespace

std::span<const std::string_view> ScriptChromatogramElements::elementKeys() { return runElementKeys; }

ScriptChromatogramElements::ScriptChromatogramElements(ScriptDataLibrary& library) : library_(library) {}

std::optional<ObjectList> ScriptChromatogramElements::sortedElements(const Chromatogram& chromatogram,
                                                                     std::string_view key) {
  if (key == sortedSpectraKey) return sortedByStartTime(chromatogram.spectrum());
  if (key == sortedFragmentSpectraKey) return sortedByStartTime(chromatogram.fragmentSpectrum());
  if (key == sortedChromatogramSpectraKey) return sortedByStartTime(derivedOfEntity(chromatogram, "ChromatogramSpectrum"));
  if (key == sortedDerivedSpectraKey) return sortedByStartTime(derivedOfEntity(chromatogram, "Spectrum"));
  // An unknown key gives no list at all, unlike a known key without spectra, which gives an empty
  // one.
  return std::nullopt;
}

std::string_view ScriptChromatogramElements::keyOfElement(const Chromatogram& chromatogram,
                                                          const ManagedObject& element) {
  const auto* spectrum = dynamic_cast<const SpectrumSingle*>(&element);
  if (spectrum == nullptr) return {};
  const std::string_view entity = element.entity().name();
  if (entity == "Spectrum") {
    // The native relationship is tested first, so a spectrum that is both native to and derived
    // from this chromatogram is reported in the list of acquired spectra.
    if (spectrum->chromatogramNative() == &chromatogram) return sortedSpectraKey;
    if (spectrum->chromatogramDerived() == &chromatogram) return sortedDerivedSpectraKey;
    return {};
  }
  // For this entity and the next the name alone decides the key. Whether the element belongs to
  // this chromatogram is settled by the search in objectSpecifierForObject.
  if (entity == "FragmentSpectrum") return sortedFragmentSpectraKey;
  if (entity == "ChromatogramSpectrum") return sortedChromatogramSpectraKey;
  return {};
}

std::optional<ScriptSpecifier> ScriptChromatogramElements::objectSpecifierForObject(Chromatogram& chromatogram,
                                                                                    ManagedObject& element) {
  const std::string_view key = keyOfElement(chromatogram, element);
  if (key.empty()) return std::nullopt;
  // The dereference needs no check, because every non-empty key from keyOfElement is one that
  // sortedElements knows.
  const ObjectList list = *sortedElements(chromatogram, key);
  // Compares addresses, so the element must be the very object that the chromatogram's list holds.
  auto found = std::ranges::find(list, &element);
  if (found == list.end()) return std::nullopt;
  std::optional<ScriptSpecifier> outer = library_.objectSpecifierForObject(chromatogram);
  if (!outer) return std::nullopt;
  // The position is counted from 0, and the object's URI goes with it.
  return ScriptSpecifier{std::string(key), found - list.begin(), element.objectID().uriRepresentation(),
                         {std::move(*outer)}};
}

// Names need not be unique: if the elements 0 and 3 bear the name, the result is 0 and 3, in
// ascending order. An unknown key and a name without a match both give an empty result.
std::vector<std::int64_t> ScriptChromatogramElements::indicesOfObjectsByEvaluatingNameSpecifier(
    const Chromatogram& chromatogram, std::string_view key, std::string_view name) {
  std::vector<std::int64_t> indices;
  std::optional<ObjectList> list = sortedElements(chromatogram, key);
  if (!list) return indices;
  for (std::size_t index = 0; index < list->size(); ++index) {
    const auto* spectrum = dynamic_cast<const SpectrumSingle*>((*list)[index]);
    if (spectrum != nullptr && spectrum->descriptiveName() == name) indices.push_back(static_cast<std::int64_t>(index));
  }
  return indices;
}

// The key, the index and the context are all checked before anything changes, so a refusal at
// those points leaves the panes and spectra as they were.
std::expected<void, ScriptFailure> ScriptChromatogramElements::removeValueAtIndex(Chromatogram& chromatogram,
                                                                                 std::int64_t index,
                                                                                 std::string_view key) {
  if (key == sortedSpectraKey) return commandFailure(std::string(acquiredSpectraMessage));
  if (key == sortedFragmentSpectraKey) return commandFailure(std::string(acquiredFragmentSpectraMessage));
  if (key != sortedChromatogramSpectraKey && key != sortedDerivedSpectraKey)
    return commandFailure(fmt::format("A run has no list \"{}\" whose elements a script deletes; it deletes those of "
                                      "{} and {}.",
                                      key, sortedChromatogramSpectraKey, sortedDerivedSpectraKey));
  const ObjectList list = *sortedElements(chromatogram, key);
  // The index is compared as a signed number, before the conversion to size_t would turn -1 into a
  // huge value. With three elements, 0 to 2 are accepted.
  if (index < 0 || index >= static_cast<std::int64_t>(list.size()))
    return commandFailure(fmt::format("The list {} has no element {}: it has {}.", key, index, list.size()));
  // The static cast is valid because sortedElements fills its lists from SpectrumSingle pointers
  // only.
  auto* spectrum = static_cast<SpectrumSingle*>(list[static_cast<std::size_t>(index)]);
  ManagedObjectContext* context = chromatogram.managedObjectContext();
  if (context == nullptr) return commandFailure("The run is no longer in the data library.");
  // The panes go before the spectrum does, as the collections that show it are reached through the
  // spectrum itself.
  for (DataCollection* collection : spectrum->dataCollections())
    DataCollectionPanes::of(*context).removeAllPanesForDataObject(*collection, *spectrum, true);
  if (Expected<void> deleted = context->deleteObject(spectrum); !deleted)
    return commandFailure(fmt::format("The spectrum could not be deleted: {}", deleted.error().description()));
  return {};
}

}  // namespace tessivane
