// ErrorCodes - the codes of the errors of the stored entities and what they start: extraction,
// alignment, links, deletion: one row per failure with its domain, code, name and meaning. The
// classes take their code constants from here by name. Rows marked severalFailures share their code
// with another failure of the domain: the application and the services already tell those failures
// apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

// Ties each failure's name to its error code in one table that is read while the program is being
// compiled. A class passes a row's name to the lookup function, which searches the table and hands
// back the number, so the class holds no number of its own. The lookup is consteval, so it costs
// nothing at run time and its argument must be a compile-time constant. The assertion after the
// struct then checks the table as a whole, so a clash between rows stops the build. For example,
// the name ionLinkNotSaved gives 144 and ionGroupLinkNotSaved gives 145.
struct StoredErrorCodes {
  // A row gives domain, code, name and meaning by position, then optionally the sharing mark, so
  // the order of the values matters. Rows stand in ascending order of code, with gaps between the
  // numbers. The name is the key: 139 and 165 each appear in two rows, so a number alone does not
  // lead back to one row. Renaming a row breaks the build of code that looks up the old name,
  // while changing a number compiles and changes the code that gets reported. Long meanings are
  // split into adjacent literals that the compiler joins, hence the space kept at the end of the
  // first part.
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 1, "timeTransformationNotEnabled",
       "a run's time axis could not be aligned (map alignment failed)"},
      {tessivaneErrorDomain, 2, "tooFewAnchorPoints", "too few anchor points to calculate the axis transformations"},
      {tessivaneErrorDomain, 18, "chromatogramNotMember", "the reference run of a group is not one of its members"},
      {tessivaneErrorDomain, 19, "noChromatogramInGroup", "a group without runs has no reference run"},
      {tessivaneErrorDomain, 25, "missingDataPath", "a data file written without a relative path"},
      {tessivaneErrorDomain, 44, "searchGroupLinkWithoutChromatogramGroup",
       "a search result or group was to be linked to no chromatogram group"},
      {tessivaneErrorDomain, 45, "searchGroupLinkWithoutChromatogram",
       "a search result not linked to a chromatogram was to be linked to a chromatogram group"},
      {tessivaneErrorDomain, 46, "searchGroupLinkChromatogramNotMember",
       "a search result was to be linked to a chromatogram group its chromatogram is not part of"},
      {tessivaneErrorDomain, 47, "searchGroupLinkNotSaved",
       "the store could not be saved while preparing the quantification of a search result's or group's peptides"},
      {tessivaneErrorDomain, 48, "proteinGroupLinkWithoutChromatogramGroup",
       "a protein group was to be linked to no chromatogram group"},
      {tessivaneErrorDomain, 49, "proteinGroupLinkWithoutChromatogram",
       "a protein group not linked to a chromatogram was to be linked to a chromatogram group"},
      {tessivaneErrorDomain, 50, "proteinGroupLinkChromatogramNotMember",
       "a protein group was to be linked to a chromatogram group its chromatogram is not part of"},
      {tessivaneErrorDomain, 51, "proteinGroupGroupLinkNotSaved",
       "the store could not be saved while preparing the quantification of a protein group's peptides in a "
       "chromatogram group"},
      {tessivaneErrorDomain, 53, "searchCorrelationLinkNotSaved",
       "the store could not be saved while preparing the correlation of identified peptides with fragment spectra"},
      {tessivaneErrorDomain, 84, "undefinedResidues", "a peptide sequence holds residues that are not defined"},
      {tessivaneErrorDomain, 85, "noReplacementResidue", "no residue to replace in a peptide sequence"},
      {tessivaneErrorDomain, 86, "markerCharacterizationNotSaved",
       "the store could not be saved after the characterisation of a marker group"},
      {tessivaneErrorDomain, 94, "ionQuantificationResultNotSaved",
       "the result of an ion quantification could not be saved"},
      {tessivaneErrorDomain, 95, "peptideQuantificationFailed", "errors of a peptide quantification, summed up",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 102, "peptideChromatogramNotGenerated", "a peptide chromatogram could not be generated"},
      {tessivaneErrorDomain, 103, "chromatogramNotGenerated", "a chromatogram could not be generated from its points",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 104, "spectrumNotCentroided", "a spectrum or fragment spectrum could not be centroided"},
      {tessivaneErrorDomain, 106, "chromatogramFolderNotRemoved",
       "the data of a run could not be removed from the data library"},
      {tessivaneErrorDomain, 118, "reconstructionObjectNotFound", "an object a reconstruction needs is not found"},
      {tessivaneErrorDomain, 119, "noParallelFragmentation",
       "a fragment reconstruction of a run without parallel fragmentation"},
      {tessivaneErrorDomain, 120, "unknownPrecursorSelection",
       "a reconstruction names a precursor selection the run does not have"},
      {tessivaneErrorDomain, 121, "ambiguousPrecursorSelection",
       "a reconstruction whose precursor selection is ambiguous"},
      {tessivaneErrorDomain, 122, "reconstructionFailed", "errors of a chromatogram reconstruction, summed up"},
      {tessivaneErrorDomain, 139, "searchFragmentSpectraUnlinkNotSaved",
       "the store could not be saved after a search result or group was unlinked from its chromatograms",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 139, "searchChromatogramGroupUnlinkNotSaved",
       "the store could not be saved after a search result or group was unlinked from its chromatogram group",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 143, "searchGroupLinkResultNotSaved",
       "the store could not be saved after the peptides of a search result or group were quantified"},
      {tessivaneErrorDomain, 144, "ionLinkNotSaved",
       "the store could not be saved when preparing the quantification of ions"},
      {tessivaneErrorDomain, 145, "ionGroupLinkNotSaved",
       "the store could not be saved while quantifying the ions of a group"},
      {tessivaneErrorDomain, 146, "proteinGroupLinkNotSaved",
       "the store could not be saved while preparing the quantification of a protein group's peptides in a "
       "chromatogram"},
      {tessivaneErrorDomain, 147, "proteinGroupUnlinkNotSaved",
       "the store could not be saved after a protein group was unlinked from its chromatograms"},
      {tessivaneErrorDomain, 148, "proteinGroupChromatogramGroupUnlinkNotSaved",
       "the store could not be saved after a protein group was unlinked from its chromatogram group"},
      {tessivaneErrorDomain, 150, "searchCorrelationResultNotSaved",
       "the store could not be saved after identified peptides were correlated with fragment spectra",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 151, "searchJoinChromatogramUnlinkNotSaved",
       "the store could not be saved after a search group was unlinked from one chromatogram",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 152, "storeNotAccessible", "the store to check could not be accessed",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 153, "entityNotDeleted", "objects of an entity could not be deleted in the store check",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 156, "missingSpectrumModel", "a run has no (fragment) spectrum model; a fixed one is used",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 165, "noFragmentCorrelation", "no fragment chromatogram correlations could be found",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 165, "ionGroupNotEmbedded", "an ion was assigned to a group that belongs to no context",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 170, "storedFormNotResolved",
       "the stored form of a correlation names objects the store cannot resolve"},
      {tessivaneErrorDomain, 181, "missingParallelFragmentation",
       "a fragment spectrum of a run that does not fragment in parallel"},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

// Both checks run during compilation, so a bad row is found by building and not by meeting the
// failure. Unique names matter because the lookup goes by name alone: with two rows of one name,
// the name would no longer settle which code is meant. The second check covers the numbers. The
// two rows with 139 may stand side by side because both carry severalFailures, and the same holds
// for the two with 165. A new failure that reused 144 without the mark would break the rule given
// in the message, so it needs a free number, or the mark on the rows that share.
static_assert(errorCodeNamesAreUnique(StoredErrorCodes::rows) && errorCodesAreConsistent(StoredErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
