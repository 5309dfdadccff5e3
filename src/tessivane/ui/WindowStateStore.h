// WindowStateStore - the windows to restore at the next start, kept in "window-state.cbor" beside
// the user defaults: each open window's identifier ("Viewer"; a collection by its URI), its frame
// and its restorable state (a dictionary keyed by responder path).
//
// Windows register a provider of their current state. The file is written atomically at quit
// (writeNow) and writeDelay after an invalidation, once for any number of invalidations before.
// It is read once at start; a damaged file counts as none, with a log line. Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QtCore/QTimer>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "tessivane/ui/RestorableWindow.h"

namespace tessivane {

class WindowStateStore {
public:
  using Provider = std::function<std::optional<RestorableWindow>()>;

  static constexpr std::string_view fileName = "window-state.cbor";
  static constexpr std::chrono::milliseconds defaultWriteDelay{2000};
  static constexpr std::size_t maximumFileSize = std::size_t{4} << 20;
  static constexpr std::size_t maximumWindowCount = 1000;

  explicit WindowStateStore(std::filesystem::path file, std::chrono::milliseconds writeDelay = defaultWriteDelay);
  // "window-state.cbor" in the application data folder.
  static std::filesystem::path defaultFile();

  // The windows in the file: none when it is missing or damaged (logged).
  std::vector<RestorableWindow> read() const;

  // Adds (or replaces) the provider of the window named identifier. A provider answers none while
  // its window is not open.
  void setProvider(const std::string& identifier, Provider provider);
  void removeProvider(const std::string& identifier);

  // Writes the state of the open windows writeDelay from now, unless a write is pending already.
  void invalidateRestorableState();
  bool isWritePending() const { return timer_.isActive(); }
  // Writes the state of the open windows now; an error names the file.
  [[nodiscard]] Expected<void> writeNow();

  // The file's form: {"windows": [{"identifier", "frame": [x, y, width, height], "state"}]}.
  static Data encode(const std::vector<RestorableWindow>& windows);
  [[nodiscard]] static Expected<std::vector<RestorableWindow>> decode(std::span<const std::uint8_t> bytes);

  const std::filesystem::path& file() const { return file_; }

private:
  std::vector<RestorableWindow> openWindows() const;

  std::filesystem::path file_;
  std::map<std::string, Provider, std::less<>> providers_;
  QTimer timer_;
};

}  // namespace tessivane
