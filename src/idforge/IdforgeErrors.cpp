// IdforgeErrors - the errors of the search result import service.
#include "idforge/IdforgeErrors.h"

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"

namespace tessivane {

Error IdforgeErrors::analysisError(AnalysisCode code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

Error IdforgeErrors::analysisError(const Error& underlying, AnalysisCode code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code, std::move(message));
}

std::string_view IdforgeErrors::message(ImportCode code) {
  switch (code) {
    case noStore: return "Failure to import database search data. No data store could be found.";
    case secondPassNotSaved: return "Failure to import a database search file. The store could not be saved";
    case firstPassNotSaved: return "Failure to import a database search file. The store could not be saved.";
  }
  return "Failure to import a database search file.";
}

Error IdforgeErrors::importError(ImportCode code) {
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), code, std::string(message(code)));
}

Error IdforgeErrors::importError(const Error& underlying, ImportCode code) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(rawforgeErrorDomain), code,
                                               std::string(message(code)));
}

std::string_view IdforgeErrors::message(DispatchCode code) {
  switch (code) {
    case nothingToImport: return "Failure to import database search files. The request holds no file to import.";
    case noImporter: return "Failure to import database search files. Files of this type cannot be imported.";
    case fileNotImported: return "A database search file could not be imported.";
  }
  return "Failure to import database search files.";
}

Error IdforgeErrors::dispatchError(DispatchCode code) {
  return customErrorWithDomainCodeErrorMessage(std::string(idforgeErrorDomain), code, std::string(message(code)));
}

Error IdforgeErrors::dispatchError(const Error& underlying, DispatchCode code) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(idforgeErrorDomain), code,
                                               std::string(message(code)));
}

}  // namespace tessivane
