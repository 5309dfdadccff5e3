// RunImportMark - the mark that an import is filling a run's data folder: a file in the folder that
// the importing process holds locked until the import completes. The lock goes with the process,
// so a mark nobody holds belongs to an import that ended without completing (killed, crashed, out
// of memory): its run and folder are leftovers, and the clean-up of abandoned imports removes them.
//
// The mark appears already locked (made under a temporary name, locked, then renamed into place),
// so no clean-up ever sees the mark of a live import unheld. Thread-safe; a held mark is used by
// one thread at a time.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

class RunImportMark {
public:
  static constexpr std::string_view fileName = ".importing";

  enum class State {
    none,       // no mark: no import of ours fills the folder
    importing,  // held by a live import
    abandoned,  // left by an import that never completed
  };

  // Marks folder as being filled by this process; an error naming the folder when the mark cannot
  // be made.
  [[nodiscard]] static Expected<RunImportMark> place(const std::filesystem::path& folder);
  // The folder's state as seen now.
  static State stateOf(const std::filesystem::path& folder);
  // Takes an abandoned mark over, so that no one else treats the folder while the caller removes
  // it; none when the folder has no mark or its importer still runs.
  static std::optional<RunImportMark> takeOverAbandoned(const std::filesystem::path& folder);

  RunImportMark(RunImportMark&& other) noexcept;
  RunImportMark& operator=(RunImportMark&& other) noexcept;
  RunImportMark(const RunImportMark&) = delete;
  RunImportMark& operator=(const RunImportMark&) = delete;
  // Lets the mark go without removing it: an import that did not complete leaves it abandoned.
  ~RunImportMark();

  // The import completed: the mark is removed, then let go. An error naming the file when it
  // cannot be removed (the run then counts as abandoned at the next clean-up).
  [[nodiscard]] Expected<void> complete();

private:
  RunImportMark(std::filesystem::path file, int descriptor) : file_(std::move(file)), descriptor_(descriptor) {}
  void release();

  std::filesystem::path file_;
  int descriptor_ = -1;
};

}  // namespace tessivane
