// IonGroupImportController - the ion group import window ("IonGroupImportWindow"): chromatographic
// ion profile tables, one row per file with the columns of the m/z values and of the retention
// times in minutes, both editable. Each importable file becomes one ion group
// (IonGroupImportOperation); the summary counts groups and ions.
#pragma once

#include <memory>

#include "tessivane/windows/import/TextTableImportController.h"

namespace tessivane {

class IonGroupImportOperation;

class IonGroupImportController final : public TextTableImportController {
public:
  static constexpr const char* nibName = "IonGroupImportWindow";
  static constexpr const char* openPanelMessage = "Select ion group files for import.";
  static constexpr const char* importableToolTip =
      "An ion group file is importable when at least two columns were found: one with the m/z values and the other "
      "with retention time values in minutes. ";

  static std::shared_ptr<IonGroupImportController> make(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                                                        Environment environment,
                                                        std::shared_ptr<IonGroupImportOperation> operation);
  // The rows of the analysed files, one per file; a file that cannot be read is marked not importable.
  static std::vector<Value::Dictionary> analyse(const std::vector<std::filesystem::path>& files);

  IonGroupImportOperation& importOperation() const;

protected:
  using TextTableImportController::TextTableImportController;

  const Texts& texts() const override;
  std::vector<Value::Dictionary> analysedRows(const std::vector<std::filesystem::path>& files) const override {
    return analyse(files);
  }
  std::span<const std::string_view> neededColumnKeys() const override;
  ImportSummary::TextTableOutcome operationOutcome() const override;
  std::vector<ManagedObjectID> importedGroupIDs() const override;
  std::vector<ColumnDescriptor> tableColumns() override;
};

}  // namespace tessivane
