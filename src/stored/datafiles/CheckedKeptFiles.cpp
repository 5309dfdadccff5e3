// CheckedKeptFiles - kept data points files checked once per stretch of a thread's work.
#include "stored/datafiles/CheckedKeptFiles.h"

#include "stored/datafiles/KeptPointsFile.h"

namespace tessivane {
namespace {

thread_local CheckedKeptFiles* innermostOnThread = nullptr;

std::string_view withoutLeadingSlashes(std::string_view relativePath) {
  while (!relativePath.empty() && relativePath.front() == '/') relativePath.remove_prefix(1);
  return relativePath;
}

}  // namespace

CheckedKeptFiles::CheckedKeptFiles() : enclosing_(innermostOnThread) { innermostOnThread = this; }

CheckedKeptFiles::~CheckedKeptFiles() { innermostOnThread = enclosing_; }

CheckedKeptFiles* CheckedKeptFiles::ofCallingThread() { return innermostOnThread; }

std::shared_ptr<const KeptPointsFile> CheckedKeptFiles::find(std::string_view libraryFolder,
                                                             std::string_view relativePath,
                                                             std::int64_t generation) const {
  if (libraryFolder != libraryFolder_) return nullptr;
  const auto found = files_.find(withoutLeadingSlashes(relativePath));
  if (found == files_.end() || found->second.generation != generation) return nullptr;
  return found->second.file.lock();
}

void CheckedKeptFiles::noteChecked(std::string_view libraryFolder, std::string_view relativePath,
                                   std::int64_t generation, const std::shared_ptr<const KeptPointsFile>& file) {
  if (file == nullptr) return;
  if (files_.empty()) libraryFolder_ = libraryFolder;
  if (libraryFolder != libraryFolder_) return;
  const std::string_view key = withoutLeadingSlashes(relativePath);
  auto found = files_.find(key);
  if (found == files_.end()) found = files_.emplace(std::string(key), Checked{}).first;
  found->second = {generation, file};
}

}  // namespace tessivane
