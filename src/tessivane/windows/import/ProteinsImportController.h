// ProteinsImportController - the protein import window ("ProteinsImportWindow"): protein and
// peptide tables, one row per file with the columns of the peptide sequences, charge states,
// retention times, protein names and infos and peptide infos, all editable. Before the import each
// file in which neither a charge state nor a retention time column was found is asked about, in
// turn, whether its first line names the columns; a file without a sequence column is marked not
// importable and the user is warned ("Ok" imports the others, "Cancel" closes the window). Each
// importable file becomes one protein group (ProteinsImportOperation); the summary counts groups,
// proteins and peptides, or tells the errors. New groups are announced as soon as possible.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "tessivane/windows/import/TextTableImportController.h"

namespace tessivane {

class ProteinsImportOperation;

class ProteinsImportController final : public TextTableImportController {
public:
  static constexpr const char* nibName = "ProteinsImportWindow";
  static constexpr const char* openPanelMessage = "Select protein group files for import.";
  static constexpr const char* importableToolTip =
      "A protein group file is importable when a column with the peptide sequences was found.";

  static std::shared_ptr<ProteinsImportController> make(UserDefaults& defaults, std::shared_ptr<ImportPanels> panels,
                                                         Environment environment,
                                                         std::shared_ptr<ProteinsImportOperation> operation);
  // The rows of the files the analysis could read, in their order.
  static std::vector<Value::Dictionary> analyse(const std::vector<std::filesystem::path>& files);
  // The question whether the file named fileName starts with a line of column names.
  static AlertRequest headerLineQuestion(const std::string& fileName);
  // The warning before an import that leaves files out.
  static AlertRequest notImportableWarning();

  ProteinsImportOperation& importOperation() const;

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
  PostingStyle announcementStyle() const override { return PostingStyle::asSoonAsPossible; }
  std::vector<ColumnDescriptor> tableColumns() override;

private:
  // Reviews the rows from index on; someLeftOut: an earlier row was marked not importable.
  void reviewRowsFrom(std::size_t index, bool someLeftOut, std::function<void()> proceed);
};

}  // namespace tessivane
