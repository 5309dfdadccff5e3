// CentroidedSpectrumMaker - makes the spectra of a centroided copy of a run for one slice of the
// copy: a new spectrum from the centroids of a profile spectrum, a copy of a spectrum that is
// centroided already, and the precursor selections of a new fragment spectrum.
//
// Each new spectrum's data points file gets the next free name "Spectrum-<slice>-<n>" in the
// copy's spectrum folder (n from 1, skipping names already on disk) and is written through the
// run's DataFileBatch, so the slice goes on centroiding while the file is written. Used on the
// slice context's queue.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class DataFileBatch;
class FragmentSpectrum;
class ManagedObject;
class Spectrum;

// The key under which a copied precursor selection is found: the last path component of the
// URI of the source selection's object ID.
std::string precursorSelectionKey(const ManagedObject& selection);

class CentroidedSpectrumMaker {
public:
  // mappedPrecursors: the copies of the source's precursor selections by key (parallel
  // fragmentation), or null. All arguments must outlive the maker.
  CentroidedSpectrumMaker(DataFileBatch& dataFiles, std::string relativeSpectrumFolderPath, std::int64_t threadNumber,
                          const std::map<std::string, ManagedObjectID>* mappedPrecursors);

  // The methods take the copy as an object of the slice context that the new objects go into.
  // A spectrum of the copy with the source's attributes and the centroids as points.
  [[nodiscard]] Expected<Spectrum*> spectrumWithCentroids(Chromatogram& copy, Spectrum& source,
                                                          const std::vector<XYPoint>& centroids);
  // A copy of a centroided source with its data points file; a file that cannot be read is logged
  // and leaves the copy without points.
  [[nodiscard]] Expected<Spectrum*> copyOfCentroidedSpectrum(Chromatogram& copy, Spectrum& source);
  // Under parallel fragmentation the copies of the source's selections (a missing one is logged);
  // otherwise a copy of one of them.
  void attachPrecursorSelections(Chromatogram& copy, FragmentSpectrum& source, FragmentSpectrum& made);

private:
  std::string nextFreeFileName();

  DataFileBatch& dataFiles_;
  std::string relativeSpectrumFolderPath_;
  std::int64_t threadNumber_;
  std::int64_t fileCounter_ = 0;
  const std::map<std::string, ManagedObjectID>* mappedPrecursors_;
};

}  // namespace tessivane
