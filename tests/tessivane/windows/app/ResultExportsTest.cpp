// The exports of search result, protein group and precursor panes, used from the panes' menus as a
// user does, with the files read back: the Mascot XML of a result imports again through the search
// file import with the same proteins and peptides; the quantitation XML reads back through the
// exchange-format reader as the same result; the text tables hold a row for each protein, peptide
// or precursor they list.
#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "exchange/XMLImporter.h"
#include "stored/Chromatogram.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Peptide.h"
#include "stored/PeptideID.h"
#include "stored/PrecursorSelection.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "stored/ProteinID.h"
#include "support/TestData.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/displays/search/DatabaseSearch_DisplayManager.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/windows/app/RunningApplication.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

using Table = std::vector<std::vector<std::string>>;

// The lines of a tab-separated text (ended by CR, LF or both) and their cells; empty lines left out.
Table readTable(const fs::path& file) {
  // Binary mode keeps CR and LF as they were written, so the loop below sees the real line ends.
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  Table rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // A CR LF pair ends the line at the CR. The next round then starts on the LF, finds end equal
    // to start and adds no row.
    if (end > start) {
      std::vector<std::string> cells;
      std::size_t cell = start;
      // The comparison includes end so that a tab at the end of a line still yields its last,
      // empty cell. For "a\t", end is 2: the first round stores "a" and moves cell to 2, the
      // second stores "" and moves it to 3, which stops the loop.
      while (cell <= end) {
        std::size_t tab = text.find('\t', cell);
        // The search runs over the whole text, so it can hit a tab in a later line; the cell is
        // then cut at this line's end.
        if (tab == std::string::npos || tab > end) tab = end;
        cells.push_back(text.substr(cell, tab - cell));
        cell = tab + 1;
      }
      rows.push_back(std::move(cells));
    }
    start = end + 1;
  }
  return rows;
}

// The cells of the column headed header (in the line that holds it) in the lines after it.
std::multiset<std::string> column(const Table& table, const std::string& header) {
  // A multiset ignores the order of the rows but keeps duplicates, so a value listed twice does
  // not equal one listed once.
  std::multiset<std::string> cells;
  for (std::size_t line = 0; line < table.size(); ++line) {
    const auto found = std::find(table[line].begin(), table[line].end(), header);
    // Lines before the header, such as titles, are passed over. A header that is never found gives
    // an empty set.
    if (found == table[line].end()) continue;
    const auto index = static_cast<std::size_t>(found - table[line].begin());
    // Reading stops where the same header appears again, so only the first block is collected.
    // Rows too short to reach the column and empty cells add nothing.
    for (std::size_t row = line + 1; row < table.size() && std::find(table[row].begin(), table[row].end(), header) == table[row].end(); ++row)
      if (index < table[row].size() && !table[row][index].empty()) cells.insert(table[row][index]);
    break;
  }
  return cells;
}

// Searches the pane's context menu first, then the menus among its child objects, and returns the
// first item whose action equals selector, or null. The menu is generated on each call, so ask
// again after changing the selection instead of keeping an earlier item.
QAction* itemSending(DisplayPane& pane, std::string_view selector) {
  pane.generateContextMenu();
  QList<QMenu*> menus = pane.findChildren<QMenu*>();
  if (QMenu* menu = pane.contextMenu()) menus.prepend(menu);
  for (QMenu* menu : menus) {
    // No menu is opened here, so the signal is sent by hand: whatever is connected to it can fill
    // the menu or enable items before they are examined.
    Q_EMIT menu->aboutToShow();
    for (QAction* item : menu->actions())
      if (sentAction(*item) == selector) return item;
  }
  return nullptr;
}

class ResultExports : public testing::RunningApplication {
protected:
  // Triggers the pane's menu item for selector and saves into file, choosing the panel's format tag
  // when one is given.
  void exportFromPane(DisplayPane& pane, std::string_view selector, const fs::path& file, std::optional<int> tag = {}) {
    // A disabled item ignores trigger(), so the item must be present and enabled first; otherwise
    // the waits below would just run out.
    QAction* item = itemSending(pane, selector);
    ASSERT_NE(item, nullptr) << selector;
    ASSERT_TRUE(item->isEnabled()) << selector;
    item->trigger();
    if (tag) {
      // The format has to be chosen while the panel is open, before answerFilePanel accepts it.
      ASSERT_TRUE(QTest::qWaitFor([&] { return window->window()->findChild<SavePanelWithAccessory*>() != nullptr; },
                                  testing::guiWaitLimitMs));
      window->window()->findChild<SavePanelWithAccessory*>()->clickAccessoryChoice(*tag);
    }
    ASSERT_TRUE(answerFilePanel(*window->window(), file));
    // Only the file's existence ends this wait, so each export needs a name not yet used in the
    // home folder.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(file); }, testing::guiWaitLimitMs)) << file;
  }

