// The peptide pane of a search result: its quantity columns with their headers, places, cells,
// colours, menus and sort; sequence and protein cells; title, archive, drag, window state, tool
// tips, assistant and menu; deletions, and identifiers that name nothing.
#include <algorithm>

#include <QtCore/QMimeData>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "stored/IonVolumeGroup.h"
#include "stored/Peptide.h"
#include "stored/Protein.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/common/QuantityColumnCells.h"
#include "tessivane/displays/common/QuantityColumnResolution.h"
#include "tessivane/displays/search/PeptidePaneWorld.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"

namespace tessivane::testing {
namespace {

// Each test acts on the manager or clicks in the pane, then reads the outcome back through the
// table model, the headers or the stored objects. Meanwhile a model tester listens to that same
// model, so a row or column change announced in the wrong order fails the test that caused it,
// even if the test does not look for it.
class PeptidePaneTest : public PeptidePaneWorld {
protected:
  void SetUp() override {
    PeptidePaneWorld::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so this one would
    // carry on. Without the check the next line could use a pane that was not made.
    if (HasFatalFailure()) return;
    // Fatal mode ends the whole test program at the first inconsistency, because the tester
    // reports from inside the model's signals, where no assertion of the test is running.
    tester = std::make_unique<QAbstractItemModelTester>(pane->tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    // The tester stays connected to the model and as a member would live until the fixture is
    // destroyed, which is after TearDown. It goes first so that it does not check a model whose
    // world is being taken apart.
    tester.reset();
    PeptidePaneWorld::TearDown();
  }
  // The group's chromatograms in the order the pane added their columns.
  std::vector<Chromatogram*> groupRuns() const { return group->chromatograms(); }
  // A cell without a foreground gives an invalid QColor here, which differs from each named
  // colour. To check that a cell has no colour, ask the QVariant itself for isValid.
  QColor colourOf(const QModelIndex& index) const { return index.data(Qt::ForegroundRole).value<QColor>(); }
  // An absent role converts to 0, so a cell without a kind reads as the enumerator of value 0 and
  // not as an error.
  CellKind kindOf(const QModelIndex& index) const { return static_cast<CellKind>(index.data(CellKindRole).toInt()); }

  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(PeptidePaneTest, EachChromatogramOfTheGroupHasItsColumnsFromTheSecondPosition) {
  // Each chromatogram's plain column goes to the second place: the one added last stands first.
  std::vector<std::string> expected = {"Sequence"};
  std::vector<Chromatogram*> runs = groupRuns();
  // The expectation is built from the group's own order and does not assume one. If the group
  // lists Run 1 and then Run 2, inserting each at the second place gives Sequence, Run 2, Run 1,
  // Run 1 (Light), Protein and so on, hence the walk from the back. The reference column stays
  // directly behind its own plain column.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    expected.push_back((*run)->chromatogramName().value_or(""));
    if (*run == run1) expected.push_back("Run 1 (Light)");
  }
  for (const char* title : {"Protein", "Score", "Expectation Value", "Charge", "m/z"}) expected.push_back(title);
  EXPECT_EQ(headers(), expected);
  // Reference columns count as quantity columns too: Run 1, Run 1 (Light) and Run 2 make three.
  EXPECT_EQ(pane->indexSetOfColumnsWithQuantityValues().size(), 3u);
  // The header's tool tip is its title.
  const int runColumn = columnOf(plainColumn(run1));
  EXPECT_EQ(pane->tableModel()->headerData(runColumn, Qt::Horizontal, Qt::ToolTipRole).toString(), "Run 1");
}

TEST_F(PeptidePaneTest, AddingAgainAddsOnlyWhatIsMissingAndRemovingTakesTheQuantitiesAlong) {
  const std::size_t before = headers().size();
  manager->addIonTableColumnForChromatogram(run1);
  EXPECT_EQ(headers().size(), before);
  // False means that no column was added: Run 2 already has its plain column, and a null
  // chromatogram or a null reference gives nothing to make one from.
  EXPECT_FALSE(manager->addChromatogramIonTableColumnForChromatogram(run2));
  EXPECT_FALSE(manager->addChromatogramIonTableColumnForChromatogram(nullptr));
  // The cast gives the null pointer a type, so that the call goes to the form taking a molecular
  // reference group.
  EXPECT_FALSE(manager->addIonTableColumnForChromatogram(run2, static_cast<MolecularReferenceGroup*>(nullptr), 1));

  // A reference group given to Run 2 after its column was made: only the group's column comes, right after it.
  auto* heavy = insert<MolecularReferenceGroup>("MolecularReferenceGroup");
  heavy->setName("Heavy");
  run2->setMolecularReferenceGroup(heavy);
  // Setting the group on the chromatogram is not enough for the test: the column is asked for by
  // this second call, which must skip the plain column already there. The count therefore grows by
  // one and not by two.
  manager->addIonTableColumnForChromatogram(run2);
  std::vector<std::string> titles = headers();
  ASSERT_EQ(titles.size(), before + 1);
  const auto run2Place = std::find(titles.begin(), titles.end(), "Run 2");
  ASSERT_NE(run2Place, titles.end());
  // Reading one place further stays inside the list even if the reference column is absent,
  // because the Protein column and those after it follow the quantity columns.
  EXPECT_EQ(*(run2Place + 1), "Run 2 (Heavy)");

  // One call has to take away the plain column, the reference column and the result's stored ion
  // volume group for Run 2, while everything of Run 1 stays. The save comes before the checks, so
  // they look at the state after the removal is written.
  manager->removeIonTableColumnForChromatogram(run2);
  ASSERT_TRUE(context().save().has_value());
  titles = headers();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Run 2"), 0);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Run 2 (Heavy)"), 0);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Run 1 (Light)"), 1);
  EXPECT_EQ(result->ionVolumeGroupForChromatogram(run2), nullptr);
  EXPECT_NE(result->ionVolumeGroupForChromatogram(run1), nullptr);
}

TEST_F(PeptidePaneTest, QuantityCellsShowTheirValueInTheColourOfItsQualityAndNormalisation) {
  manager->beginRedraw();
  const QColor red = NamedColors::color(NamedColor::systemRed);
  const QColor blue = NamedColors::color(NamedColor::systemBlue);
  // These fractions are about 171 and 55 of 255, but they must stay written as fractions. QColor
  // compares 16-bit channels: 0.6706 becomes 43948, while an 8-bit 171 becomes 43947, so QColor(0,
  // 171, 55) would not be equal.
  const QColor green = QColor::fromRgbF(0.0F, 0.6706F, 0.21569F);
  const NumberFormatter& formatter = manager->quantityFormatter();
  // Works out the expected text from the stored volume with the manager's own formatter, for
  // values whose normalised size is not written out in the test. It dereferences the volume, so
  // use it only for a peptide that has one in that run; the missing cases give "-" literally.
  const auto textOf = [&](PeptideID* peptide, Chromatogram* run, std::optional<ManagedObjectID> reference = std::nullopt) {
    return QString::fromStdString(quantityCellText(formatter, peptide->ionVolumeFor(run, reference)->normalizedValue()));
  };
  struct Case {
    const char* name;
    PeptideID* peptide;
    std::string column;
    QString text;
    QColor colour;
  };
  // Red covers three situations: no quantity, a negative one and one marked not acceptable; the
  // last two still show their number. Green appears only in the plain column: the normalised
  // quantity of lvn is green there and blue in the reference column. Even a cell showing "-" is a
  // button, so its kind does not tell whether a quantity exists.
  const Case cases[] = {
      {"normalised", lvn, plainColumn(run1), textOf(lvn, run1), green},
      {"plain", hlv, plainColumn(run1), "3.0", blue},
      {"missing", yic, plainColumn(run1), "-", red},
      {"normalised in the reference column", lvn, lightColumn(), textOf(lvn, run1, light->objectID()), blue},
      {"missing in the reference column", hlv, lightColumn(), "-", red},
      {"negative", hlv, plainColumn(run2), "-2.0", red},
      {"not acceptable", yic, plainColumn(run2), "7.0", red},
      {"missing in another chromatogram", lvn, plainColumn(run2), "-", red},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const QModelIndex index = cell(rowOf(test.peptide), test.column);
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), test.text);
    EXPECT_EQ(colourOf(index), test.colour);
    EXPECT_EQ(kindOf(index), CellKind::button);
  }
}

