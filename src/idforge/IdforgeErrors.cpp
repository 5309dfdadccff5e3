// IdforgeErrors - the errors of the search result import service.
#include "idforge/IdforgeErrors.h"

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"

namespace tessivane {

// Turns the service's failure codes into Error values, with one family of functions for each kind
// of work: analysis, import, mzIdentML and dispatch. The family fixes the error domain, the code
// comes from an enumerator whose value is taken from IdforgeErrorCodes, and the text comes from
// the caller or from the family's message function. The overloads that take an underlying error
// pass it on to the shared helper along with the rest.
Error IdforgeErrors::analysisError(AnalysisCode code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(tessivaneErrorDomain), code, std::move(message));
}

Error IdforgeErrors::analysisError(const Error& underlying, AnalysisCode code, std::string message) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(tessivaneErrorDomain), code, std::move(message));
}

// The switch has no default label, so a compiler can warn when an enumerator is added without a
// text. The return after it serves a value outside the enumeration. The views point to string
// literals and stay valid for the whole run.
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

// Returns a string, not a view as the other message functions do, because most of the texts are
// put together around fileName. The two codes for a failed save leave the name out.
std::string IdforgeErrors::message(MZIdentCode code, std::string_view fileName) {
  switch (code) {
    case mzIdentNotWritten:
      return "The database search file " + std::string(fileName) + " could not be written into the store.";
    case mzIdentNotReadable: return "The database search file " + std::string(fileName) + " could not be read.";
    case mzIdentNotSaved: return "Failure to import a database search file. The store could not be saved.";
    case mzIdentNotSavedAtEnd: return "Error after mzIdentML import. The store could not be saved.";
    case mzIdentNotWellFormed:
      return "The database search file " + std::string(fileName) +
             " could not be imported. It is not a well-formed mzIdentML document.";
    case mzIdentNotReadWhole: return "The database search file " + std::string(fileName) + " could not be imported.";
  }
  return "Failure to import a database search file.";
}

Error IdforgeErrors::mzIdentError(MZIdentCode code, std::string_view fileName) {
  return customErrorWithDomainCodeErrorMessage(std::string(idforgeErrorDomain), code, message(code, fileName));
}

Error IdforgeErrors::mzIdentError(const Error& underlying, MZIdentCode code, std::string_view fileName) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(idforgeErrorDomain), code,
                                               message(code, fileName));
}

// Extends the general text of mzIdentNotReadWhole instead of replacing it. For the file a.mzid and
// the reason "It is a draft." the message reads "The database search file a.mzid could not be
// imported. It is a draft."
Error IdforgeErrors::mzIdentRefusal(std::string_view fileName, std::string_view reason) {
  return customErrorWithDomainCodeErrorMessage(std::string(idforgeErrorDomain), mzIdentNotReadWhole,
                                               message(mzIdentNotReadWhole, fileName) + " " + std::string(reason));
}

// Texts for the request as a whole; a file or folder refused by name gets its message from
// notImportable, under the same code fileNotImported.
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

// Does not use message(fileNotImported): the text begins with what, so what has to be written as
// the start of a sentence, such as "A MaxQuant result folder", and reason as a whole sentence.
Error IdforgeErrors::notImportable(std::string_view what, std::string_view reason) {
  return customErrorWithDomainCodeErrorMessage(std::string(idforgeErrorDomain), fileNotImported,
                                               std::string(what) + " cannot be imported. " + std::string(reason));
}

}  // namespace tessivane
