// PrecursorSelectionPanels - the files of the precursor selection simulations as the desktop offers
// them: Qt's save and open panels, and the desktop's opener for a written results file. The
// application installs them at start unless others were installed before (the tests' own).
// Main thread only.
#pragma once

#include "operations/precursors/PrecursorSelectionFiles.h"

namespace tessivane {

class PrecursorSelectionPanels final : public PrecursorSelectionFiles {
public:
  std::optional<std::filesystem::path> chooseFileToSave(const SaveFileRequest& request) override;
  std::vector<std::filesystem::path> chooseFilesToOpen(const OpenFileRequest& request) override;
  void openInDefaultApplication(const std::filesystem::path& file) override;
};

}  // namespace tessivane
