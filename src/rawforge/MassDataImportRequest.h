// MassDataImportRequest - one file of an import request, as the application's dictionary
// (MassDataFileDictionary) names it, with its file references checked against the disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct MassDataImportRequest {
  // The file to import; none, with the reason in fileProblem, when the reference is missing, stale
  // or names no regular file.
  std::optional<std::filesystem::path> fileURL;
  std::optional<Error> fileProblem;
  // The spectrum model file the application attached, when the reference names something that
  // exists (what it is, is checked when it is read); the reason when a reference was given but
  // names nothing.
  std::optional<std::filesystem::path> spectrumModelFileURL;
  std::optional<Error> spectrumModelFileProblem;
  std::string fileName;  // as the application names it
  std::string typeOfData;
  bool isMSCentroided = false;    // "Yes"
  bool isMSMSCentroided = false;  // "Yes"

  static MassDataImportRequest fromDictionary(const Value::Dictionary& dictionary);

  // The file name as one safe component of a path (fallback when nothing is left of it).
  std::string safeFileName(std::string_view fallback) const;
  // fileName for messages: quoted and cut.
  std::string quotedFileName() const;
};

}  // namespace tessivane
