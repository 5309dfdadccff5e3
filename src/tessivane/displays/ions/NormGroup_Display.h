// NormGroup_Display - the view of the normalisation pane ("NormGroupView"): the ion table of the
// ion group pane over the norm-values table (time points down, one editable column per run), the
// Apply and Reset buttons for the selected run columns and the total ion count switch.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/ions/IonGroup_Display.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace tessivane {

class ArrayControllerModel;
class Chromatogram;
class NormGroup_DisplayManager;

class NormGroup_Display : public IonGroup_Display {
public:
  static constexpr std::string_view recalculateNormValuesSelector = "recalculateNormValues:";
  static constexpr std::string_view applyNormValuesSelector = "applyNormValues:";
  static constexpr std::string_view resetNormValuesSelector = "resetNormValues:";
  static constexpr std::string_view exportMessage = "Export the chromatographic norm ions.";
  static constexpr std::string_view defaultExportName = "NormIonGroup";
  static constexpr int applyButtonTag = 6;
  static constexpr int resetButtonTag = 7;
  static constexpr std::string_view timeColumn = "retentionTime";
  static constexpr std::string_view noValuesAppliedMessage = "No Normalization Values were applied.";
  static constexpr std::string_view noValuesAppliedInfo =
      "You have to select some norm value columns to normalize the associated chromatograms.";
  static constexpr std::string_view noneResetMessage = "No Chromatogram-Normalization was reset.";
  static constexpr std::string_view noneResetInfo =
      "You have to select some norm value columns to reset the normalization of the associated chromatograms.";
  static constexpr std::string_view appliedMessage = "Chromatogram-Normalization successfully applied";
  static constexpr std::string_view resetMessage = "Chromatogram-Normalization successfully reset.";

  explicit NormGroup_Display(QWidget* parent = nullptr);
  ~NormGroup_Display() override;

  void awakeFromNib(NormGroup_DisplayManager& manager);
  // The norm-values table's columns and rows anew: the time, then every run with values or linked.
  void reloadNormValues();

  QTableView* normValuesTable() const { return normValuesTable_; }
  ArrayControllerModel* normValuesModel() const { return normModel_.get(); }
  QComboBox* totalIonCountSwitch() const { return ticSwitch_; }
  // The run columns selected in the norm-values table, in table order.
  std::vector<std::string> selectedNormValueColumns() const;

  void applyNormValues();
  void resetNormValues();
  void recalculateNormValues();
  // The save panel proposing the group's name ("NormIonGroup" without one), then the export.
  void exportNormIons();
  QString proposedExportName() const;
  // Writes the ions to file; a failure is told in a warning alert. False when nothing was written.
  bool exportNormIonsTo(const std::filesystem::path& file);

  std::string_view paneClassName() const override { return "NormGroup_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;

private:
  NormGroup_DisplayManager* normManager() const;
  void applyOrReset(bool apply);
  std::vector<Chromatogram*> linkedRuns() const;

  QWidget* normPanel_ = nullptr;
  QTableView* normValuesTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> normModel_;
  QPushButton* applyButton_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QComboBox* ticSwitch_ = nullptr;
  QLabel* ticLabel_ = nullptr;
  std::vector<std::string> runKeys_;
};

}  // namespace tessivane
