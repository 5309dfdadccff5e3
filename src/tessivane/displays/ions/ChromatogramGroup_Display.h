// ChromatogramGroup_Display - the chromatogram group pane: the group's runs in a table over a
// read-only text of the group's information, in a split whose divider stays within 20 % and 90 % of
// its height, with the align button (tag 1) in a strip below the title (tag 2).
//
// Aligned runs are drawn bold, the reference run bold in red-brown. Selected rows drag as
// "ChromatogramGroupChromatograms"; a double click opens a run's map (except in the editable raw
// file column); cut takes the selected runs out of the group (the pane itself without a
// selection). Dropped panes, rows and proteins start the group's work as the drop table says: runs
// are added, ions and identified peptides quantified in every run, references and norm-proteins
// assigned, markers detected. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tessivane/displays/framework/ChromatogramPaneAccess.h"
#include "tessivane/displays/common/SingleTable_Display.h"

class QSplitter;
class QTextEdit;

namespace tessivane {

class ChromatogramGroup_DisplayManager;
class RestorableTableView;
struct DragInfo;

class ChromatogramGroup_Display : public SingleTable_Display, public ChromatogramPaneAccess {
public:
  static constexpr std::string_view showChromatogramMapSelector = "showChromatogramMap:";
  static constexpr std::string_view createAlignmentViewSelector = "createChromatogramAlignmentView:";
  static constexpr std::string_view displayAxisAlignmentSelector = "displayAxisAlignment:";
  static constexpr std::string_view resetNormProteinSelector = "resetNormProtein:";
  static constexpr std::string_view alignChromatogramsSelector = "alignChromatograms:";
  static constexpr std::string_view showNormalizationSelector = "showNormalization:";
  static constexpr std::string_view resetNormalizationSelector = "resetNormalization:";
  static constexpr int alignButtonTag = 1;
  static constexpr int titleLabelTag = 2;
  static constexpr int titleHeight = 22;
  static constexpr std::string_view tableRegion = "Chromatogram Table";
  static constexpr std::string_view infoRegionToolTip = "Info text characterizing the group of chromatograms";

  explicit ChromatogramGroup_Display(QWidget* parent = nullptr);
  ~ChromatogramGroup_Display() override;

  RestorableTableView* chromatogramTable() const;
  QSplitter* splitView() const { return split_; }
  QTextEdit* infoView() const { return info_; }
  ChromatogramGroup_DisplayManager* groupManager() const;

  void awakeFromNib(ChromatogramGroup_DisplayManager& manager);
  // The rows are read anew and drawn with their emphasis.
  void updateTable();
  // The rows as they stand are drawn again.
  void reloadTable();
  std::vector<std::size_t> selectedRows() const;
  // The group's information text, or an empty text when it has none or it cannot be read.
  void showInfoText();

  // ---- What the window's View menu reads
  Kind chromatogramPaneKind() const override { return Kind::chromatogramGroup; }
  Chromatogram* paneChromatogram() const override { return nullptr; }
  ChromatogramGroup* paneChromatogramGroup() const override;
  // Nothing for a group of fewer than two runs; else the group's alignment of the selected runs
  // (of any run when none is selected), made when there is none.
  ChromatogramAlignment* alignmentForNewAlignmentDisplay() const override;

  // ---- Actions
  void cut();
  void resetNormProtein();
  // The first selected run's normalisation in a graph pane, else its reference group's pane, else
  // the user is told it is not normalised; nothing on an empty table.
  void showNormalization();
  // The selected runs lose their normalisation in the group and their reference group; the
  // proteins' quantities are computed anew.
  void resetNormalization();
  void showChromatogramMap(int row, int column);

  // ---- Drops
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  bool validateMenuItem(std::string_view selector) const;
  // The help of the align control, the table and the information text follows
  // "displayInfoMessages".
  void resetToolTipRects() override;
  void addStaticConstraints() override;
  void setBackgroundColor(const QColor& color) override;
  bool respondsToAction(std::string_view selector) const override;
  bool validateAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

private:
  void placePaneControl();

  QWidget* controls_ = nullptr;
  QSplitter* split_ = nullptr;
  QTextEdit* info_ = nullptr;
  QMenu* tableMenu_ = nullptr;
};

}  // namespace tessivane
