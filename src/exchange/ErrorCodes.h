// ErrorCodes - the codes of the errors of the exports and imports of runs, search results and
// ruvTxt and XML documents: one row per failure with its domain, code, name and meaning. The
// classes take their code constants from here by name. Rows marked severalFailures share their code
// with another failure of the domain: the application and the services already tell those failures
// apart by their messages.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundations/ErrorCodeTable.h"
#include "foundations/ErrorDomains.h"

namespace tessivane {

// Holds the error table of the exports and imports and turns a failure's name into its number
// while compiling. A class asks code() for a name, code() searches rows, and the number found
// becomes a constant of that class, so no search is left at run time. Names are therefore the
// keys: renaming a row breaks the build of each place that still asks for the old name, while
// changing a number alters the reported code without any complaint from those places. The
// assertion after the struct checks the whole table wherever the header is included.
struct ExchangeErrorCodes {
  // The number alone does not always identify a failure. Code 155, for example, stands in five
  // rows, from importFailed to chromatogramImportFileNotReadCompletely, and 153 in two, so
  // code("importFileNotReadable") and code("chromatogramImportFileNotOpened") give the same value.
  // Code that must tell such failures apart needs more than the number. Each row of a shared
  // number carries the mark, not just the second one. A mark can also stand on a number with a
  // single row here, as with 98, 150 and 164. The array takes its length from its rows, so a new
  // row needs no count changed.
  static constexpr ErrorCodeRow rows[] = {
      {tessivaneErrorDomain, 22, "mgfNoFileLocation", "no file location for the export of fragment spectra as MGF"},
      {tessivaneErrorDomain, 23, "mgfFileNotCreated", "the MGF file could not be created"},
      {tessivaneErrorDomain, 24, "mgfFileNotWritten",
       "the fragment spectrum list could not be written to the MGF file"},
      {tessivaneErrorDomain, 26, "mzMLFileNotRemoved", "the mzML file exists already and could not be replaced"},
      {tessivaneErrorDomain, 27, "mzMLFileNotWritten", "writing the mzML file failed"},
      {tessivaneErrorDomain, 28, "mascotXMLFileNotRemoved",
       "the search result XML file exists already and could not be replaced"},
      {tessivaneErrorDomain, 29, "mascotXMLFileNotCreated", "the search result XML file could not be created"},
      {tessivaneErrorDomain, 98, "mgfExportFailed", "an error occurred during the export of fragment spectra",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 104, "spectrumNotCentroided", "a spectrum or fragment spectrum could not be centroided"},
      {tessivaneErrorDomain, 149, "ruvXMLFileNotCreated",
       "the run's XML document cannot be encoded or does not end with its tail"},
      {tessivaneErrorDomain, 150, "ruvXMLFileNotWritten", "the run's XML file could not be written",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 151, "ruvXMLFileNotFormed", "the run's XML document is no valid UTF-8",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 151, "ruvXMLSpectraNotRetrieved",
       "the spectra of the run to export could not be retrieved", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 152, "importStoreNotSaved", "the store could not be saved before an XML or ruvTxt import",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 152, "chromatogramImportNotAFile", "what is to be imported as a run is no file",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 153, "importFileNotReadable", "the XML or ruvTxt file to import could not be read",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 153, "chromatogramImportFileNotOpened", "the run file to import can not be opened",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 154, "importDocumentNotRead", "the XML or ruvTxt document was not properly read",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 154, "ruvTxtEnvironmentNotSetUp", "the ruvTxt reader has no context, coordinator or model",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 154, "chromatogramImportFileNotOpenedForImport",
       "the import file of a run could not be opened", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 155, "importFailed", "any other failure of an XML or ruvTxt import",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 155, "importedRunWithoutSpectra", "an XML document's run was imported without a spectrum",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 155, "xmlExportFailed", "an object could not be exported as XML",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 155, "ruvTxtPastLastLine", "a ruvTxt reader asked for text past the last line read",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 155, "chromatogramImportFileNotReadCompletely",
       "the run file to import could not be read completely", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 156, "ruvTxtCandidatesNotLinked",
       "correlated precursor candidates of a ruvTxt file could not be linked", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 156, "chromatogramImportChromatogramNotFound",
       "the run a run import fills is not in the store", CodeSharing::severalFailures},
      {tessivaneErrorDomain, 157, "ruvTxtNotReadableEntity", "a ruvTxt line names an entity that cannot read ruvTxt",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 157, "chromatogramImportParsingFailed", "the run's XML file could not be parsed",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 158, "ruvTxtUnknownEntity", "a ruvTxt line names no entity of the model",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 159, "ruvTxtUnknownAttribute",
       "a ruvTxt value stands under a header that is no attribute"},
      {tessivaneErrorDomain, 160, "ruvTxtMalformed",
       "a ruvTxt line is malformed: too few columns, a value past the header, no such relationship",
       CodeSharing::severalFailures},
      {tessivaneErrorDomain, 162, "ruvTxtPointsNotStored", "the points of a ruvTxt spectrum could not be stored"},
      {tessivaneErrorDomain, 164, "ruvTxtFileNotRead", "a ruvTxt file could not be read as text",
       CodeSharing::severalFailures},
  };

  // The code of the row named name; a name no row has does not compile.
  static consteval std::int64_t code(std::string_view name) { return errorCodeNamed(rows, name); }
};

// Stops the build when two rows bear the same name or when rows of one domain share a number
// without the mark. Unique names matter because code() finds a row by name alone, and a repeated
// name would make its answer ambiguous. To give an unmarked number such as 159 a second failure,
// mark the existing row as well as the new one; to reuse 155, mark the new row only, since the
// others already are. The check works per domain, so the same number under another domain is a
// different code.
static_assert(errorCodeNamesAreUnique(ExchangeErrorCodes::rows) && errorCodesAreConsistent(ExchangeErrorCodes::rows),
              "a code of a domain stands for one failure unless its rows are marked severalFailures");

}  // namespace tessivane
