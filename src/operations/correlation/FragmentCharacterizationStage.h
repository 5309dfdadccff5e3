// FragmentCharacterizationStage - stage 1 of the correlation for one chromatogram: every marker
// fragment of the group characterised (FragmentCharacteristics::characterise) in every
// fragmentation window of the chromatogram. The results are left on the marker fragments, one more
// chromatogram data cache per fragment, mapping "<chromatogram URI>&&&&<window URI>" to the
// characteristics' JSON; stage 2 reads them back through consolidatedChromatogramsData, and the
// frame's clean-up removes exactly these caches (noteAddedFragmentDataCaches).
//
// The work runs on the default operation queue at three levels: batches of T fragments, one after
// the other; per fragment, its windows in at most T chunks of ceil(windows / T); per chunk, its
// windows in turn. T is the process's thread count, or its square root rounded up with 3 or more
// windows, so that about as many characterisations run at once as there are threads. A batch does
// its last fragment and a fragment its last chunk on its own thread, which would otherwise only wait
// for the others: fewer operations to hand to workers and wake up. The chunks of a batch take
// (fragment, window) pairs one at a time from a hand-out shared by the batch, their own fragment's
// first and then the other fragments', so that they end together and the batch does not
// wait for one long chunk or for the fragment that got the fewest threads. A window's fragment
// spectra are read once for all fragments (WindowFragmentTraces), by the first chunk that comes to
// it; the fragments of a batch begin at windows spread over the run, and a chunk passes over a
// window another chunk is working on while a free one is left, so that they share those reads
// rather than wait for the same one. Each fragment's pairs are archived by an operation of their
// own, queued when its batch is done, so that the next batch need not wait for the archiving; the
// stage only files the archives, straight into the operation's own context or, with several
// threads, into as many contexts beside it, which hand them on to the main context at once (a save
// copies what it hands on). Every level works in a working context of its own thread
// (makeThreadContext) and clears it on the way out; only object IDs, UUIDs, texts,
// FragmentCharacteristics values and archived bytes pass between levels, and the run's models,
// decoded once and held by the run's object of each working context after every reset.
//
// Progress: the message "Characterising <n> fragments in chromatogram" and the quoted name, the
// maximum windows x fragments, one step per window handled, "<n> fragment chromatograms calculated"
// after each chunk and batch. On cancellation the running chunks end after their window, queued
// work is cancelled, and what was gathered is still stored and saved.
//
// Stateless: one instance serves any number of runs at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/ErrorCodes.h"
#include "operations/correlation/FragmentCharacteristics.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class FraChroCorrelationOperation;

class FragmentCharacterizationStage {
public:
  static constexpr std::int64_t missingSpectrumModelCode = OperationsErrorCodes::code("missingSpectrumModel");
  static constexpr std::string_view noFragmentSpectrumModelText =
      "Error when extracting the fragment chromatograms. No fragment spectrum model could be found. It is assumed "
      "that the mass accuracy of fragment masses corresponds to the accuracy of intact ions.";
  static constexpr std::string_view noSpectrumModelText =
      "Error when extracting the fragment chromatograms. No fragment ion spectrum model or intact ion spectrum model "
      "could be found. An accuracy of 0.05 units is used for the fragment ions.";
  static constexpr std::string_view keySeparator = "&&&&";
  static constexpr std::string_view calculatedInfoSuffix = " fragment chromatograms calculated";

  // One fragment characterised in one window, with the cache key of that (chromatogram, window).
  struct KeyedCharacteristics {
    FragmentCharacteristics fragmentCharacteristics;
    std::string key;
  };

  // T: fragments characterised at once, and the most chunks a fragment's windows are cut into.
  static std::size_t batchSize(std::int64_t threads, std::int64_t numberOfWindows);
  // The windows of one chunk: ceil(numberOfWindows / batchSize).
  static std::size_t chunkLength(std::size_t numberOfWindows, std::size_t batchSize);
  static std::string characterisingMessage(std::size_t numberOfFragments, const std::optional<std::string>& name);
  static std::string characteristicsKey(std::string_view chromatogramURI, std::string_view windowURI);

  // Runs the stage for chromatogramID; its errors go to the operation's errors. Call on a thread of
  // the default queue (it queues its batches there and waits for them).
  void characteriseFragments(FraChroCorrelationOperation& operation, const ManagedObjectID& fragmentGroupID,
                             const ManagedObjectID& chromatogramID) const;
};

}  // namespace tessivane
