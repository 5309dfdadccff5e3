// ProteinGroupPeptideActions - a protein group's own actions in its peptide pane: the degree of 18O
// labelling asked for in a number entry on the main window and stored, and a normalisation ion
// group made from the group's peptides. Main thread only.
#pragma once

#include <optional>

class QString;

namespace tessivane {

class DataEntryController;
class NormIonGroup;
class ProteinGroupPeptide_DisplayManager;

class ProteinGroupPeptideActions {
public:
  // pane is the protein group's peptide pane manager: its group and its environment.
  explicit ProteinGroupPeptideActions(ProteinGroupPeptide_DisplayManager& pane) : pane_(pane) {}
  ProteinGroupPeptideActions(const ProteinGroupPeptideActions&) = delete;
  ProteinGroupPeptideActions& operator=(const ProteinGroupPeptideActions&) = delete;

  // Asks for the 18O labelling percentage in a number entry on the main window (none for no group).
  DataEntryController* o18LabellingDialog();
  // What the entry's end does: with OK a percentage from 0 to 100 that differs from the one shown is
  // stored as the degree, and the group's context is saved; a value outside that range is refused
  // with a message and nothing is stored.
  void o18LabellingDialogEnded(int response, std::optional<double> entered, double shownPercentage);
  // A new normalisation ion group in the group's context: an ion per peptide with a charge state,
  // at the peptide's m/z and retention time, with its quantity in the group's chromatogram. nullptr
  // for a group without peptides (or when none can be made, logged). Nothing is saved.
  NormIonGroup* createNormalizationIonGroup();

private:
  void showWarning(const QString& message, const QString& informative);

  ProteinGroupPeptide_DisplayManager& pane_;
};

}  // namespace tessivane
