// IdforgeErrors - the errors the search result import service reports: those of the analysis of
// MaxQuant folders in "Tessivane_Error", those of the Mascot and MaxQuant imports in
// "XPC_rawforge_Error" (the domain the application expects of them), and those of the mzIdentML
// import and of the dispatch of an import request in "XPC_idforge_Error".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "idforge/ErrorCodes.h"
#include "platform/core/Error.h"

namespace tessivane {

class IdforgeErrors {
public:
  // "Tessivane_Error": the analysis of MaxQuant folders, with their own messages.
  enum AnalysisCode : std::int64_t {
    requiredFilesMissing = IdforgeErrorCodes::code("maxQuantRequiredFilesMissing"),
    fileNotReadable = IdforgeErrorCodes::code("maxQuantFileNotReadable"),
    columnsMissing = IdforgeErrorCodes::code("maxQuantColumnsMissing"),
    columnNotReadable = IdforgeErrorCodes::code("maxQuantColumnNotReadable"),
    columnNotFound = IdforgeErrorCodes::code("maxQuantColumnNotFound"),
  };
  static Error analysisError(AnalysisCode code, std::string message);
  static Error analysisError(const Error& underlying, AnalysisCode code, std::string message);

  // "XPC_rawforge_Error": the imports of Mascot and MaxQuant results.
  enum ImportCode : std::int64_t {
    noStore = IdforgeErrorCodes::code("searchResultNoStore"),
    secondPassNotSaved = IdforgeErrorCodes::code("secondPassNotSaved"),
    firstPassNotSaved = IdforgeErrorCodes::code("firstPassNotSaved"),
  };
  static std::string_view message(ImportCode code);
  static Error importError(ImportCode code);
  static Error importError(const Error& underlying, ImportCode code);

  // "XPC_idforge_Error": the mzIdentML import; the messages name the file.
  enum MZIdentCode : std::int64_t {
    mzIdentNotWritten = IdforgeErrorCodes::code("mzIdentNotWritten"),
    mzIdentNotReadable = IdforgeErrorCodes::code("mzIdentNotReadable"),
    mzIdentNotSaved = IdforgeErrorCodes::code("mzIdentNotSaved"),
    mzIdentNotSavedAtEnd = IdforgeErrorCodes::code("mzIdentNotSavedAtEnd"),
    mzIdentNotWellFormed = IdforgeErrorCodes::code("mzIdentNotWellFormed"),
    mzIdentNotReadWhole = IdforgeErrorCodes::code("mzIdentNotReadWhole"),
  };
  static std::string message(MZIdentCode code, std::string_view fileName);
  static Error mzIdentError(MZIdentCode code, std::string_view fileName);
  static Error mzIdentError(const Error& underlying, MZIdentCode code, std::string_view fileName);
  // mzIdentNotReadWhole with its reason (a sentence) in the one message, so that an alert that puts
  // "Reason: " before the message says it once.
  static Error mzIdentRefusal(std::string_view fileName, std::string_view reason);

  // "XPC_idforge_Error": the dispatch of an import request.
  enum DispatchCode : std::int64_t {
    nothingToImport = IdforgeErrorCodes::code("nothingToImport"),
    noImporter = IdforgeErrorCodes::code("requestNoImporter"),
    fileNotImported = IdforgeErrorCodes::code("requestFileNotImported"),
  };
  static std::string_view message(DispatchCode code);
  static Error dispatchError(DispatchCode code);
  static Error dispatchError(const Error& underlying, DispatchCode code);
  // fileNotImported for a file or folder of the request that the analysis found not importable:
  // "<what> cannot be imported. <reason>", in one message.
  static Error notImportable(std::string_view what, std::string_view reason);
};

}  // namespace tessivane
