// AAReplacementController - the residue replacement sheet ("InsertModificationsDialog") over the
// peptides of one protein container: four code choosers, offering the library's residues sorted by
// code (the residues and modified residues to replace and to replace by, the N- and C-terminal
// groups to add), and Replace (-1000) and Cancel (-1001). The sheet runs through the pane window's
// sheet queue; its completion calls replaceAminoAcidsBlock with the return code. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Error.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/windows/panels/rules/AminoAcidReplacement.h"

class QComboBox;
class QDialog;
class QObject;
class QWidget;

namespace tessivane {

class ManagedObject;
class ResidueLibrarySnapshot;

class AAReplacementController {
public:
  static constexpr std::string_view nibName = "InsertModificationsDialog";
  static constexpr int executeReturnCode = -1000;
  static constexpr int abortReturnCode = -1001;

  // The sheet over proteinContainer's peptides, offering the residues of library.
  AAReplacementController(ManagedObject* proteinContainer, std::shared_ptr<const ResidueLibrarySnapshot> library);
  ~AAReplacementController();
  AAReplacementController(const AAReplacementController&) = delete;
  AAReplacementController& operator=(const AAReplacementController&) = delete;

  QDialog* window() const;
  // nullptr once the container has left its context.
  ManagedObject* proteinContainer() const { return proteinContainer_.get(); }

  // The codes the choosers show; none (or empty) chooses nothing.
  const AminoAcidReplacementCodes& codes() const { return codes_; }
  void setTargetedResidueCode(std::optional<std::string> code);
  void setReplacementCode(std::optional<std::string> code);
  void setNTerminalCodeInsertion(std::optional<std::string> code);
  void setCTerminalCodeInsertion(std::optional<std::string> code);

  // The codes each chooser offers, in the order shown: ascending by code.
  std::vector<std::string> residueCodes() const;
  std::vector<std::string> nTerminalCodes() const;
  std::vector<std::string> cTerminalCodes() const;

  // Queues the sheet on window; completion gets its return code once it has ended.
  void beginSheetOn(QWidget* window, std::function<void(int returnCode)> completion);
  // The Replace and Cancel buttons.
  void executeReplacement();
  void abortReplacement();

  // Any return code but executeReturnCode changes nothing and succeeds; executeReturnCode rewrites
  // the peptides with the chosen codes (replaceAminoAcids). Nothing is saved.
  [[nodiscard]] Expected<void> replaceAminoAcidsBlock(int returnCode);

private:
  struct Chooser {
    QComboBox* box = nullptr;
    std::string AminoAcidReplacementCodes::* code = nullptr;
  };

  void buildControls();
  void showCode(const Chooser& chooser);
  void setCode(std::string AminoAcidReplacementCodes::* code, std::optional<std::string> value);

  ManagedObjectHandle proteinContainer_;
  std::shared_ptr<const ResidueLibrarySnapshot> library_;
  AminoAcidReplacementCodes codes_;
  std::unique_ptr<QObject> connections_;
  QPointer<QDialog> window_;  // the sheet queue deletes it once the sheet has ended
  std::vector<Chooser> choosers_;
  bool showingCodes_ = false;
};

}  // namespace tessivane
