// FileSync - whether written files are flushed to the disk before they count as written.
#pragma once

namespace tessivane {

// On in every program. A test main turns it off for suites that only check what files contain
// (syncing each of the thousands of small files a synthetic run writes dominates those suites);
// tests of durability turn it back on with FileSyncScope.
void setFileSyncEnabled(bool enabled);
bool fileSyncEnabled();

// Sets the switch for a scope and restores the former setting at its end.
class FileSyncScope {
public:
  explicit FileSyncScope(bool enabled) : former_(fileSyncEnabled()) { setFileSyncEnabled(enabled); }
  ~FileSyncScope() { setFileSyncEnabled(former_); }
  FileSyncScope(const FileSyncScope&) = delete;
  FileSyncScope& operator=(const FileSyncScope&) = delete;

private:
  bool former_;
};

}  // namespace tessivane
