// NormGroup_Display - the view of the normalisation pane ("NormGroupView"): the ion table of the
// ion group pane over the norm tables, split by a handle kept within 30 % to 70 % of the height.
// The norm tables share one column per run: the norm-values table (time points down, the values
// editable and pasteable as copied columns), the total ion count table (the group's reference
// count, then each run's integrated count) and the total ion count normalisation table (the "off" /
// "on" switch, then each run's ion count factor). Apply and Reset (tags 6 and 7) act on the
// selected run columns of the norm-values table.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/ions/IonGroup_Display.h"

class QMimeData;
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
  static constexpr std::string_view totalIonCountColumn = "normalizedTotalIonCount";
  static constexpr std::string_view totalIonCountNormalizationColumn = "totalIonCountNormalization";
  static constexpr std::string_view unnamedRunTitle = "Norm Values";
  static constexpr std::string_view recalculateTitle = "Recalculate Norm Values";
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
  // The norm tables show the rows and counts anew.
  void reloadNormValues();
  // A run's column in each norm table, once; removed again by its key.
  void addRunColumns(Chromatogram& run);
  void removeRunColumns(const std::string& runKey);
  const std::vector<std::string>& runColumnKeys() const { return runKeys_; }

  QTableView* normValuesTable() const { return normValuesTable_; }
  ArrayControllerModel* normValuesModel() const { return normModel_.get(); }
  QTableView* totalIonCountTable() const { return ticTable_; }
  ArrayControllerModel* totalIonCountModel() const { return ticModel_.get(); }
  QTableView* totalIonCountNormTable() const { return ticNormTable_; }
  ArrayControllerModel* totalIonCountNormModel() const { return ticNormModel_.get(); }
  // The run columns selected in the norm-values table, in table order.
  std::vector<std::string> selectedNormValueColumns() const;

  void applyNormValues();
  void resetNormValues();
  void recalculateNormValues();
  // Copied column values into the selected columns of the norm-values table when it has the focus;
  // else the ion table's paste. The group counts its members anew either way.
  void paste(const QMimeData* data);
  // The split asked for at y (from the pane's top), kept within 30 % to 70 % of the height.
  void moveSplitTo(int y);
  int splitPosition() const;
  // The save panel proposing the group's name ("NormIonGroup" without one), then the export.
  void exportNormIons();
  QString proposedExportName() const;
  // Writes the ions to file; a failure is told in a warning alert. False when nothing was written.
  bool exportNormIonsTo(const std::filesystem::path& file);

  std::string_view paneClassName() const override { return "NormGroup_Display"; }
  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

  std::vector<AssistantEntry> generateAssistantInfoText() override;
  // With "displayInfoMessages" on: the buttons' tips and the norm-values table's help (once it has
  // a column of the group's run); off: none.
  void resetToolTipRects() override;
  // Recalculating, applying and resetting the norm values, then the ion group pane's commands: the
  // commands of both ion group panes, and the View menu's "Ion Group".
  std::vector<MenuCommand> paneCommands() const override;
  static std::vector<MenuCommand> menuCommands();
  void generateContextMenu() override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  NormGroup_DisplayManager* normManager() const;
  void applyOrReset(bool apply);
  // The quantity columns of the other plain ion group and search result panes of the window.
  void reloadQuantityColumnsOfOtherPanes();
  std::vector<Chromatogram*> linkedRuns() const;
  void buildColumns();

  QWidget* normPanel_ = nullptr;
  QWidget* splitHandle_ = nullptr;
  QTableView* normValuesTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> normModel_;
  QTableView* ticTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> ticModel_;
  QTableView* ticNormTable_ = nullptr;
  std::unique_ptr<ArrayControllerModel> ticNormModel_;
  QPushButton* applyButton_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  std::vector<std::string> runKeys_;
  std::size_t shownNormRows_ = 0;
  double splitFraction_ = 0.6;  // of the pane's height, the ion part's
};

}  // namespace tessivane
