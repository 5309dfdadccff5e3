// MassDataImportRequest - one file of an import request.
#include "rawforge/MassDataImportRequest.h"

#include "foundations/protocols/MassDataFileDictionary.h"
#include "platform/core/PeerText.h"
#include "service/ChosenFile.h"
#include "rawforge/SafePathComponent.h"

namespace tessivane {
namespace {

using Keys = MassDataFileDictionary;

const Value* entry(const Value::Dictionary& dictionary, std::string_view key) {
  auto found = dictionary.find(key);
  return found == dictionary.end() ? nullptr : &found->second;
}

std::string stringEntry(const Value::Dictionary& dictionary, std::string_view key) {
  const Value* value = entry(dictionary, key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

}  // namespace

MassDataImportRequest MassDataImportRequest::fromDictionary(const Value::Dictionary& dictionary) {
  MassDataImportRequest request;
  request.fileName = stringEntry(dictionary, Keys::fileName);
  request.typeOfData = stringEntry(dictionary, Keys::typeOfData);
  request.isMSCentroided = stringEntry(dictionary, Keys::isMSCentroided) == Keys::yes;
  request.isMSMSCentroided = stringEntry(dictionary, Keys::isMSMSCentroided) == Keys::yes;
  if (const Value* reference = entry(dictionary, Keys::fileURLData)) {
    Expected<std::filesystem::path> file = ChosenFile::regularFile(*reference);
    if (file) request.fileURL = *file;
    else request.fileProblem = file.error();
  } else {
    request.fileProblem = Error::invalidArgument("the request names no file");
  }
  if (const Value* reference = entry(dictionary, Keys::spectrumModelFileURLData)) {
    Expected<std::filesystem::path> file = ChosenFile::existing(*reference);
    if (file) request.spectrumModelFileURL = *file;
    else request.spectrumModelFileProblem = file.error();
  }
  if (request.fileName.empty() && request.fileURL) request.fileName = request.fileURL->stem().string();
  return request;
}

std::string MassDataImportRequest::safeFileName(std::string_view fallback) const {
  return safePathComponent(fileName, fallback);
}

std::string MassDataImportRequest::quotedFileName() const { return quotedPeerText(fileName); }

}  // namespace tessivane
