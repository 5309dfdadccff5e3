// ChromatogramImportCompletion - completes a chromatogram whose spectra the slices of a format
// import have stored, in a fixed order, saving after each part (save phases A to E): the serial
// links of the spectra, the end times of spectra that have none, two null spectra for a run of
// fragment spectra only, the consolidation of the precursor selections of parallel fragmentation,
// the characterisation of the chromatographic separation and the first map.
//
// complete() answers whether the chromatogram is complete. When it answers false the import is
// given up: it was cancelled (a failed save after the slices cancels it, error 11), or the run has
// no first spectrum where the format's steps (ChromatogramImportSteps) ask for one, for which the
// caller raises its "not imported" error. A run of one MS1 spectrum is completed without the
// characterisation of its separation (error 27 says why) and without its first map (error 30); a
// first map that cannot be made is error 30 with the reason, and the run stays. The caller then
// deletes the chromatogram with everything on it. Failed saves of the later phases (errors 12 and
// 13), a failed consolidation (28, 29) and a failed characterisation (27) are recorded and the
// completion goes on; only a failure of the last save makes the answer false.
//
// Runs on the import operation's thread. Every context access goes through that context's
// performAndWait; the chromatogram is fetched again by its ID after each save phase, which resets
// both contexts. The characterisation and the map run on the process's default queue while this
// thread waits for them; the operation's cancellation reaches both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Uuid.h"
#include "platform/core/Value.h"
#include "platform/store/ManagedObjectID.h"
#include "rawforge/ErrorCodes.h"

namespace tessivane {

class Chromatogram;
class FormatImportOperation;
class ManagedObjectContext;
class OperationQueue;

// The texts of the errors of the save phases, which each format words for itself.
struct ChromatogramImportMessages {
  std::string notSavedAfterSlices;
  std::string notSavedAfterSerializing;
  std::string notSavedAfterConsolidation;
  std::string notSavedAfterCharacterization;
  std::string notSavedAfterMap;

  static ChromatogramImportMessages mzML();
};

// Where the formats complete their chromatograms differently.
struct ChromatogramImportSteps {
  std::string serializingInfo = "Serializing spectra";
  // Sent before the wait for the data points files, when there is one.
  std::string savingInfo{};
  // The precursor selections of parallel fragmentation are consolidated (save phase C).
  bool consolidatesPrecursors = true;
  // The separation of a run of fewer than two MS1 spectra is not characterized (error 27 says so);
  // the run is imported all the same.
  bool needsTwoMS1Spectra = true;
  // A run that has no first spectrum after serialising is given up (else only its analyses are
  // skipped).
  bool needsFirstSpectrum = false;
  // Every spectrum of the run gets the end time of a spectrum without one, whatever it had.
  bool resetsEveryEndTime = false;
};

class ChromatogramImportCompletion {
public:
  static constexpr std::int64_t notSavedAfterSlicesCode = RawforgeErrorCodes::code("notSavedAfterSlices");
  static constexpr std::int64_t notSavedAfterSerializingCode = RawforgeErrorCodes::code("notSavedAfterSerializing");
  static constexpr std::int64_t notSavedAfterConsolidationCode = RawforgeErrorCodes::code("notSavedAfterConsolidation");
  static constexpr std::int64_t notSavedAfterCharacterizationCode =
      RawforgeErrorCodes::code("notSavedAfterCharacterization");
  static constexpr std::int64_t notSavedAfterMapCode = RawforgeErrorCodes::code("notSavedAfterMap");
  static constexpr std::int64_t separationNotCharacterizedCode = RawforgeErrorCodes::code("separationNotCharacterized");
  static constexpr std::int64_t consolidationNotSavedCode = RawforgeErrorCodes::code("consolidationNotSaved");
  static constexpr std::int64_t duplicatesNotDeletedCode = RawforgeErrorCodes::code("duplicatesNotDeleted");
  static constexpr std::int64_t firstMapNotMadeCode = RawforgeErrorCodes::code("firstMapNotMade");
  // The data points file that the null spectra of a run share, in its spectrum folder, and how
  // long each null spectrum lasts (minutes).
  static constexpr std::string_view nullSpectrumFileName = "nullSpectrum";
  static constexpr double nullSpectrumLength = 0.01;
  // The consolidation advances the progress after every this many precursor selections.
  static constexpr std::size_t consolidationProgressStep = 100;

  // The run's spectrum folder, library-relative and as a location; it exists.
  struct SpectrumFolder {
    std::string relativePath;
    std::filesystem::path url;
  };

  // operation: the running import, whose importedChroID() names the chromatogram, whose errors
  // receive the completion's and whose import manager hears its progress. operationContext is a
  // child of serviceContext. outputOperationQueue: where the operation's file writes ran.
  ChromatogramImportCompletion(FormatImportOperation& operation, ManagedObjectContext& operationContext,
                               ManagedObjectContext& serviceContext, OperationQueue* outputOperationQueue,
                               SpectrumFolder spectrumFolder, ChromatogramImportMessages messages,
                               ChromatogramImportSteps steps = {});

  // witness: what the run's idTag becomes in the save that completes it (the import's mark).
  [[nodiscard]] bool complete(const std::optional<Uuid>& witness = std::nullopt);

  // The three steps for a chromatogram in the operation context (used on its queue except where
  // said). Gives a run without MS1 spectra two null spectra sharing one data points file, written
  // and made durable before the spectra are saved; a file that cannot be written is an error of
  // the import and no null spectrum is made.
  void addNullSpectraToChromatogram(Chromatogram* chromatogram);
  // Merges the precursor selections of the chromatogram that share m/z and both offsets into the
  // first of them, then deletes exactly the others from the store. Called off the context's queue.
  void consolidatePrecursorsForChromatogram();
  // Generates the first map on the default queue and waits for it. Called off the context's queue.
  void generateMapForChromatogram();

private:
  enum class SaveDecision { bothSaves, operationContextSave };

  // Saves the operation context and then, when that succeeded, the service context; resets both.
  Expected<void> savePhase(SaveDecision decision);
  // Runs work with the chromatogram fetched again in the operation context, on its queue; false
  // when it cannot be fetched (nothing runs).
  bool withChromatogram(const std::function<void(Chromatogram&)>& work);
  void send(Value::Dictionary values);
  void record(Error error);
  void fixEndTimes(Chromatogram& chromatogram);
  void characterizeSeparation(Chromatogram& chromatogram);
  std::size_t countOf(std::string_view entityName, std::string_view relationshipKey, Chromatogram& chromatogram);

  FormatImportOperation& operation_;
  ManagedObjectContext& operationContext_;
  ManagedObjectContext& serviceContext_;
  OperationQueue* outputOperationQueue_;
  SpectrumFolder spectrumFolder_;
  ChromatogramImportMessages messages_;
  ChromatogramImportSteps steps_;
  ManagedObjectID chromatogramID_;
};

}  // namespace tessivane