TEST_F(PeptidePaneTest, AProteinGroupColumnShowsTheQuantityStoredUnderTheReferencePeptide) {
  // Builds the chain by which a peptide belongs to a protein group: the peptide points to a
  // protein and the protein to the group. The column is made for the group, but the quantities are
  // stored under the identifier of the single reference peptide.
  const auto referencePeptideIn = [this](ProteinGroup* proteinGroup) {
    auto* protein = insert<Protein>("Protein");
    protein->setProteinGroup(proteinGroup);
    auto* peptide = insert<Peptide>("Peptide");
    peptide->setProtein(protein);
    return peptide;
  };
  auto* standards = insert<ProteinGroup>("ProteinGroup");
  standards->setName("Standards");
  auto* other = insert<ProteinGroup>("ProteinGroup");
  Peptide* inStandards = referencePeptideIn(standards);
  lvn->setReferencePeptide(inStandards);
  hlv->setReferencePeptide(referencePeptideIn(other));  // of another group
  quantify(lvn, run2, 5.0, inStandards->objectID());
  // This 9.0 is stored in the same run but under a reference peptide outside Standards. It would
  // turn up in the column if the lookup took the reference peptide without comparing its group, so
  // hlv must show "-" below, just like yic, which was given no reference peptide here.
  quantify(hlv, run2, 9.0, hlv->referencePeptide()->objectID());
  run2->setReferenceProteinGroup(standards);
  manager->addIonTableColumnForChromatogram(run2);

  const std::vector<std::string> titles = headers();
  const auto run2Place = std::find(titles.begin(), titles.end(), "Run 2");
  ASSERT_NE(run2Place, titles.end());
  EXPECT_EQ(*(run2Place + 1), "Run 2 (Standards)");
  // A reference column's identifier is the chromatogram's URI, the separator "-@@-" and the URI of
  // the reference. For a protein group the second part names the group and not the peptide under
  // which the quantity is stored.
  const std::string column = uriOfObject(*run2) + "-@@-" + uriOfObject(*standards);
  manager->beginRedraw();
  EXPECT_EQ(cell(rowOf(lvn), column).data().toString(), "5.0");
  EXPECT_EQ(colourOf(cell(rowOf(lvn), column)), NamedColors::color(NamedColor::systemBlue));
  for (PeptideID* outside : {hlv, yic}) {
    EXPECT_EQ(cell(rowOf(outside), column).data().toString(), "-");
    EXPECT_EQ(colourOf(cell(rowOf(outside), column)), NamedColors::color(NamedColor::systemRed));
  }
  // In this column lvn alone has a quantity, 5.0, so it has to stand before the two peptides that
  // show "-".
  manager->sortRows(column, false);
  EXPECT_EQ(rowOf(lvn), 0u);
}

