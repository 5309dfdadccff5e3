// TaskPanelFakes - what the task panel's tests put in place of the application: panes of the kinds
// the panel takes objects from, known to a registry by their manager class names, and file panels
// that answer with a scripted results file and record what was opened.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/precursors/PrecursorSelectionFiles.h"
#include "support/gui/TestPaneEnvironment.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"

namespace tessivane::testing {

// A pane of the kind its manager class is named after, showing a stored object.
class TaskTestPane_DisplayManager final : public DisplayPane_DisplayManager {
public:
  explicit TaskTestPane_DisplayManager(std::string kindName) : kindName(std::move(kindName)) {}
  std::string kindName;
};

inline constexpr std::string_view taskTestPaneKinds[] = {"Spectrum_DisplayManager", "ChromatogramMap_DisplayManager",
                                                         "Precursor_DisplayManager", "IonGroup_DisplayManager",
                                                         "DatabaseSearch_DisplayManager"};

inline void registerTaskTestPaneKinds(PaneKindRegistry& kinds) {
  for (std::string_view kind : taskTestPaneKinds)
    kinds.registerKindTest(std::string(kind), [kind](const DisplayPane_DisplayManager& manager) {
      const auto* pane = dynamic_cast<const TaskTestPane_DisplayManager*>(&manager);
      return pane != nullptr && pane->kindName == kind;
    });
}

inline std::shared_ptr<DisplayPane_DisplayManager> taskTestPane(const PaneEnvironment& environment, std::string kind,
                                                                ManagedObject* shown) {
  auto pane = makeManager<TaskTestPane_DisplayManager>(environment, std::move(kind));
  pane->setRepresentedObject(RepresentedObject{.storedObject = shown});
  return pane;
}

class ScriptedResultsFile final : public PrecursorSelectionFiles {
public:
  explicit ScriptedResultsFile(std::filesystem::path file) : file_(std::move(file)) {}
  std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest&) override { return file_; }
  std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFileRequest&) override { return {}; }
  void openInDefaultApplication(const std::filesystem::path& file) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(file);
  }
  std::vector<std::filesystem::path> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> opened_;
};

}  // namespace tessivane::testing
