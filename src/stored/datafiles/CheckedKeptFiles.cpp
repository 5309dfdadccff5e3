// CheckedKeptFiles - kept data points files checked once per stretch of a thread's work.
#include "stored/datafiles/CheckedKeptFiles.h"

#include "stored/datafiles/KeptPointsFile.h"

namespace tessivane {
namespace {

// Remembers, per thread, which kept files were already checked, as weak handles stamped with the
// generation of the check. Scopes form a stack through enclosing_, with this pointer at its top.
// Names and list positions are separate tables, so a file noted in one is not found through the
// other. Both serve a single library, fixed by the first note that carries a file.
thread_local CheckedKeptFiles* innermostOnThread = nullptr;

// Makes "/a/b" and "a/b" one key. The result points into the argument's characters and must not
// outlive them.
std::string_view withoutLeadingSlashes(std::string_view relativePath) {
  while (!relativePath.empty() && relativePath.front() == '/') relativePath.remove_prefix(1);
  return relativePath;
}

}  // namespace

CheckedKeptFiles::CheckedKeptFiles() : enclosing_(innermostOnThread) { innermostOnThread = this; }

// Scopes must end in reverse order of their making, on the thread that made them: with B made
// inside A, ending B makes A the innermost again.
CheckedKeptFiles::~CheckedKeptFiles() { innermostOnThread = enclosing_; }

CheckedKeptFiles* CheckedKeptFiles::ofCallingThread() { return innermostOnThread; }

std::shared_ptr<const KeptPointsFile> CheckedKeptFiles::find(std::string_view libraryFolder,
                                                             std::string_view relativePath,
                                                             std::int64_t generation) const {
  if (libraryFolder != libraryFolder_) return nullptr;
  const auto found = files_.find(withoutLeadingSlashes(relativePath));
  // An entry of another generation stays in the table until noteChecked overwrites it.
  if (found == files_.end() || found->second.generation != generation) return nullptr;
  return found->second.file.lock();
}

bool CheckedKeptFiles::takesLibrary(std::string_view libraryFolder) {
  if (!libraryChosen_) {
    libraryFolder_ = libraryFolder;
    libraryChosen_ = true;
  }
  // Compares the text exactly, so two spellings of one folder count as two libraries.
  return libraryFolder == libraryFolder_;
}

void CheckedKeptFiles::noteChecked(std::string_view libraryFolder, std::string_view relativePath,
                                   std::int64_t generation, const std::shared_ptr<const KeptPointsFile>& file) {
  if (file == nullptr || !takesLibrary(libraryFolder)) return;
  const std::string_view key = withoutLeadingSlashes(relativePath);
  // Looks up by view first, so a key string is built only for a new file.
  auto found = files_.find(key);
  if (found == files_.end()) found = files_.emplace(std::string(key), Checked{}).first;
  found->second = {generation, file};
}

std::size_t CheckedKeptFiles::indexOfList(const std::shared_ptr<const void>& list) const {
  // A live entry whose owner is list's is list itself: while list lives no other can share its address.
  for (std::size_t i = 0; i < lists_.size(); ++i) {
    const std::weak_ptr<const void>& checked = lists_[i].list;
    // Compares owners, not addresses: two pointers that share ownership match even if they point
    // at different members.
    if (!checked.owner_before(list) && !list.owner_before(checked) && !checked.expired()) return i;
  }
  return lists_.size();
}

std::shared_ptr<const KeptPointsFile> CheckedKeptFiles::findAt(std::string_view libraryFolder,
                                                               const KeptFilePosition& at,
                                                               std::int64_t generation) const {
  if (at.list == nullptr || !libraryChosen_ || libraryFolder != libraryFolder_) return nullptr;
  const std::size_t list = indexOfList(at.list);
  if (list == lists_.size() || at.position >= lists_[list].files.size()) return nullptr;
  const Checked& file = lists_[list].files[at.position];
  if (file.generation != generation) return nullptr;
  // Slots that a resize filled in hold generation 0 and an empty handle, so even a request at
  // generation 0 gets null from them.
  return file.file.lock();
}

void CheckedKeptFiles::noteCheckedAt(std::string_view libraryFolder, const KeptFilePosition& at,
                                     std::int64_t generation, const std::shared_ptr<const KeptPointsFile>& file) {
  if (file == nullptr || at.list == nullptr || !takesLibrary(libraryFolder)) return;
  std::size_t list = indexOfList(at.list);
  if (list == lists_.size()) {
    // Dead lists are dropped only when a new one joins. This shifts the entries, so the index is
    // taken afresh after the push.
    std::erase_if(lists_, [](const CheckedList& checked) { return checked.list.expired(); });
    lists_.push_back(CheckedList{at.list, {}});
    list = lists_.size() - 1;
  }
  std::vector<Checked>& files = lists_[list].files;
  // Noting position 7 of a new list makes eight slots, of which 0 to 6 stay empty until noted.
  if (at.position >= files.size()) files.resize(at.position + 1);
  files[at.position] = {generation, file};
}

}  // namespace tessivane