TEST_F(PeptidePaneTest, TheIndexedLookupFindsWhatTheIdentificationFinds) {
  manager->beginRedraw();
  for (PeptideID* peptide : {lvn, hlv, yic}) {
    const std::size_t row = rowOf(peptide);
    // The comparison is between pointers: the lookup by column and row must return the very object
    // the identification returns, and null where the identification has none.
    EXPECT_EQ(manager->ionVolumeInColumn(plainColumn(run1), row), peptide->ionVolumeFor(run1));
    EXPECT_EQ(manager->ionVolumeInColumn(plainColumn(run2), row), peptide->ionVolumeFor(run2));
    EXPECT_EQ(manager->ionVolumeInColumn(lightColumn(), row), peptide->ionVolumeFor(run1, light->objectID()));
  }
}

TEST_F(PeptidePaneTest, IdentifiersThatNameNothingGiveNoValue) {
  const std::string run = plainColumn(run1);
  // Cuts the URI before its entity part, leaving the scheme and the identifier of the open store.
  // The made-up number p999999 is thus looked up in the right store and fails because no such
  // object exists, not because the store is foreign.
  const std::string store = run.substr(0, run.find("/Chromatogram/"));
  const std::string identifiers[] = {
      "sequence",
      "Run 1",
      store + "/Chromatogram/p999999",                       // a chromatogram that is not there
      "tessivane-store://00000000-0000-0000-0000-000000000000/Chromatogram/p1",  // another store's
      uriOfObject(*result),                                    // not a chromatogram
      run + "-RetTime",                                        // a marker table's time column
  };
  for (const std::string& identifier : identifiers) {
    SCOPED_TRACE(identifier);
    // Both ways in are checked: the identifier does not resolve, and the manager's lookup, given
    // the same text, answers null.
    EXPECT_FALSE(resolveQuantityColumn(identifier, context(), result).has_value());
    EXPECT_EQ(manager->ionVolumeInColumn(identifier, rowOf(lvn)), nullptr);
  }
  // A third part is ignored; a second one without a scheme names no reference.
  EXPECT_EQ(manager->ionVolumeInColumn(lightColumn() + "-@@-rest", rowOf(lvn)), lvn->ionVolumeFor(run1, light->objectID()));
  EXPECT_EQ(manager->ionVolumeInColumn(run + "-@@-Light", rowOf(lvn)), lvn->ionVolumeFor(run1));
}

