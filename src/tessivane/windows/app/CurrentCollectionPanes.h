// CurrentCollectionPanes - the visible panes of the data collection the library window shows (none
// without one), picked by the class of their managers through the pane-kind registry's "is a"
// tests, and the tables of theirs that settings reload, found in a pane's view by name
// ("proteinIDTable", "peptideTable"). A small value: the work that outlives a window keeps a copy.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tessivane {

class DisplayPane_DisplayManager;
class PaneKindRegistry;

class CurrentCollectionPanes {
public:
  using Managers = std::vector<std::shared_ptr<DisplayPane_DisplayManager>>;

  static constexpr std::string_view databaseSearchClass = "DatabaseSearch_DisplayManager";
  static constexpr std::string_view databaseSearchPeptideClass = "DatabaseSearchPeptide_DisplayManager";
  static constexpr std::string_view databaseSearchJoinClass = "DatabaseSearchJoin_DisplayManager";
  static constexpr std::string_view proteinGroupClass = "ProteinGroup_DisplayManager";
  static constexpr std::string_view proteinGroupPeptideClass = "ProteinGroupPeptide_DisplayManager";
  static constexpr std::string_view proteinIDTable = "proteinIDTable";
  static constexpr std::string_view peptideIDTable = "peptideIDTable";
  static constexpr std::string_view proteinTable = "proteinTable";
  static constexpr std::string_view peptideTable = "peptideTable";

  CurrentCollectionPanes(std::function<Managers()> visibleManagers, const PaneKindRegistry* kinds);

  Managers managers() const;
  // Reloads the table named tableName in the view of every pane whose manager is a className.
  void reloadTables(std::string_view className, std::string_view tableName) const;
  // The protein tables after protein quantities changed: of search results, search groups and
  // protein groups.
  void reloadProteinTablesOfQuantities() const;
  // Reloads manager's table tableName, when its view is loaded and holds one.
  static void reloadTable(const DisplayPane_DisplayManager& manager, std::string_view tableName);

private:
  std::function<Managers()> visibleManagers_;
  const PaneKindRegistry* kinds_;
};

}  // namespace tessivane