  // A protein without an accession counts as an empty string. column() drops empty cells, so
  // comparing the two needs an accession on every protein.
  static std::multiset<std::string> accessionsOf(const DatabaseSearchResult& result) {
    std::multiset<std::string> accessions;
    for (ProteinID* protein : result.proteinID()) accessions.insert(protein->proteinAccession().value_or(""));
    return accessions;
  }
  static std::multiset<std::string> sequencesOf(const DatabaseSearchResult& result) {
    std::multiset<std::string> sequences;
    for (PeptideID* peptide : result.peptideID()) sequences.insert(peptide->sequence().value_or(""));
    return sequences;
  }
};

TEST_F(ResultExports, AResultsPanesExportItsQuantitiesPeptidesAndMascotXMLThatReadBack) {
  startUp();
  // A fatal assertion inside a called function leaves only that function, so the test has to ask
  // for it here before going on.
  ASSERT_FALSE(HasFatalFailure());
  DatabaseSearchResult* result = importSearchFile(testing::testDataPath("mascot/linked-run.mascotXML"));
  ASSERT_NE(result, nullptr) << (importPanels->alerts.empty() ? "" : importPanels->alerts.back().alert.informativeText);
  ASSERT_EQ(result->proteinID().size(), 3u);

  DisplayPane* proteins = showInCollectionWindow(*result);
  ASSERT_NE(proteins, nullptr);
  auto& manager = dynamic_cast<DatabaseSearch_DisplayManager&>(*proteins->displayManager());
  EXPECT_FALSE(itemSending(*proteins, "saveProteinQuantitation:")->isEnabled()) << "no protein selected";
  // Selecting one row is enough to enable the item. The export still covers the whole result: the
  // checks below expect the accessions of all three proteins.
  manager.proteinTableController().setSelectionIndexes({0});

  const fs::path xml = home.path() / "quantities.xml";
  // Tag 2 selects the XML format in the save panel; tag 1, used further down, selects the text
  // table.
  exportFromPane(*proteins, "saveProteinQuantitation:", xml, 2);
  {
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    fileContext.setParentContext(&context());
    XMLImporter importer(xml, fileContext);
    ASSERT_TRUE(importer.parse().has_value());
    ASSERT_NE(importer.rootObject(), nullptr);
    // The root is fetched by its ID from the parent context, because fileContext ends with this
    // block. A failed lookup becomes null and passes through the cast, so one check covers both a
    // missing object and one of another class.
    auto* read = dynamic_cast<DatabaseSearchResult*>(context().existingObjectWithID(importer.rootObject()->objectID()).value_or(nullptr));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(accessionsOf(*read), accessionsOf(*result));
    EXPECT_EQ(sequencesOf(*read), sequencesOf(*result));
  }
  const fs::path text = home.path() / "quantities.txt";
  exportFromPane(*proteins, "saveProteinQuantitation:", text, 1);
  EXPECT_EQ(column(readTable(text), "Accession Number"), accessionsOf(*result));

  const fs::path peptides = home.path() / "peptides.txt";
  exportFromPane(*proteins, "exportPeptideList:", peptides);
  EXPECT_EQ(column(readTable(peptides), "Sequence"), sequencesOf(*result));

  // The peptide pane's Mascot XML, imported again.
  DisplayPane* peptidePane = showInCollectionWindow(*result, "DatabaseSearchPeptideView");
  ASSERT_NE(peptidePane, nullptr);
  const fs::path mascot = home.path() / "exported.xml";
  // The answer is queued before the item is triggered, as this export asks exportPanels for its
  // file and not the window's save panel.
  exportPanels->answerNextPanel({.file = mascot});
  QAction* item = itemSending(*peptidePane, "exportMascotXMLFile:");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isEnabled());
  item->trigger();
  // The export reports its end with an alert, so this waits for the alert and not for the file. It
  // relies on the list being empty until then.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !exportPanels->alerts.empty(); }, testing::guiWaitLimitMs));
  EXPECT_NE(exportPanels->alerts.back().messageText.find("successfully exported"), std::string::npos)
      << exportPanels->alerts.back().messageText;
  DatabaseSearchResult* again = importSearchFile(mascot);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(accessionsOf(*again), accessionsOf(*result));
  EXPECT_EQ(sequencesOf(*again), sequencesOf(*result));
}