TEST_F(PeptidePaneTest, AChromatogramDeletedWhileShownLeavesItsColumnEmpty) {
  manager->beginRedraw();
  // Makes sure that the column has already been resolved and answers with a volume. Otherwise the
  // null answers after the deletion would prove nothing.
  ASSERT_NE(manager->ionVolumeInColumn(plainColumn(run2), rowOf(hlv)), nullptr);
  // The identifier is built from the chromatogram, so it has to be taken while run2 still exists.
  const std::string column = plainColumn(run2);
  ASSERT_TRUE(context().deleteObject(run2).has_value());
  ASSERT_TRUE(context().save().has_value());
  // Resolved before the deletion, the column answers nothing rather than the deleted run.
  EXPECT_EQ(manager->ionVolumeInColumn(column, rowOf(hlv)), nullptr);
  // The first check used what was resolved before the deletion; this redraw makes the manager
  // resolve the column afresh, and the answer must be the same. The column itself remains, since
  // nothing told the manager to remove it, and its cells show "-".
  manager->beginRedraw();
  EXPECT_EQ(manager->ionVolumeInColumn(column, rowOf(hlv)), nullptr);
  EXPECT_EQ(cell(rowOf(hlv), column).data(Qt::DisplayRole).toString(), "-");
}

TEST_F(PeptidePaneTest, TheFirstClickOnAQuantityHeaderPutsTheLargestFirstAndTheMissingLast) {
  QHeaderView* header = pane->peptideIDTable()->horizontalHeader();
  pane->show();
  const int column = columnOf(plainColumn(run2));
  // Aims at the middle of the section, because a press near its edge would grab the resize handle
  // and not sort. The position is in viewport coordinates and needs the pane to be shown and laid
  // out.
  const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  // 7.0 (not acceptable), -2.0, then the peptide without a quantity in Run 2.
  EXPECT_EQ(rowOf(yic), 0u);
  EXPECT_EQ(rowOf(hlv), 1u);
  EXPECT_EQ(rowOf(lvn), 2u);
  // The second click reverses the whole order, the missing quantity included: it counts as smaller
  // than -2.0, so lvn comes first and 7.0 last.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  EXPECT_EQ(rowOf(lvn), 0u);
  EXPECT_EQ(rowOf(yic), 2u);
}

