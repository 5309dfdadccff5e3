// MolecularMarkerMassChangeController - the marker mass change sheet ("MarkerMassChangeDialog") over
// a molecular marker group: four number fields, the marker m/z change in ppm (tag 1) and in mDa
// (tag 2), the fragment m/z change in ppm (tag 3) and in mDa (tag 4), and Change (-1000) and Cancel
// (-1001). The sheet runs through the pane window's sheet queue; its completion calls
// modifyMassesBlock with the return code. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/core/Error.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/windows/panels/rules/MarkerMassChange.h"

class QDialog;
class QLineEdit;
class QObject;
class QWidget;

namespace tessivane {

class MolecularMarkerGroup;

class MolecularMarkerMassChangeController {
public:
  static constexpr std::string_view nibName = "MarkerMassChangeDialog";
  static constexpr int executeReturnCode = -1000;
  static constexpr int abortReturnCode = -1001;
  enum Tag { markerRelativeTag = 1, markerAbsoluteTag = 2, fragmentRelativeTag = 3, fragmentAbsoluteTag = 4 };

  // The sheet over group with the four changes 0; the tool tips follow showsToolTips
  // ("displayInfoMessages") whenever resetToolTips runs.
  MolecularMarkerMassChangeController(MolecularMarkerGroup* group, std::function<bool()> showsToolTips);
  ~MolecularMarkerMassChangeController();
  MolecularMarkerMassChangeController(const MolecularMarkerMassChangeController&) = delete;
  MolecularMarkerMassChangeController& operator=(const MolecularMarkerMassChangeController&) = delete;

  QDialog* window() const;
  // nullptr once the group has left its context.
  MolecularMarkerGroup* markerGroup() const;

  // The changes as the fields hold them; a field whose text is no number is an error.
  [[nodiscard]] Expected<MarkerMassChanges> changes() const;
  void setChanges(const MarkerMassChanges& changes);

  // Gives the four fields their tool tips while showsToolTips answers true, else removes them.
  void resetToolTips();

  void beginSheetOn(QWidget* window, std::function<void(int returnCode)> completion);
  // The Change and Cancel buttons.
  void executeReplacement();
  void abort();

  // Ends editing in the sheet; then, for executeReturnCode only, shifts the markers and fragments
  // of the group (modifyMarkerMasses). Nothing is saved.
  [[nodiscard]] Expected<void> modifyMassesBlock(int returnCode);

private:
  void buildControls();
  QLineEdit* field(Tag tag) const;
  void commitEditing();

  ManagedObjectHandle markerGroup_;
  std::function<bool()> showsToolTips_;
  std::unique_ptr<QObject> connections_;
  QPointer<QDialog> window_;  // the sheet queue deletes it once the sheet has ended
};

}  // namespace tessivane