TEST_F(ResultExports, AProteinGroupsPaneExportsTheGroupItsQuantitiesAndItsPeptides) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  auto* group = insert<ProteinGroup>("ProteinGroup", "Sample A");
  std::multiset<std::string> names, sequences;
  // Two proteins with two peptides and one make uneven groups, so the lists of names and sequences
  // differ in length: two against three.
  for (const auto& [name, peptideSequences] : {std::pair{"Albumin", std::vector<std::string>{"LVNEVTEFAK", "AEFAEVSK"}},
                                               std::pair{"Keratin", std::vector<std::string>{"SLDLDSIIAEVK"}}}) {
    auto* protein = insert<Protein>("Protein", name);
    protein->setProteinGroup(group);
    names.insert(name);
    for (const std::string& sequence : peptideSequences) {
      auto* peptide = insert<Peptide>("Peptide");
      peptide->setSequence(sequence);
      peptide->setProtein(protein);
      sequences.insert(sequence);
    }
  }
  ASSERT_TRUE(context().save().has_value());
  DisplayPane* pane = showInCollectionWindow(*group);
  ASSERT_NE(pane, nullptr);

  const fs::path text = home.path() / "group.txt";
  exportFromPane(*pane, "exportProteinGroup:", text);
  const Table written = readTable(text);
  // The cells are pooled without regard to columns, since only their presence matters here. A
  // protein name must occur exactly once, while a sequence may be repeated.
  std::multiset<std::string> listed;
  for (const auto& row : written)
    for (const std::string& cell : row) listed.insert(cell);
  for (const std::string& name : names) EXPECT_EQ(listed.count(name), 1u) << name;
  for (const std::string& sequence : sequences) EXPECT_GE(listed.count(sequence), 1u) << sequence;

  const fs::path peptides = home.path() / "group-peptides.txt";
  exportFromPane(*pane, "exportPeptideList:", peptides);
  EXPECT_EQ(column(readTable(peptides), "Sequence"), sequences);

  // As with a search result, one selected row enables the item, and the table is still expected to
  // name both proteins.
  dynamic_cast<ProteinGroup_DisplayManager&>(*pane->displayManager()).proteinTableController().setSelectionIndexes({0});
  const fs::path quantities = home.path() / "group-quantities.txt";
  exportFromPane(*pane, "saveProteinQuantitation:", quantities, 1);
  EXPECT_EQ(column(readTable(quantities), "Protein"), names);
}

TEST_F(ResultExports, ARunsPrecursorPaneListsThePrecursorIonsItShows) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  testing::SyntheticRunSpec spec;
  spec.startTimes = testing::evenStartTimes(6, 0.0, 0.1);
  // The precursor selections made below are attached to these spectra, one to each.
  spec.fragmentSpectra = true;
  Expected<testing::SyntheticRun> built = testing::buildSyntheticRun(context(), *control->dataLibrary(), spec);
  ASSERT_TRUE(built.has_value()) << built.error().description();
  std::multiset<std::string> selected;
  for (std::size_t index = 0; index < built->fragmentSpectra.size(); ++index) {
    auto* selection = insert<PrecursorSelection>("PrecursorSelection");
    selection->setChromatogram(built->run);
    selection->setMz(400.25 + static_cast<double>(index));
    ASSERT_TRUE(built->fragmentSpectra[index]->mutablePrecursorSelections().insert(selection).has_value());
    // The expected text is put together from whole number and fraction, since std::to_string of
    // the double would give six decimals. For index 2 the stored value is 402.25 and the expected
    // cell "402.25", not "402.250000".
    selected.insert(std::to_string(400 + index) + ".25");
  }
  ASSERT_TRUE(context().save().has_value());
  DisplayPane* pane = showInCollectionWindow(*built->run, "PrecursorView");
  ASSERT_NE(pane, nullptr);
  const fs::path list = home.path() / "precursors.txt";
  exportFromPane(*pane, "exportDisplayedPrecursors:", list);
  EXPECT_EQ(column(readTable(list), "Precursor m/z"), selected);
}

}  // namespace
}  // namespace tessivane
