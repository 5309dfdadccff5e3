// SearchResultImportFile - one file of an import request of search results, as the application's
// import file dictionary (SearchResultFileDictionary) names it, with its file reference checked
// against the disk: the "fileURL" that the service puts in place of "fileURLData".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane {

struct SearchResultImportFile {
  // The file; none, with the reason in fileProblem, when the reference is missing, stale or names
  // no regular file.
  std::optional<std::filesystem::path> fileURL;
  std::optional<Error> fileProblem;
  std::string fileName;  // the file name without extension, for messages
  std::string typeOfData;
  bool importable = false;  // "Yes"
  // Where the analysis found the hits; none when it did not, or the value is no offset.
  std::optional<std::uint64_t> bytePositionOfStartOfHits;
  std::optional<std::uint64_t> bytePositionOfEndOfHits;

  static SearchResultImportFile fromDictionary(const Value::Dictionary& dictionary);

  // fileName for messages: quoted and cut.
  std::string quotedFileName() const;
};

}  // namespace tessivane
