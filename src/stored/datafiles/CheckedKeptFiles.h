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
// Not thread-safe, by design: one thread's own. Reads on other threads (helpers of a parallel read)
// check every read as before. Scopes nest; the innermost applies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/store/StringKeyedMap.h"

namespace tessivane {

class KeptPointsFile;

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

private:
  struct Checked {
    std::int64_t generation = 0;
    std::weak_ptr<const KeptPointsFile> file;
  };

  CheckedKeptFiles* const enclosing_;
  std::string libraryFolder_;  // of the first file noted; files of other libraries are not noted
  StringKeyedMap<Checked> files_;
};

}  // namespace tessivane
