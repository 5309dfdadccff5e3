// MarkerGroupImportController - the molecular marker group import window
// ("MolecularMarkersImportWindow"): marker tables, one row per file with the columns of the marker
// m/z values, names and infos and of the fragment m/z values, all editable. Before the import a
// file whose marker m/z column number is below 1 is marked not importable and the user is warned
// ("Ok" imports the others, "Cancel" closes the window). Each importable file becomes one molecular
// marker group (MolecularMarkerImportOperation); the summary counts groups, markers and fragment
// ions, or tells the errors.
#pragma once

#include <memory>

#include "tessivane/windows/import/TextTableImportController.h"

namespace tessivane {

class MolecularMarkerImportOperation;

class MarkerGroupImportController final : public TextTableImportController {
public:
  static constexpr const char* nibName = "MolecularMarkersImportWindow";
  static constexpr const char* openPanelMessage = "Select molecular marker group files for import.";
  static constexpr const char* importableToolTip =
      "An molecular marker group file is importable when at least one column with the m/z values of the molecular "
      "markers could be found.";

  static std::shared_ptr<MarkerGroupImportController> make(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                                                            Environment environment,
                                                            std::shared_ptr<MolecularMarkerImportOperation> operation);
  // The rows of the files the analysis could read, in their order.
  static std::vector<Value::Dictionary> analyse(const std::vector<std::filesystem::path>& files);
  // The warning before an import that leaves files out.
  static AlertRequest notImportableWarning();

  MolecularMarkerImportOperation& importOperation() const;

protected:
  using TextTableImportController::TextTableImportController;

  const Texts& texts() const override;
  std::vector<Value::Dictionary> analysedRows(const std::vector<std::filesystem::path>& files) const override {
    return analyse(files);
  }
  std::span<const std::string_view> neededColumnKeys() const override;
  void reviewRows(std::function<void()> proceed) override;
  ImportSummary::TextTableOutcome operationOutcome() const override;
  std::vector<ManagedObjectID> importedGroupIDs() const override;
  std::vector<ColumnDescriptor> tableColumns() override;
};

}  // namespace tessivane