TEST_F(PeptidePaneTest, RowsStartSortedByScoreAndSequenceCellsFollowTheirFragmentSpectra) {
  EXPECT_EQ(rowOf(lvn), 0u);
  EXPECT_EQ(rowOf(hlv), 1u);
  EXPECT_EQ(rowOf(yic), 2u);
  const std::string sequence(DatabaseSearchPeptide_DisplayManager::sequenceColumn);
  const QColor blue = NamedColors::color(NamedColor::systemBlue);
  // The number of fragment spectra decides the kind of cell: none gives uncoloured text, one a
  // blue button, three a blue pull-down. Only the pull-down has a menu, with one item for each
  // spectrum, and the items share a title because it is the peptide's sequence.
  EXPECT_EQ(kindOf(cell(0, sequence)), CellKind::text);
  EXPECT_FALSE(cell(0, sequence).data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(kindOf(cell(1, sequence)), CellKind::button);
  EXPECT_EQ(colourOf(cell(1, sequence)), blue);
  EXPECT_EQ(cell(1, sequence).data(Qt::DisplayRole).toString(), "HLVDEPQNLIK");
  EXPECT_EQ(kindOf(cell(2, sequence)), CellKind::pullDown);
  EXPECT_EQ(colourOf(cell(2, sequence)), blue);
  const std::vector<CellMenuItem> items = pane->tableModel()->cellMenu(cell(2, sequence));
  ASSERT_EQ(items.size(), 3u);
  for (const CellMenuItem& item : items) {
    EXPECT_EQ(item.title, "YICDNQDTISSK");
    EXPECT_TRUE(item.enabled);
  }
  EXPECT_TRUE(pane->tableModel()->cellMenu(cell(1, sequence)).empty());
}

TEST_F(PeptidePaneTest, AScoreShowsItsFractionAndNoColumnTitleIsCut) {
  lvn->setScore(33.85);
  EXPECT_EQ(cell(rowOf(lvn), std::string(DatabaseSearchPeptide_DisplayManager::scoreColumn)).data(Qt::DisplayRole).toString(),
            QStringLiteral("33.85"));
  const QHeaderView* header = pane->peptideIDTable()->horizontalHeader();
  // The size hint includes the width of the title, so a section at least that wide shows it whole.
  for (int column = 0; column < header->count(); ++column)
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
        << header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
}

TEST_F(PeptidePaneTest, ProteinCellsNameProteinsByAccessionElseDescription) {
  EXPECT_EQ(DatabaseSearchPeptide_DisplayManager::proteinTitle(*lvn->proteinID().front()), "P02769");
  const std::string protein(DatabaseSearchPeptide_DisplayManager::proteinColumn);
  EXPECT_EQ(kindOf(cell(rowOf(lvn), protein)), CellKind::button);
  EXPECT_EQ(cell(rowOf(lvn), protein).data(Qt::DisplayRole).toString(), "P02769");
  EXPECT_EQ(cell(rowOf(yic), protein).data(Qt::DisplayRole).toString(), "Protein Description");
  // Two proteins turn the cell into a pull-down with one item each, whereas a single protein gives
  // a button.
  EXPECT_EQ(kindOf(cell(rowOf(hlv), protein)), CellKind::pullDown);
  std::vector<QString> titles;
  for (const CellMenuItem& item : pane->tableModel()->cellMenu(cell(rowOf(hlv), protein))) titles.push_back(item.title);
  // The titles are sorted so that the test does not depend on the order in which the proteins are
  // related to the peptide.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<QString>{"Keratin", "P02769"}));
}

TEST_F(PeptidePaneTest, QuantityCellsCarryTheFourItemMenu) {
  const std::vector<CellMenuItem> items = pane->tableModel()->cellMenu(cell(rowOf(hlv), plainColumn(run1)));
  ASSERT_EQ(items.size(), 4u);
  const char* titles[] = {"Quantitative Ion Chromatogram", "Alternative Quantitative Ion Chromatogram",
                          "Exclude from Quantity-Calculation", "Include in Quantity-Calculation"};
  for (std::size_t index = 0; index < items.size(); ++index) {
    EXPECT_EQ(items[index].title, titles[index]);
    // Only the second item carries Alt, which marks it as the alternative to the item before it;
    // the others must have no modifier.
    EXPECT_EQ(items[index].alternateModifiers.toInt(), static_cast<int>(index == 1 ? Qt::AltModifier : Qt::NoModifier));
    EXPECT_TRUE(items[index].enabled);
  }
  // A click on a quantity of a run without data finds no trace to show and stores nothing.
  QTest::mouseClick(pane->peptideIDTable()->viewport(), Qt::LeftButton, {},
                    pane->peptideIDTable()->visualRect(cell(rowOf(hlv), plainColumn(run1))).center());
  EXPECT_EQ(hlv->ionVolumeFor(run1)->value(), 3.0);
}

TEST_F(PeptidePaneTest, TheTitleFollowsTheNameOfTheResult) {
  const std::string prefix(DatabaseSearchPeptide_DisplayManager::titlePrefix);
  EXPECT_EQ(manager->titleOfContent(), prefix + result->name() + " (Run 1)");
  auto* title = dynamic_cast<QLabel*>(findByTag(pane, DatabaseSearchPeptide_Display::titleLabelTag));
  ASSERT_NE(title, nullptr);
  // The pane is already made, so its label has to follow the change without being reloaded. The
  // expected text is read from the result's name and not repeated literally.
  result->setDatabaseSearchResultName("Renamed search");
  EXPECT_EQ(title->text().toStdString(), prefix + result->name() + " (Run 1)");

  // A result without a name or chromatogram: the prefix alone, with its trailing blank.
  auto* bare = insert<DatabaseSearchResult>("DatabaseSearchResult");
  auto unshown = makeManager<DatabaseSearchPeptide_DisplayManager>(paneEnvironment, bare);
  EXPECT_EQ(unshown->titleOfContent(), "\u25B8 Database Search: ");
  // A name given before the pane is made shows once it is made.
  bare->setDatabaseSearchResultName("Late");
  // Asking for the title must not have made the pane. That keeps the case real: the name changes
  // while there is no label to update, and view() then has to pick up the current name.
  EXPECT_FALSE(unshown->isViewLoaded());
  unshown->view();
  EXPECT_EQ(dynamic_cast<QLabel*>(findByTag(unshown->view(), DatabaseSearchPeptide_Display::titleLabelTag))->text().toStdString(),
            prefix + bare->name());
}

TEST_F(PeptidePaneTest, TheArchiveNamesTheResultAndRestoresOrRefuses) {
  const Data archive = PaneKindRegistry::shared().encode(*manager);
  auto restored = std::dynamic_pointer_cast<DatabaseSearchPeptide_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(restored, nullptr);
  EXPECT_FALSE(restored->couldNotBeRestored());
  EXPECT_EQ(restored->searchResult(), result);
  EXPECT_EQ(restored->peptideTableController().count(), 3u);

  // Writes an archive by hand with a valid class and version, so that the result's key is the one
  // thing that differs between the cases.
  const auto archiveNaming = [](std::optional<ArchiveValue> uri) {
    KeyedArchiver archiver;
    archiver.encodeString(PaneKindRegistry::classKey, DatabaseSearchPeptide_DisplayManager::className);
    archiver.encodeInteger(PaneKindRegistry::versionKey, 1);
    if (uri) archiver.encodeValue(DatabaseSearchPeptide_DisplayManager::searchResultURIKey, *uri);
    return archiver.encodedData();
  };
  // Without the key: no result, and no failure.
  auto empty = paneEnvironment.decodePane(archiveNaming(std::nullopt));
  EXPECT_FALSE(empty->couldNotBeRestored());
  EXPECT_TRUE(empty->representedObject().isNil());
  // A result that is gone, or a value of the wrong type: not restored.
  const std::string uri = uriOfObject(*result);
  // From here on result must not be used; its URI was copied beforehand. The saved deletion leaves
  // a well-formed URI that names no object.
  ASSERT_TRUE(context().deleteObject(result).has_value());
  ASSERT_TRUE(context().save().has_value());
  for (const ArchiveValue& named : {ArchiveValue(Url{uri}), ArchiveValue(std::int64_t{7})}) {
    auto failed = paneEnvironment.decodePane(archiveNaming(named));
    // The nil object alone does not tell a failure: the archive without the key has one as well.
    // Only couldNotBeRestored separates a pane that had no result from one whose result was not
    // found.
    EXPECT_TRUE(failed->couldNotBeRestored());
    EXPECT_TRUE(failed->representedObject().isNil());
  }
  // Another version of the archive is refused whole.
  KeyedArchiver other;
  other.encodeString(PaneKindRegistry::classKey, DatabaseSearchPeptide_DisplayManager::className);
  // The version differs from the accepted 1 while the class is valid, so the refusal comes from
  // the version.
  other.encodeInteger(PaneKindRegistry::versionKey, 2);
  EXPECT_TRUE(paneEnvironment.decodePane(other.encodedData())->couldNotBeRestored());
}

TEST_F(PeptidePaneTest, TheDragCarriesTheResultsURIUnderItsOwnType) {
  EXPECT_EQ(manager->linkageType(), "DatabaseSearchPeptideLinkage");
  EXPECT_TRUE(manager->pasteboardWriter()->formats().contains(pasteboardType("DatabaseSearchPeptideLinkage")));
  const Data data = manager->pasteboardData();
  Expected<KeyedUnarchiver> unarchiver = KeyedUnarchiver::create(data);
  ASSERT_TRUE(unarchiver.has_value());
  Expected<Url> named = unarchiver->decodeUrl(DatabaseSearchPeptide_DisplayManager::searchResultURIKey);
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->absoluteString, uriOfObject(*result));
  // The drag's data uses the same key for the result as the pane's archive, but it must not
  // contain the entry for view links.
  EXPECT_FALSE(unarchiver->containsValueForKey(DisplayPane_DisplayManager::viewLinksDataKey));
}

