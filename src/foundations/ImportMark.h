// ImportMark - the mark that an import is filling the store: a file that the importing process holds
// locked while it imports. The lock goes with the process, so a mark nobody holds was left by an
// import that ended: killed, crashed or out of memory before it completed, or complete with its
// reply lost on the way to the application.
//
// The two are told apart by the witness, a random identifier the mark records before the object
// is first saved, and that the importer gives the object's idTag in the save that completes it: a
// left mark whose object carries the witness belongs to a complete import, any other to leftovers.
// A service therefore lets its mark go once the object is complete and never removes it; the
// application removes it once it has announced the object (see AbandonedImportRemoval).
//
// Run and text spectrum marks lie in the object's data folder (inFolder); a search result, which has
// no folder, is marked by a file of its own, which names it.
//
// The mark appears already locked (made under a temporary name, locked, then renamed into place),
// so no clean-up ever sees the mark of a live import unheld. Thread-safe; a held mark is used by
// one thread at a time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/core/Uuid.h"

namespace tessivane {

class ImportMark {
public:
  // The mark's name in a data folder.
  static constexpr std::string_view fileName = ".importing";

  enum class State {
    none,       // no mark: no import of ours fills the folder or the object
    importing,  // held by a live import
    left,       // left by an import that ended: complete or not, as its witness tells
  };

  // What a mark records: who made it, the witness, and the object when the mark does not lie in
  // the object's folder.
  struct Record {
    pid_t process = 0;
    std::optional<Uuid> witness;  // none in a mark of an older version
    std::optional<std::string> objectURI;
  };

  // The mark of the data folder folder.
  static std::filesystem::path inFolder(const std::filesystem::path& folder) { return folder / std::string(fileName); }

  // Marks the import as running in this process: the file is made durable, locked and put at
  // file. An error naming the file's folder when the mark cannot be made.
  [[nodiscard]] static Expected<ImportMark> place(const std::filesystem::path& file,
                                                  std::optional<std::string> objectURI = std::nullopt);
  // The mark's state as seen now.
  static State stateOf(const std::filesystem::path& file);
  // Takes a left mark over, so that no one else treats it while the caller settles it; none when
  // there is no mark or its importer still runs.
  static std::optional<ImportMark> takeOverLeft(const std::filesystem::path& file);

  ImportMark(ImportMark&& other) noexcept;
  ImportMark& operator=(ImportMark&& other) noexcept;
  ImportMark(const ImportMark&) = delete;
  ImportMark& operator=(const ImportMark&) = delete;
  // Lets the mark go without removing it.
  ~ImportMark();

  const Record& record() const { return record_; }
  // The witness the object carries once its import is complete. Requires: a mark made by place or
  // one that records a witness.
  const Uuid& witness() const { return *record_.witness; }
  // Whether the object's idTag says that the import that left this mark completed.
  bool isWitnessedBy(const std::optional<Uuid>& idTag) const { return record_.witness && idTag == record_.witness; }

  // Removes the mark, then lets it go: its import needs no settling any more. An error naming the
  // file when it cannot be removed (the mark then stays to be settled again).
  [[nodiscard]] Expected<void> remove();
  // Lets the mark go, leaving it in place.
  void release();

private:
  ImportMark(std::filesystem::path file, int descriptor, Record record)
      : file_(std::move(file)), descriptor_(descriptor), record_(std::move(record)) {}

  std::filesystem::path file_;
  int descriptor_ = -1;
  Record record_;
};

}  // namespace tessivane
