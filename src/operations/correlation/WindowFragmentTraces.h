// WindowFragmentTraces - the fragment chromatograms of one stage-1 run, extracted from each
// fragmentation window in one pass over its fragment spectra for all fragments of the stage, and
// handed out one (fragment, window) pair at a time.
//
// The first chunk that asks for a window extracts there the traces of every fragment: each fragment
// spectrum is read once for all m/z windows (ySumsOfStoredPointsBetween, which sums exactly as
// FragmentCharacteristics::extractedTrace does per fragment). What the sums need of the window's
// spectra comes from one dictionary fetch
// (PrecursorSelection::fragmentSpectrumFilesOfWideTimeWindow), no spectrum loaded; a spectrum that
// the context holds loaded or that has a model of its own is loaded and read as on its own, and so
// are all of a window that cannot be fetched that way. Chunks asking for the same window meanwhile
// read and sum blocks of its spectra beside the first, from the values it took of each spectrum (no
// stored object passes between threads), and then wait for it: at the end of a batch the last
// windows are read by all chunks rather than one each. What cannot be summed from those values (no
// file, bytes that cannot be decoded) is left to the first chunk, which sums it from the spectrum
// as a read of the spectrum alone would. The files are read through one RunSpectrumFiles for the
// whole stage, which confines each folder of the run once, rather than each spectrum's path on
// every read. A trace is handed out once and then let go, so a window holds only the traces still
// to be taken. Extracted on their own, as extractedTrace does: a fragment the stage did not list,
// an m/z window that is not finite, an m/z or time window other than the one listed, and a trace
// asked for a second time.
//
// Thread-safe: shared by all chunks of one stage run. Each extraction runs on the asking thread,
// in the context of the window it is handed.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "foundations/Interval.h"
#include "platform/core/Uuid.h"
#include "platform/store/ManagedObjectID.h"
#include "stored/spectra/SpectrumSinglePointQueries.h"
#include "operations/correlation/FragmentCharacteristics.h"

namespace tessivane {

class FragmentSpectrum;
class PrecursorSelection;
class ProcessServices;
class RunSpectrumFiles;

class WindowFragmentTraces {
public:
  struct FragmentMzWindow {
    Uuid fragmentID;
    Interval mzWindow;
  };

  // The fragments of the stage with their m/z windows, and the time span of the run; the spectra's
  // files are read from the data library of services.
  WindowFragmentTraces(const ProcessServices& services, const std::vector<FragmentMzWindow>& fragments,
                       Interval timeSpan);
  ~WindowFragmentTraces();
  WindowFragmentTraces(const WindowFragmentTraces&) = delete;
  WindowFragmentTraces& operator=(const WindowFragmentTraces&) = delete;

  // The trace of fragmentID within mzWindow over window's fragment spectra within timeSpan.
  FragmentCharacteristics::ExtractedTrace takeTrace(PrecursorSelection& window, const Uuid& fragmentID,
                                                    const Interval& mzWindow, const Interval& timeSpan);

private:
  struct WindowTraces;
  struct SharedSums;
  struct WindowSpectra;

  std::shared_ptr<WindowTraces> tracesOf(const ManagedObjectID& windowID);
  void extractTraces(PrecursorSelection& window, WindowTraces& traces) const;
  WindowSpectra windowSpectra(PrecursorSelection& window) const;
  std::optional<std::vector<double>> leftSums(PrecursorSelection& window, const WindowSpectra& spectra,
                                              std::size_t index, const SharedSums& shared) const;
  // Sums blocks of the spectra of an extraction under way until none is left.
  void sumBlocks(SharedSums& shared) const;
  void sumSpectrum(SharedSums& shared, std::size_t index) const;

  std::vector<Interval> mzWindows_;
  std::map<Uuid, std::size_t> positions_;
  Interval timeSpan_;
  // Null without a data library: each spectrum then reads its own file.
  std::unique_ptr<RunSpectrumFiles> files_;
  std::mutex mutex_;
  std::unordered_map<ManagedObjectID, std::shared_ptr<WindowTraces>> windows_;
};

}  // namespace tessivane
