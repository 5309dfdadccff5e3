// MassDataImportRequest - one file of an import request.
#include "rawforge/MassDataImportRequest.h"

#include "foundations/protocols/MassDataFileDictionary.h"
#include "platform/core/PeerText.h"
#include "rawforge/SafePathComponent.h"
#include "service/ChosenFile.h"
#include "service/RequestDictionary.h"

namespace tessivane {
namespace {

using Keys = MassDataFileDictionary;

}  // namespace

// Reads one file's entry without reporting a failure of its own: each file reference is resolved
// separately, and one that cannot be used leaves its path unset and stores the error beside it. A
// caller therefore has to test fileURL before importing. The two name methods work on fileName as
// it was filled in here.
MassDataImportRequest MassDataImportRequest::fromDictionary(const Value::Dictionary& dictionary) {
  MassDataImportRequest request;
  request.fileName = requestText(dictionary, Keys::fileName);
  request.typeOfData = requestText(dictionary, Keys::typeOfData);
  request.isMSCentroided = requestText(dictionary, Keys::isMSCentroided) == Keys::yes;
  request.isMSMSCentroided = requestText(dictionary, Keys::isMSMSCentroided) == Keys::yes;
  if (const Value* reference = requestEntry(dictionary, Keys::fileURLData)) {
    Expected<std::filesystem::path> file = ChosenFile::regularFile(*reference);
    if (file) request.fileURL = *file;
    else request.fileProblem = file.error();
  } else {
    request.fileProblem = Error::invalidArgument("the request names no file");
  }
  // An absent model reference leaves both model fields unset, whereas an absent fileURLData counts
  // as a problem.
  if (const Value* reference = requestEntry(dictionary, Keys::spectrumModelFileURLData)) {
    Expected<std::filesystem::path> file = ChosenFile::existing(*reference);
    if (file) request.spectrumModelFileURL = *file;
    else request.spectrumModelFileProblem = file.error();
  }
  // Comes after the file check because it needs fileURL; stem drops the last extension alone, so
  // "run.01.mzML" gives "run.01".
  if (request.fileName.empty() && request.fileURL) request.fileName = request.fileURL->stem().string();
  return request;
}

std::string MassDataImportRequest::safeFileName(std::string_view fallback) const {
  return safePathComponent(fileName, fallback);
}

std::string MassDataImportRequest::quotedFileName() const { return quotedPeerText(fileName); }

}  // namespace tessivane
