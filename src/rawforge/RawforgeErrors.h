// RawforgeErrors - the errors the MS data import service reports to the application, in the domain
// "XPC_rawforge_Error".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class RawforgeErrors {
public:
  // The category of the service's log lines.
  static constexpr std::string_view logCategory = "rawforge";

  enum Code : std::int64_t {
    noStore = 2,          // no store to import into (with the reason when one is known)
    fileNotImported = 3,  // a file of the request was passed over (the reason names the file)
    saveFailed = 4,       // a save between the files of an import failed
    noImporter = 5,       // the files of a type of data have no import operation
    spectrumNotRead = 6,
    spectrumNotAnalyzed = 7,
    spectrumNotImported = 8,
    spectrumNotSaved = 9,
    spectrumModelFileNotRead = 16,  // the models are then determined from the data
    spectraLeftOut = 31,            // a run was imported without some of its spectra (the reason says which)
    textSpectrumRemark = 32,        // a text spectrum was imported, with a remark on what it did with its lines
  };

  static std::string_view message(Code code);
  // The error of code with its own message.
  static Error error(Code code);
  // The error of code with its message, a line break and "Reason: " with the underlying error's text.
  static Error error(const Error& underlying, Code code);
  // fileNotImported with a message of its own that names the file and the reason in one text, so
  // that an alert that puts "Reason: " before it says it once.
  static Error fileRefusal(std::string message);
};

}  // namespace tessivane