TEST_F(PeptidePaneTest, TheSelectionComesBackWithTheWindowStateWithinTheRows) {
  manager->peptideTableController().setSelectionIndexes({0, 2});
  const Value::Dictionary state = pane->encodeRestorableState();
  // Emptied between saving and restoring, so that rows 0 and 2 can come back only from the saved
  // state.
  manager->peptideTableController().setSelectionIndexes({});
  pane->restoreState(state);
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{0, 2}));

  struct Case {
    Value rows;
    std::set<std::size_t> selected;
  };
  // The table has three rows, so valid indexes run from 0 to 2. Of 1, 7 and 12 only 1 is left; in
  // the second case -1 drops out and 2 stays. A value that is no array leaves the selection alone,
  // as the empty one does.
  const Case cases[] = {
      {Value(Value::Array{Value(std::int64_t{1}), Value(std::int64_t{7}), Value(std::int64_t{12})}), {1}},
      {Value(Value::Array{Value("2"), Value(std::int64_t{-1}), Value(std::int64_t{2})}), {2}},
      {Value(Value::Array{}), {1, 2}},  // an empty set leaves the selection as it is
      {Value("rows"), {1, 2}},
  };
  for (const Case& test : cases) {
    // Each case starts from rows 1 and 2, which tells a selection left as it was from one that was
    // cleared or carried over from the case before.
    manager->peptideTableController().setSelectionIndexes({1, 2});
    pane->restoreState({{std::string(DatabaseSearchPeptide_Display::peptideTableSelectedRowKey), test.rows}});
    EXPECT_EQ(manager->peptideTableController().selectionIndexes(), test.selected);
  }
}

