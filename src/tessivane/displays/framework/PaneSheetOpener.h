// PaneSheetOpener - the sheets that peptide and marker panes run on their windows: the residue
// replacement in the peptides of a protein container, the m/z shift of a marker group's markers and
// fragments, and the confirmation of the settings of a conversion of identified sequences into a
// marker group. A failure is shown to the user in an alert on the pane's window before the pane is told
// to reload. Reached through the window services. Main thread only.
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace tessivane {

class ManagedObject;
class MolecularMarkerGroup;
struct SequenceToMarkerSettings;

class PaneSheetOpener {
public:
  // Return codes of the conversion sheet.
  static constexpr int conversionConfirmed = 1;
  static constexpr int conversionCancelled = -1001;

  virtual ~PaneSheetOpener() = default;

  // Runs the residue replacement sheet on window over the peptides of proteinContainer (a protein
  // group, database search result or search group); reloadPeptides runs once the sheet has ended,
  // whatever it did.
  virtual void beginAminoAcidReplacementSheet(QWidget* window, ManagedObject* proteinContainer,
                                              std::function<void()> reloadPeptides) = 0;
  // Runs the marker mass change sheet on window over group; reloadMarkers runs once it has ended.
  virtual void beginMarkerMassChangeSheet(QWidget* window, MolecularMarkerGroup* group,
                                          std::function<void()> reloadMarkers) = 0;
  // Shows the settings of a conversion on the application's main window (window when there is
  // none) for the user to confirm; completion gets conversionConfirmed or conversionCancelled. The
  // sheet is held until completion has returned.
  virtual void beginSequenceToMarkerSheet(QWidget* window, const SequenceToMarkerSettings& settings,
                                          std::function<void(int returnCode)> completion) = 0;
};

}  // namespace tessivane
