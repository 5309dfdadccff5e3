// RawforgeErrors - the errors the MS data import service reports to the application, in the domain
// "XPC_rawforge_Error".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "rawforge/ErrorCodes.h"

namespace tessivane {

class RawforgeErrors {
public:
  enum Code : std::int64_t {
    noStore = RawforgeErrorCodes::code("noStore"),
    fileNotImported = RawforgeErrorCodes::code("fileNotImported"),
    saveFailed = RawforgeErrorCodes::code("saveFailed"),
    noImporter = RawforgeErrorCodes::code("noImporter"),
    spectrumNotRead = RawforgeErrorCodes::code("spectrumNotRead"),
    spectrumNotAnalyzed = RawforgeErrorCodes::code("spectrumNotAnalyzed"),
    spectrumNotImported = RawforgeErrorCodes::code("spectrumNotImported"),
    spectrumNotSaved = RawforgeErrorCodes::code("spectrumNotSaved"),
    spectrumModelFileNotRead = RawforgeErrorCodes::code("spectrumModelFileNotRead"),
    spectraLeftOut = RawforgeErrorCodes::code("spectraLeftOut"),
    textSpectrumRemark = RawforgeErrorCodes::code("textSpectrumRemark"),
    timesUnknown = RawforgeErrorCodes::code("timesUnknown"),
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