TEST_F(PeptidePaneTest, ToolTipsPointToTheAssistantOverSequenceAndTheResultsChromatograms) {
  pane->resetToolTipRects();
  std::vector<std::string> regions;
  for (const auto& tip : pane->toolTipRects()) regions.push_back(tip.region);
  // The primary chromatogram, also one of the group, has one rectangle; the reference column none.
  EXPECT_EQ(regions, (std::vector<std::string>{"Sequence", "Quantity", "Quantity", "URL"}));
  const QRect sequence = pane->toolTipRects()[0].rect;
  EXPECT_EQ(pane->toolTipAt(sequence.center()).toStdString(), "See \"Assistant: Sequence\" for actions");
  EXPECT_EQ(pane->toolTipAt(pane->toolTipRects()[1].rect.center()).toStdString(), "See \"Assistant: Quantity\" for actions");
  EXPECT_TRUE(pane->toolTipAt(pane->toolTipRects()[3].rect.center()).startsWith("Click: Opens the URL"));
  // Takes a point two pixels inside the reference column and five below the top of the viewport,
  // then maps it to the pane, because toolTipAt expects the pane's coordinates.
  const int lightX = pane->peptideIDTable()->columnViewportPosition(columnOf(lightColumn())) + 2;
  EXPECT_TRUE(pane->toolTipAt(pane->peptideIDTable()->viewport()->mapTo(pane, QPoint(lightX, 5))).isEmpty());

  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
  EXPECT_TRUE(pane->toolTipAt(sequence.center()).isEmpty());
  EXPECT_TRUE(pane->toolTipAt(pane->toolTipRects()[3].rect.center()).isEmpty());
  // The defaults are shared by the whole program, so the entry is removed again; left behind, it
  // would switch off the tips for tests that run later.
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("displayInfoMessages").has_value());
}

