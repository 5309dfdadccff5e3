// PaneSheets - the sheets that peptide and marker panes run, registered with the window services:
// the residue replacement sheet and the marker mass change sheet on the pane's window, each made
// for its run and dropped when it ends, with an alert on that window when the change failed; and
// the sequence-to-marker sheet on the main window, held here from its start until its completion
// has returned. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "tessivane/displays/framework/PaneSheetOpener.h"

namespace tessivane {

class AAReplacementController;
class Error;
class MolecularMarkerMassChangeController;
class SequenceToMarkerWindowController;

class PaneSheets final : public PaneSheetOpener {
public:
  static constexpr const char* replacementErrorMessage = "Error when replacing amino acid codes.";
  static constexpr const char* massChangeErrorMessage = "Error when changing the masses of the markers.";

  // showsToolTips answers the user default "displayInfoMessages"; mainWindow the application's
  // main window (nullptr for none).
  PaneSheets(std::function<bool()> showsToolTips, std::function<QWidget*()> mainWindow);
  ~PaneSheets() override;

  void beginAminoAcidReplacementSheet(QWidget* window, ManagedObject* proteinContainer,
                                      std::function<void()> reloadPeptides) override;
  void beginMarkerMassChangeSheet(QWidget* window, MolecularMarkerGroup* group,
                                  std::function<void()> reloadMarkers) override;
  void beginSequenceToMarkerSheet(QWidget* window, const SequenceToMarkerSettings& settings,
                                  std::function<void(int returnCode)> completion) override;

  // The sheets running or waiting, the latest last.
  const std::vector<std::unique_ptr<AAReplacementController>>& aaReplacementControllers() const {
    return aaReplacementControllers_;
  }
  const std::vector<std::unique_ptr<MolecularMarkerMassChangeController>>& markerMassChangeControllers() const {
    return markerMassChangeControllers_;
  }
  // The sequence-to-marker sheet while it runs, else nullptr.
  SequenceToMarkerWindowController* sequenceToMarkerWindowController() const {
    return sequenceToMarkerWindowController_.get();
  }

private:
  static void showFailure(QWidget* window, const char* message, const Error& error);

  std::function<bool()> showsToolTips_;
  std::function<QWidget*()> mainWindow_;
  std::vector<std::unique_ptr<AAReplacementController>> aaReplacementControllers_;
  std::vector<std::unique_ptr<MolecularMarkerMassChangeController>> markerMassChangeControllers_;
  std::unique_ptr<SequenceToMarkerWindowController> sequenceToMarkerWindowController_;
  // Lets the sheets' completions find out whether this object still exists: a sheet still shown
  // when it goes ends as Cancel would.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessivane
