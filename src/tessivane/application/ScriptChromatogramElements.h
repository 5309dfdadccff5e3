// ScriptChromatogramElements - how scripts reach the spectra of a run: its four element lists, each
// sorted by the spectra's start time (startX2) --
//   "sortedSpectra"              the MS1 spectra the run acquired
//   "sortedFragmentSpectra"      the fragment spectra it acquired
//   "sortedChromatogramSpectra"  the traces derived from it
//   "sortedDerivedSpectra"       the plain spectra derived from it (summed spectra, copies)
// -- the reference of a spectrum within its run, the spectra a name reference finds (by their
// descriptive name) and the deletion of a derived spectrum. Acquired spectra are refused: they are
// the run's data.
//
// Main thread only, over the main context.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/store/PropertyValue.h"
#include "tessivane/application/ScriptReply.h"
#include "tessivane/application/ScriptSpecifier.h"

namespace tessivane {

class Chromatogram;
class ManagedObject;
class ScriptDataLibrary;

class ScriptChromatogramElements {
public:
  static constexpr std::string_view sortedSpectraKey = "sortedSpectra";
  static constexpr std::string_view sortedFragmentSpectraKey = "sortedFragmentSpectra";
  static constexpr std::string_view sortedChromatogramSpectraKey = "sortedChromatogramSpectra";
  static constexpr std::string_view sortedDerivedSpectraKey = "sortedDerivedSpectra";
  static constexpr std::string_view acquiredSpectraMessage =
      "Error: Acquired spectra can not be deleted by a script command.";
  static constexpr std::string_view acquiredFragmentSpectraMessage =
      "Error: Acquired fragment spectra can not be deleted by a script command.";

  static std::span<const std::string_view> elementKeys();

  explicit ScriptChromatogramElements(ScriptDataLibrary& library);

  // The elements of key; none for a key the run has not.
  static std::optional<ObjectList> sortedElements(const Chromatogram& chromatogram, std::string_view key);
  // The key of the list that holds element: by its exact class and its tie to chromatogram; empty
  // for anything else.
  static std::string_view keyOfElement(const Chromatogram& chromatogram, const ManagedObject& element);
  // The reference of element within chromatogram: none when no list of the run holds this very
  // object, or the library lists no run of it.
  std::optional<ScriptSpecifier> objectSpecifierForObject(Chromatogram& chromatogram, ManagedObject& element);
  // The positions, ascending, of the elements of key whose descriptive name is name; none for a key
  // the run has not.
  static std::vector<std::int64_t> indicesOfObjectsByEvaluatingNameSpecifier(const Chromatogram& chromatogram,
                                                                            std::string_view key, std::string_view name);
  // Deletes the derived spectrum at index of key, after the panes that show it in its collections;
  // the spectrum's data file goes once the deletion is saved. Acquired spectra are refused with
  // commandFailed and their texts above, an index outside the list and another key with
  // commandFailed, and nothing is deleted.
  static std::expected<void, ScriptFailure> removeValueAtIndex(Chromatogram& chromatogram, std::int64_t index,
                                                              std::string_view key);

private:
  ScriptDataLibrary& library_;
};

}  // namespace tessivane