TEST_F(PeptidePaneTest, AResultLinkedToNoChromatogramHasNoQuantityColumnsAndNoTableToolTips) {
  auto* unlinked = insert<DatabaseSearchResult>("DatabaseSearchResult");
  auto shown = showResult(unlinked);
  ASSERT_NE(shown, nullptr);
  DatabaseSearchPeptide_Display* other = shown->peptideDisplay();
  EXPECT_TRUE(other->indexSetOfColumnsWithQuantityValues().empty());
  // With no chromatogram linked, the table's own regions are gone, Sequence included, and only the
  // URL keeps its tip.
  ASSERT_EQ(other->toolTipRects().size(), 1u);
  EXPECT_EQ(other->toolTipRects().front().region, "URL");
}

TEST_F(PeptidePaneTest, TheAssistantTheMenuAndAClickInTheTable) {
  const std::vector<AssistantEntry> entries = pane->assistantInfo();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1].region, "View Linker");
  EXPECT_NE(entries[1].infoText.find(".\r\tDragging onto a chromatogram group  quantifies"), std::string::npos);
  EXPECT_EQ(entries[3].region, "Sequence");
  EXPECT_EQ(entries[5].action, ModifierMap::keyNameOfOption().toStdString() + " Click");

  QMenu* menu = pane->contextMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<QAction*> items;
  std::vector<std::string> titles;
  // Separators are left out, and both lists grow together, so that an index names the same entry
  // in each.
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) items.push_back(action), titles.push_back(action->text().toStdString());
  ASSERT_GE(titles.size(), 15u);
  EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 11),
            (std::vector<std::string>{"Fragment Spectrum", "Peptide Chromatogram", "m/z Chromatogram",
                                      "De Novo Retention Times", "Unlink Fragment Spectra\u2026",
                                      "Replace Amino Acids\u2026", "Reset Retention Times", "Isotope Distribution",
                                      "New Protein Group from Sequences",
                                      "New Molecular Marker Group from Sequences\u2026", "Export as ruvXML..."}));
  // Sends the signal by hand, so that whatever updates the items before the menu opens runs
  // without a menu on the screen. The check then covers the first ten entries; the export entry
  // after them is left out.
  emit menu->aboutToShow();
  for (std::size_t index = 0; index < 10; ++index) EXPECT_TRUE(items[index]->isEnabled()) << titles[index];

  EXPECT_EQ(pane->creationInfo().dataObject, manager->representedObject());
  EXPECT_EQ(*pane->creationInfo().context.at("typeOfView").stringValue(), "DatabaseSearchPeptideView");
  EXPECT_EQ(pane->paneControls().offsetSize(), (Size{0.0, 22.0}));

  // Another pane is made active first, so that the click has a change to bring about.
  grid->setActiveView(&paneOf(first));
  QTest::mouseClick(pane->peptideIDTable()->viewport(), Qt::LeftButton, {},
                    pane->peptideIDTable()->visualRect(cell(0, std::string(DatabaseSearchPeptide_DisplayManager::scoreColumn))).center());
  EXPECT_EQ(grid->activeView(), pane);
  EXPECT_TRUE(pane->peptideIDTable()->alternatingRowColors());
}

TEST_F(PeptidePaneTest, ChromatogramsAboutToBeDeletedTakeTheirColumnsAndQuantities) {
  const std::size_t before = headers().size();
  // Neither a collection nor a peptide is a chromatogram, so this announcement must leave the
  // columns as they are.
  manager->dataLibraryObjectsWillBeDeleted({collection, lvn});
  EXPECT_EQ(headers().size(), before);
  // This only announces the deletion; run1 itself is not deleted here and can still be used in the
  // checks below. The manager must respond by removing two columns, Run 1 and Run 1 (Light), along
  // with the stored quantities of that run.
  manager->dataLibraryObjectsWillBeDeleted({run1});
  ASSERT_TRUE(context().save().has_value());
  const std::vector<std::string> titles = headers();
  EXPECT_EQ(titles.size(), before - 2);
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Run 1 (Light)"), 0);
  EXPECT_EQ(result->ionVolumeGroupForChromatogram(run1), nullptr);
  EXPECT_NE(result->ionVolumeGroupForChromatogram(run2), nullptr);
}

}  // namespace
}  // namespace tessivane::testing
