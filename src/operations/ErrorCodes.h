// ErrorCodes - the codes of the errors of the operations on runs, markers, peptides, ions and
// correlations: one row per failure with its domain, code, name and meaning. The classes take their
// code constants from here by name. Rows marked severalFailures share their code with another
// failure of the domain: the application and the services already tell those failures apart by
// their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

// Resolves failure names to numeric codes during compilation. The table is a constant array of
// rows, and code searches it by name; being consteval, it leaves no lookup at run time, so
// code("markersNotFound") is simply the constant 71. The assertion after the struct checks the
// finished table wherever this header is included. Control therefore runs in the compiler alone:
// rows are laid down, checked as a whole, and read by name. Renaming a row breaks the build of the
// code that still asks for the old name, whereas changing a number compiles silently and gives its
// users the new value.
struct OperationsErrorCodes {
  // The rows stand in ascending order of code, with gaps between the numbers. Names identify rows,
  // codes need not: code("alignmentNotSaved") and code("alignmentTooFewSpectra") both give 55, so
  // a receiver holding only the number cannot tell a failed save from a run with too few spectra.
  // The same holds for 64 and 154, and there both rows carry the mark. A mark may also stand on a
  // code with a single row here, such as 155 or 160, so do not drop it because no second row is in
  // sight. A row without a mark claims its code for itself.
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 41, "separationChromatogramNotFound",
       "the run whose separation is to be characterised is not found"},
      {tessivaneErrorDomain, 42, "noSeparationPeaks", "no peaks found to measure the chromatographic separation"},
      {tessivaneErrorDomain, 54, "elutionStartNotDetermined", "the elution start of a run could not be determined"},
      {tessivaneErrorDomain, 55, "alignmentNotSaved", "the store could not be saved after an alignment",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 55, "alignmentTooFewSpectra",
       "the reference run of an alignment holds fewer than two MS1 spectra", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 59, "markerCorrelationNotSaved",
       "the store could not be saved after markers were correlated with fragment chromatograms"},
      {tessivaneErrorDomain, 63, "retentionTimeChromatogramNotFound",
       "a slice of a retention time determination cannot find its run"},
      {tessivaneErrorDomain, 64, "retentionTimeNoChromatogram", "a retention time determination without a run",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 64, "retentionTimesNotSaved",
       "the store could not be saved after retention times were determined", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 65, "retentionTimeNotPeptides", "retention times asked for objects that are no peptides"},
      {tessivaneErrorDomain, 67, "searchDataNotCorrelated",
       "search data could not be correlated with fragment spectra"},
      {tessivaneErrorDomain, 71, "markersNotFound", "the markers to characterise could not be found"},
      {tessivaneErrorDomain, 72, "markerCleanUpNotSaved",
       "the clean-up before a marker characterisation could not be saved"},
      {tessivaneErrorDomain, 79, "noFragmentSpectrumModel",
       "a run without fragment spectrum model in a conversion of peptides into markers"},
      {tessivaneErrorDomain, 80, "unknownResidue", "a peptide to convert holds a residue that is not known"},
      {tessivaneErrorDomain, 81, "markerConversionNotSaved",
       "the store could not be saved at the end of a conversion into markers"},
      {tessivaneErrorDomain, 82, "markerConversionBatchNotSaved",
       "a batch of a conversion into markers could not be saved"},
      {tessivaneErrorDomain, 83, "proteinsNotFetched",
       "the proteins of a conversion into markers could not be fetched"},
      {tessivaneErrorDomain, 87, "markerQuantificationNotSaved",
       "the store could not be saved after markers were quantified"},
      {tessivaneErrorDomain, 101, "precursorSelectionNotSimulated", "a simulation of precursor selection met errors"},
      {tessivaneErrorDomain, 104, "spectrumNotCentroided", "a spectrum or fragment spectrum could not be centroided"},
      {tessivaneErrorDomain, 105, "characterizationStageObjectsNotFound",
       "a stage of the marker characterisation cannot fetch its objects"},
      {tessivaneErrorDomain, 107, "precursorTransferTarget",
       "the source or target of a transfer of precursor selections is missing"},
      {tessivaneErrorDomain, 108, "precursorTransferFetch",
       "the precursor selections to transfer to a centroided run could not be fetched"},
      {tessivaneErrorDomain, 110, "precursorTransferPermanentIDs",
       "the transferred precursor selections got no permanent IDs"},
      {tessivaneErrorDomain, 135, "ionQuantificationNotSaved", "the store could not be saved while quantifying ions"},
      {tessivaneErrorDomain, 136, "peptideQuantificationBatchNotSaved",
       "a batch of a peptide quantification could not be saved"},
      {tessivaneErrorDomain, 138, "peptideQuantificationNotSaved",
       "the result of a peptide quantification could not be saved"},
      {tessivaneErrorDomain, 154, "fragmentGroupNotFound",
       "the fragment group of a correlation is not in the saved store", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 154, "fragmentNotCharacterised", "a fragment could not be characterised",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 155, "fragmentationWindowsNotFetched",
       "the fragmentation windows of a run could not be fetched", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 156, "missingSpectrumModel", "a run has no (fragment) spectrum model; a fixed one is used",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 158, "correlationCleanUpNotSaved", "the clean-up of a correlation could not be saved",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 160, "precursorSearchFailed", "the search of precursor candidates at a time point failed",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 163, "precursorListGroupNotSaved",
       "the precursor list group of a correlation could not be saved"},
      {tessivaneErrorDomain, 164, "correlationObjectsMissing",
       "the run, the fragment group or its ID a correlation stage needs is missing", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 165, "correlationSliceFailed",
       "a slice of the correlation quality stage found no spectrum model or group", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 170, "storedFormNotResolved",
       "the stored form of a correlation names objects the store cannot resolve"},
      {tessivaneErrorDomain, 182, "noSpectrumModelToSimulate",
       "the run of a precursor selection simulation has no spectrum model"},
      {tessivaneErrorDomain, 560, "fragmentChromatogramsNotSaved",
       "the fragment chromatograms of a correlation could not be saved"},
      {tessivaneErrorDomain, 561, "scoringNotSaved", "the store could not be saved after the intact ions were scored"},
      {tessivaneErrorDomain, 562, "precursorListsNotSaved", "the precursor lists of a correlation could not be saved"},
      {tessivaneErrorDomain, 563, "axisInputMissing", "the chromatogram axis of a correlation has no input"},
      {tessivaneErrorDomain, 564, "axisNoSpacing",
       "the spectra of a correlation give no spacing for the chromatogram axis"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

// Two rules are held at compile time, so a bad row stops the build instead of surfacing as a
// misleading error code. Names must be unique because code finds a row by its name alone; with two
// rows of one name, the request would be ambiguous. Codes may repeat within a domain only under
// the mark: a new failure that reuses 71, for example, needs severalFailures on its own row and on
// markersNotFound as well, while a new failure with an unused number needs no mark.
static_assert(errorCodeNamesAreUnique(OperationsErrorCodes::rows) &&
                  errorCodesAreConsistent(OperationsErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
