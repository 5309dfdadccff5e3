// PrecursorSelectionFiles - the files of the precursor selection simulations as the user meets
// them: a save panel for the results file, an open panel for another store file, and opening a
// written file in the desktop's default application. The application installs panels of its own;
// tests install fakes. Without one installed no file is chosen, so no simulation runs.
//
// The panels are called on the main thread only; install before starting a simulation.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessivane {

struct SaveFileRequest {
  std::string message;
  std::vector<std::string> allowedFileTypes;  // extensions without the dot
  bool canSelectHiddenExtension = false;
  std::string proposedName;

  friend bool operator==(const SaveFileRequest&, const SaveFileRequest&) = default;
};

struct OpenFileRequest {
  std::string message;
  std::vector<std::string> allowedFileTypes;  // extensions without the dot
  bool allowsMultipleSelection = false;
  bool canChooseDirectories = false;

  friend bool operator==(const OpenFileRequest&, const OpenFileRequest&) = default;
};

class PrecursorSelectionFiles {
public:
  virtual ~PrecursorSelectionFiles() = default;

  // The file the user chose; nothing when the panel was cancelled. Modal: returns once closed.
  virtual std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest& request) = 0;
  // The files the user chose; none when the panel was cancelled.
  virtual std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFileRequest& request) = 0;
  // Opens file in its default application, leaving this one active.
  virtual void openInDefaultApplication(const std::filesystem::path& file) = 0;

  // The process's panels; null until the application installs them. Thread-safe.
  static std::shared_ptr<PrecursorSelectionFiles> installed();
  static void install(std::shared_ptr<PrecursorSelectionFiles> files);
};

}  // namespace tessivane
