// RawforgeErrors - the errors of the MS data import service.
#include "rawforge/RawforgeErrors.h"

#include <string>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/protocols/ImportRemarks.h"
#include "rawforge/ErrorCodes.h"

namespace tessivane {

// The application tells these by their codes as remarks on an import that succeeded.
static_assert(RawforgeErrorCodes::code("separationNotCharacterized") == ImportRemarks::separationNotCharacterizedCode);
// These comparisons run at compile time, so a code changed on one side only stops the build.
static_assert(RawforgeErrorCodes::code("spectraLeftOut") == ImportRemarks::spectraLeftOutCode);
static_assert(RawforgeErrorCodes::code("textSpectrumRemark") == ImportRemarks::textSpectrumRemarkCode);
static_assert(RawforgeErrorCodes::code("timesUnknown") == ImportRemarks::timesUnknownCode);

// The views point at string literals and stay valid for the whole run. The switch has no default
// label, which lets a compiler warn when a new code has no text here.
std::string_view RawforgeErrors::message(Code code) {
  switch (code) {
    case noStore: return "No data store could be found when trying to import data.";
    case fileNotImported: return "A file could not be imported.";
    case saveFailed: return "Saving failed during the import of mass data.";
    case noImporter: return "Files of this type of data cannot be imported.";
    case spectrumNotRead: return "The spectrum could not be imported. The data could not be read.";
    case spectrumNotAnalyzed:
      return "The spectrum could not be imported. An error occurred when trying to analyze the mass values for their "
             "characteristics.";
    case spectrumNotImported: return "The spectrum could not be imported.";
    case spectrumNotSaved: return "Saving failed during import of ascii spectrum.";
    case spectrumModelFileNotRead:
      return "The spectrum model file could not be read. The spectrum models are determined from the data.";
    case spectraLeftOut:
      return "Some spectra of the file were not imported.";
    case textSpectrumRemark:
      return "The text spectrum was imported with a remark.";
    case timesUnknown:
      return "The run was imported, but the file does not know the times of some of its spectra.";
  }
  // Reached by a value that matches no enumerator, which a cast from an integer can produce.
  return "An error occurred when importing mass data.";
}

// The text follows from the code alone; a caller with a text of its own uses fileRefusal.
Error RawforgeErrors::error(Code code) {
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), code, std::string(message(code)));
}

// Keeps the same domain and code as the overload without an underlying error, so code that tells
// errors apart by these two treats both alike.
Error RawforgeErrors::error(const Error& underlying, Code code) {
  return customErrorWithDomainCodeErrorMessage(underlying, std::string(rawforgeErrorDomain), code,
                                               std::string(message(code)));
}

// The parameter hides the function message(Code) in this body. The general text for
// fileNotImported is not used; only its code is, so the refusal still counts as a file that was
// not imported.
Error RawforgeErrors::fileRefusal(std::string message) {
  return customErrorWithDomainCodeErrorMessage(std::string(rawforgeErrorDomain), fileNotImported, std::move(message));
}

}  // namespace tessivane
