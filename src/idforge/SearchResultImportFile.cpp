// SearchResultImportFile - one file of an import request of search results.
#include "idforge/SearchResultImportFile.h"

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/core/PeerText.h"
#include "service/ChosenFile.h"
#include "service/RequestDictionary.h"

namespace tessivane {
namespace {

using Keys = SearchResultFileDictionary;

// None for an entry that is missing, no integer or negative. Without the sign check, -1 would
// become 18446744073709551615; 0 is a valid offset.
std::optional<std::uint64_t> importFileOffset(const Value::Dictionary& dictionary, std::string_view key) {
  const Value* value = requestEntry(dictionary, key);
  if (value == nullptr) return std::nullopt;
  std::optional<std::int64_t> offset = value->integerValue();
  if (!offset || *offset < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*offset);
}

}  // namespace

// Reading a dictionary does not fail as a whole: a bad file reference is kept in fileProblem, and
// the caller has to look at it before using fileURL.
SearchResultImportFile SearchResultImportFile::fromDictionary(const Value::Dictionary& dictionary) {
  SearchResultImportFile file;
  file.fileName = requestText(dictionary, Keys::fileName);
  file.typeOfData = requestText(dictionary, Keys::typeOfData);
  file.importable = requestText(dictionary, Keys::importable) == Keys::yes;
  file.bytePositionOfStartOfHits = importFileOffset(dictionary, Keys::bytePositionOfStartOfHits);
  file.bytePositionOfEndOfHits = importFileOffset(dictionary, Keys::bytePositionOfEndOfHits);
  // Each way through sets exactly one of fileURL and fileProblem.
  if (const Value* reference = requestEntry(dictionary, Keys::fileURLData)) {
    Expected<std::filesystem::path> path = ChosenFile::regularFile(*reference);
    if (path) file.fileURL = *path;
    else file.fileProblem = path.error();
  } else {
    file.fileProblem = Error::invalidArgument("the request names no file");
  }
  // Has to follow the check of the reference, since the name is taken from the checked path. With
  // neither a name nor a file it stays empty.
  if (file.fileName.empty() && file.fileURL) file.fileName = file.fileURL->stem().string();
  return file;
}

std::string SearchResultImportFile::quotedFileName() const { return quotedPeerText(fileName); }

}  // namespace tessivane
