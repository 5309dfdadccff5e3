// IdforgeErrors - the errors the search result import service reports: those of the analysis of
// MaxQuant folders in "Tessivane_Error", those of the Mascot and MaxQuant imports in
// "XPC_rawforge_Error" (the domain the application expects of them), and those of the mzIdentML
// import and of the dispatch of an import request in "XPC_idforge_Error".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class IdforgeErrors {
public:
  // The category of the service's log lines.
  static constexpr std::string_view logCategory = "idforge";

  // "Tessivane_Error": the analysis of MaxQuant folders, with their own messages.
  enum AnalysisCode : std::int64_t {
    requiredFilesMissing = 35,
    fileNotReadable = 37,
    columnsMissing = 38,
    columnNotReadable = 39,
    columnNotFound = 40,
  };
  static Error analysisError(AnalysisCode code, std::string message);
  static Error analysisError(const Error& underlying, AnalysisCode code, std::string message);

  // "XPC_rawforge_Error": the imports of Mascot and MaxQuant results.
  enum ImportCode : std::int64_t {
    noStore = 17,
    secondPassNotSaved = 19,
    firstPassNotSaved = 20,
  };
  static std::string_view message(ImportCode code);
  static Error importError(ImportCode code);
  static Error importError(const Error& underlying, ImportCode code);

  // "XPC_idforge_Error": the mzIdentML import; the messages name the file.
  enum MZIdentCode : std::int64_t {
    mzIdentNotWritten = 167,      // the new search result could not be made in the store
    mzIdentNotReadable = 168,     // the file could not be opened
    mzIdentNotSaved = 169,        // saving after the file failed
    mzIdentNotSavedAtEnd = 170,   // saving at the end of the document failed
    mzIdentNotWellFormed = 174,   // a parse error or a truncated file; nothing of the file stays
    mzIdentNotReadWhole = 175,    // a version the import does not read, or identifications not read whole
  };
  static std::string message(MZIdentCode code, std::string_view fileName);
  static Error mzIdentError(MZIdentCode code, std::string_view fileName);
  static Error mzIdentError(const Error& underlying, MZIdentCode code, std::string_view fileName);
  // mzIdentNotReadWhole with its reason (a sentence) in the one message, so that an alert that puts
  // "Reason: " before the message says it once.
  static Error mzIdentRefusal(std::string_view fileName, std::string_view reason);

  // "XPC_idforge_Error": the dispatch of an import request.
  enum DispatchCode : std::int64_t {
    nothingToImport = 171,  // the request holds no file that can be imported
    noImporter = 172,       // files of a type of data the service cannot import (the reason names it)
    fileNotImported = 173,  // a file of the request was passed over (the reason names the file)
  };
  static std::string_view message(DispatchCode code);
  static Error dispatchError(DispatchCode code);
  static Error dispatchError(const Error& underlying, DispatchCode code);
  // fileNotImported for a file or folder of the request that the analysis found not importable:
  // "<what> cannot be imported. <reason>", in one message.
  static Error notImportable(std::string_view what, std::string_view reason);
};

}  // namespace tessivane
