// CheckedKeptFiles - while one lives on a thread, a kept data points file that thread reads through
// RunSpectrumFiles::readKept is checked against the file on disk once, at its first read, instead
// of at every read.
//
// A read of a kept file costs a look at the file (its identity: one system call) and a look-up in
// the process's StoredPointsCache, under a lock the workers reading the same files share. Work
// that reads the same files many times within a short stretch (a batch of ions, each tracing and
// fitting a window of the run several times) holds one for that stretch: its later reads of a file
// find the bytes in this thread's own table, without a system call or a lock.
//
// What the stretch sees: a file written or removed by this process (StoredPointsCache::
// filesChanged) is read again at once, as without one; a file another program replaced during the
// stretch is read again from the next stretch on, not within it. Bytes are held weakly (the
// thread's own handle on them, see StoredPointsCache::HandedTo): a file the shared cache let go of
// is read as without one, so a stretch keeps no bytes alive.
//
// A file may also be named by its position in a list of a run's files that the reader shares
// (KeptFilePosition): reads that go through the same list again and again, such as the traces of
// many ions over one run, then find it by that position, without looking its name up.
//
// Not thread-safe, by design: one thread's own. Reads on other threads (helpers of a parallel read)
// check every read as before. Scopes nest; the innermost applies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/store/StringKeyedMap.h"

namespace tessivane {

class KeptPointsFile;

// A file's position in a list of files; the list is told apart from others by its owner, held
// weakly, so a list freed and another made at its address is never taken for it.
struct KeptFilePosition {
  std::shared_ptr<const void> list;
  std::size_t position = 0;
};

class CheckedKeptFiles {
public:
  CheckedKeptFiles();
  ~CheckedKeptFiles();
  CheckedKeptFiles(const CheckedKeptFiles&) = delete;
  CheckedKeptFiles& operator=(const CheckedKeptFiles&) = delete;

  // The innermost one living on the calling thread; null when none does.
  static CheckedKeptFiles* ofCallingThread();

  // The file of relativePath in the library whose folder is libraryFolder, checked in this stretch
  // at generation (StoredPointsCache::generation) and still kept; null otherwise.
  std::shared_ptr<const KeptPointsFile> find(std::string_view libraryFolder, std::string_view relativePath,
                                             std::int64_t generation) const;
  // Notes file as checked against its file on disk at generation.
  void noteChecked(std::string_view libraryFolder, std::string_view relativePath, std::int64_t generation,
                   const std::shared_ptr<const KeptPointsFile>& file);
  // The same for the file at a position of a list (see above), noted by noteCheckedAt.
  std::shared_ptr<const KeptPointsFile> findAt(std::string_view libraryFolder, const KeptFilePosition& at,
                                               std::int64_t generation) const;
  void noteCheckedAt(std::string_view libraryFolder, const KeptFilePosition& at, std::int64_t generation,
                     const std::shared_ptr<const KeptPointsFile>& file);

private:
  struct Checked {
    std::int64_t generation = 0;
    std::weak_ptr<const KeptPointsFile> file;
  };

  struct CheckedList {
    std::weak_ptr<const void> list;
    std::vector<Checked> files;  // by position
  };

  // The index of list's entry in lists_; lists_.size() for none.
  std::size_t indexOfList(const std::shared_ptr<const void>& list) const;
  bool takesLibrary(std::string_view libraryFolder);

  CheckedKeptFiles* const enclosing_;
  std::string libraryFolder_;  // of the first file noted; files of other libraries are not noted
  bool libraryChosen_ = false;
  StringKeyedMap<Checked> files_;
  std::vector<CheckedList> lists_;  // few: the runs of one stretch
};

}  // namespace tessivane
