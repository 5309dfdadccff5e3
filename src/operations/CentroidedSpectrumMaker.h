// CentroidedSpectrumMaker - makes the spectra of a centroided copy of a run for one slice of the
// copy: a new spectrum from the centroids of a profile spectrum, a copy of a spectrum that is
// centroided already, and the precursor selections of a new fragment spectrum.
//
// Each new spectrum's data points file gets the next free name "Spectrum-<slice>-<n>" in the
// copy's spectrum folder (n from 1, skipping names already in the folder) and is written (or, for a
// copy, copied) through the run's DataFileBatch, so the slice goes on while the file is written.
// Copies of centroided spectra, most of a run whose fragment spectra were acquired centroided, are
// no objects: they are gathered as rows, with new precursor selections of their own, and written
// straight to the store in bulk once their files are durable. Used by one slice, one call at a time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "numerics/XYPoint.h"
#include "platform/core/Error.h"
#include "platform/store/BulkObjectValues.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

class Chromatogram;
class DataFileBatch;
class FragmentSpectrum;
class ManagedObject;
class ManagedObjectContext;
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
  // Under parallel fragmentation the copies of the source's selections (a missing one is logged);
  // otherwise a copy of one of them.
  void attachPrecursorSelections(Chromatogram& copy, FragmentSpectrum& source, FragmentSpectrum& made);

  // Gathers a copy of a centroided source for insertGatheredCopies(): a row with the source's
  // attributes in the copy, and a fragment copy's precursor selections as attachPrecursorSelections()
  // gives them. Its data points file is queued for copying at once; a file that cannot be read is
  // logged and leaves the copy without points.
  [[nodiscard]] Expected<void> gatherCopyOfCentroidedSpectrum(Chromatogram& copy, Spectrum& source);
  std::size_t gatheredCopies() const { return copies_.size(); }
  // Writes the gathered copies straight to the store through storeContext (a context on the store,
  // called on its queue) once their files are durable: their new precursor selections first, then
  // the spectra, joined to them. The gathered rows go either way; the selections of spectra that
  // could not be written go too.
  // Answers how many spectra were written.
  [[nodiscard]] Expected<std::size_t> insertGatheredCopies(ManagedObjectContext& storeContext);

private:
  // A gathered copy and the index of its new precursor selection among newSelections_.
  struct GatheredCopy {
    BulkObjectValues row;
    std::optional<std::size_t> newSelection;
  };

  std::string nextFreeFileName();
  // The copies of source's precursor selections under parallel fragmentation; a missing one is logged.
  std::vector<ManagedObjectID> mappedSelectionIDs(FragmentSpectrum& source) const;
  // The precursor selections of a gathered fragment copy: members of row under parallel
  // fragmentation, else a new selection row; answers that row's index.
  [[nodiscard]] Expected<std::optional<std::size_t>> gatherPrecursorSelections(Chromatogram& copy,
                                                                              FragmentSpectrum& source,
                                                                              BulkObjectValues& row);
  [[nodiscard]] Expected<std::size_t> insertGatheredSpectra(ManagedObjectContext& storeContext,
                                                            std::vector<GatheredCopy>& copies,
                                                            const std::vector<ManagedObjectID>& selectionIDs);

  DataFileBatch& dataFiles_;
  std::string relativeSpectrumFolderPath_;
  std::int64_t threadNumber_;
  std::int64_t fileCounter_ = 0;
  const std::map<std::string, ManagedObjectID>* mappedPrecursors_;
  std::vector<GatheredCopy> copies_;
  std::vector<BulkObjectValues> newSelections_;
};

}  // namespace tessivane
