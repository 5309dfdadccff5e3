// The peptide pane of a protein group: its columns and their colours, sequence editing, the 18O
// entry, the normalisation ion group, cut and copy of rows, pasted text and the switch to the
// protein group pane.
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include "stored/NormIonGroup.h"
#include "stored/identifications/FormattedPeptideSequence.h"
#include "stored/ions/ChromatographicNormIon.h"
#include "stored/ions/IonGroupDisplayManager.h"
#include "stored/pasteboard/StoredObjectPayloads.h"
#include "support/gui/MenuProbes.h"
#include "support/gui/ScopedPaneKinds.h"
#include "tessivane/displays/groups/GroupPaneWorld.h"
#include "platform/settings/UserDefaults.h"
#include "tessivane/displays/groups/ProteinGroup_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DataEntryController.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

// Drives the peptide pane of a protein group through its manager, table, context menu, clipboard
// and drags, then checks both what the pane shows and what the stored objects hold. SetUp shows
// the kinases group, whose three peptides are elvis, acdef and kinase, and puts a model tester on
// the table. The tests find rows by peptide through rowOf, because the table orders its rows by
// mass and an index would not stay with a peptide. Edits, menu entries and pastes go in through
// the manager or the pane, while results are mostly read from the managed objects. TearDown
// removes leftover sheets, then the tester, then the manager, before the base world goes.
class ProteinGroupPeptidePaneTest : public GroupPaneWorld {
protected:
  void SetUp() override {
    GroupPaneWorld::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be asked
    // for here. Otherwise showKinases() would run on a half-built world.
    if (HasFatalFailure()) return;
    manager = showKinases();
    ASSERT_NE(manager, nullptr);
    pane = manager->peptideDisplay();
    ASSERT_NE(pane, nullptr);
    // In Fatal mode the tester ends the run with a fatal message as soon as the model breaks a
    // rule of QAbstractItemModel. Row insertions, removals and redraws in the tests are thus
    // checked without expectations of their own.
    tester = std::make_unique<QAbstractItemModelTester>(pane->tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  }
  void TearDown() override {
    // topLevelWidgets() returns its list by value, so deleting widgets does not disturb the loop.
    // Sheets left by a failed test must go, or the next test could find them as the current sheet.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (dynamic_cast<Alert*>(widget) != nullptr || dynamic_cast<DataEntryController*>(widget) != nullptr) delete widget;
    // The tester watches the pane's model, so it is released before the manager and the world
    // behind that model are taken down.
    tester.reset();
    manager.reset();
    GroupPaneWorld::TearDown();
  }
  QColor colourOf(const ManagedObject* peptide, const std::string& column) const {
    // The row is looked up anew at each call, so the answer stays right after rows have moved. A
    // cell without a foreground gives a default QColor, which is invalid and equals none of the
    // expected colours.
    return cell(*pane, rowOf(*manager, peptide), column).data(Qt::ForegroundRole).value<QColor>();
  }
  QString textOf(const ManagedObject* peptide, const std::string& column) const {
    return cell(*pane, rowOf(*manager, peptide), column).data(Qt::DisplayRole).toString();
  }
  std::vector<QString> alertMessages() const {
    std::vector<QString> messages;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* alert = dynamic_cast<Alert*>(widget)) messages.push_back(alert->messageText());
    return messages;
  }

  std::shared_ptr<ProteinGroupPeptide_DisplayManager> manager;
  // A plain pointer obtained from the manager; the fixture does not delete it. It must not be used
  // once the pane has been closed or replaced.
  ProteinGroupPeptide_Display* pane = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(ProteinGroupPeptidePaneTest, ColumnsAndColoursDifferFromTheSearchGroupsWhereTheTableSays) {
  // A reference protein group of the run gives no column in this table.
  run1->setReferenceProteinGroup(kinases);
  // Run 1 is now both the run of a column and the holder of a reference group. The header list
  // below is compared whole, so a repeated column or one for the reference group would show up as
  // an extra entry.
  manager->addIonTableColumnForChromatogram(run1);
  EXPECT_EQ(headers(*pane), (std::vector<std::string>{"Sequence", "Run 1", "Run 1 (Light)", "Mass", "Charge",
                                                      "Retention Time", "Protein"}));
  EXPECT_EQ(pane->peptideTable()->autosaveName(), ProteinGroupPeptide_DisplayManager::defaultAutosaveName);
  // QColor keeps 16 bits per channel: 0.6706 becomes 43948, whereas an 8-bit 171 would become
  // 43947. The expected green is therefore built from fractions, since a colour from 8-bit values
  // would not compare equal.
  const QColor green = QColor::fromRgbF(0.0F, 0.6706F, 0.21569F);
  const QColor text = NamedColors::color(NamedColor::textColor);
  // Normalised: green in every quantity column.
  EXPECT_EQ(colourOf(elvis, plainColumn(run1)), green);
  EXPECT_EQ(colourOf(elvis, lightColumn()), green);
  // Not acceptable: red; no quantity: the formatted 0 in the text colour.
  EXPECT_EQ(colourOf(acdef, plainColumn(run1)), NamedColors::color(NamedColor::systemRed));
  EXPECT_EQ(textOf(kinase, plainColumn(run1)), "0.0");
  EXPECT_EQ(colourOf(kinase, plainColumn(run1)), text);
  // A stored 0 is in the text colour whatever its quality.
  ASSERT_TRUE(acdef->setIonVolumeValue(0.0, 1, *run1).has_value());
  // The 0 was stored directly in the peptide, past the manager, so a redraw is asked for before
  // the colour is read again.
  manager->beginRedraw();
  EXPECT_EQ(colourOf(acdef, plainColumn(run1)), text);
  EXPECT_EQ(manager->numberOfRowsInTableView(), 3u);
}

TEST_F(ProteinGroupPeptidePaneTest, RemovingAChromatogramDeletesItsQuantitiesAlsoWithoutAColumn) {
  // Storing a quantity for run 2 gives the group an ion volume group for that run, though the
  // table has no column for it. The next assertion makes sure there is something to delete.
  ASSERT_TRUE(elvis->setIonVolumeValue(10.0, 1, *run2).has_value());
  ASSERT_NE(kinases->ionVolumeGroupForChromatogram(run2), nullptr);
  manager->removeIonTableColumnForChromatogram(run2);
  EXPECT_EQ(kinases->ionVolumeGroupForChromatogram(run2), nullptr);
  // The two columns left are the plain and the light one of run 1; removing run 2 must not touch
  // them.
  EXPECT_EQ(pane->indexSetOfColumnsWithQuantityValues().size(), 2u);
  // A null chromatogram has to be accepted. The columns of run 1 must still be there for the
  // deletion below to mean anything.
  manager->removeIonTableColumnForChromatogram(nullptr);
  // Run 1 is the group's chromatogram: its deletion takes both its columns.
  manager->dataLibraryObjectsWillBeDeleted({run1});
  EXPECT_TRUE(pane->indexSetOfColumnsWithQuantityValues().empty());
}

TEST_F(ProteinGroupPeptidePaneTest, TitleArchiveAndDrag) {
  kinases->setNumberOfProteins(4);
  kinases->setNumberOfPeptides(9);
  EXPECT_EQ(manager->titleOfContent(), "Protein Group: Kinases (4 proteins, 9 peptides)  (Run 1)");
  kinases->setChromatogram(nullptr);
  // Without a run the part in brackets drops out but one blank stays at the end, so the comparison
  // includes it.
  EXPECT_EQ(manager->titleOfContent(), "Protein Group: Kinases (4 proteins, 9 peptides) ");
  EXPECT_FALSE(manager->hasMSMSChromatogramMenu());
  // The pane goes through the registry's encoding and back. The cast shows that the right kind of
  // manager was made, and the comparison below that it points to the same group object and not to
  // a copy.
  auto restored = std::dynamic_pointer_cast<ProteinGroupPeptide_DisplayManager>(
      paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*manager)));
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->proteinGroup(), kinases);
  EXPECT_EQ(manager->linkageType(), "ProteinGroupLinkage");
  // Asked for a linkage type that is not its own, the manager answers with an empty list, so
  // another kind of pane cannot take it for a peptide join.
  EXPECT_TRUE(manager->pasteboardPropertyListForType("DatabaseSearchJoinPeptideLinkage").empty());
  EXPECT_FALSE(manager->pasteboardPropertyListForType("ProteinGroupLinkage").empty());
}

TEST_F(ProteinGroupPeptidePaneTest, EditsStoreTextOnlyAndMoveTheSelectionOn) {
  using Edited = ProteinGroupPeptide_DisplayManager::EditedValue;
  const std::size_t row = rowOf(*manager, kinase);
  // The edited value is a variant. Plain text and attributed text are both stored as a plain
  // sequence; a number, an empty value and text for the protein column are ignored, so KINASER
  // from the second call is still there after the last one.
  manager->setObjectValue(Edited(std::string("KINASEK")), "sequence", row);
  EXPECT_EQ(kinase->sequence(), "KINASEK");
  manager->setObjectValue(Edited(AttributedText(std::string("KINASER"))), "sequence", row);
  EXPECT_EQ(kinase->sequence(), "KINASER");
  manager->setObjectValue(Edited(42.0), "sequence", row);
  manager->setObjectValue(Edited(std::monostate{}), "sequence", row);
  manager->setObjectValue(Edited(std::string("PROTEIN")), "protein", row);
  EXPECT_EQ(kinase->sequence(), "KINASER");

  // Typing: a code the library does not know is red.
  manager->peptideTableController().setSelectionIndexes({row});
  // Formatting changes attributes and never characters here: the string that comes back must equal
  // the typed one, or the editor would alter the sequence while someone types.
  const AttributedText formatted = manager->formattSequence("PEP(Xyz)K");
  EXPECT_EQ(formatted.string(), "PEP(Xyz)K");
  bool redCode = false;
  // The code is looked for inside the runs and not as a run of its own, so the check does not
  // depend on whether the brackets are coloured with it.
  for (const AttributedText::Run& run : formatted.runs())
    if (run.text.find("Xyz") != std::string::npos) redCode = run.attributes.color == markedPeptideCodeColor;
  EXPECT_TRUE(redCode);
  // Ending an edit stores it in the selected peptide and moves on; the last row wraps to the first.
  const std::size_t last = manager->numberOfRowsInTableView() - 1;
  manager->peptideTableController().setSelectionIndexes({last});
  // The peptide is fetched before the edit ends, because textDidEndEditing moves the selection on.
  // With three rows the selection goes from 2 to 0, and the second edit takes it from 0 to 1.
  Peptide* lastPeptide = manager->peptideAtRow(last);
  manager->textDidEndEditing("GGGK");
  EXPECT_EQ(lastPeptide->sequence(), "GGGK");
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{0}));
  manager->textDidEndEditing("AAAK");
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{1}));
  // Without a selection nothing is stored and the first row is selected.
  const std::optional<std::string> before = manager->peptideAtRow(0)->sequence();
  manager->peptideTableController().setSelectionIndexes({});
  EXPECT_EQ(manager->formattSequence("AB").string(), "AB");
  manager->textDidEndEditing("WWWK");
  EXPECT_EQ(manager->peptideAtRow(0)->sequence(), before);
  EXPECT_EQ(manager->peptideTableController().selectionIndexes(), (std::set<std::size_t>{0}));
}

TEST_F(ProteinGroupPeptidePaneTest, TheEighteenOEntryOfTheMenuStoresATypedPercentageAsADegreeAndKeepsItWithoutOne) {
  kinases->setO18LabellingDegree(0.2);
  // Everything is saved first, so that pending changes in the loop come from the loop itself.
  ASSERT_TRUE(context().save().has_value());
  // What the entry is answered with: OK after typing text (nothing typed: none), or Cancel.
  struct Case {
    const char* what;
    // None means the field is left as shown, which differs from typing the same number: the first
    // case saves nothing, the third saves although the value stays the same.
    std::optional<QString> typed;
    bool ok;
    // The stored degree expected after the case. The cases build on one another, 0.2 first and
    // 0.125 from the second on, so their order matters.
    double degree;
    // Whether the context was saved, judged by the change made at the start of the round being
    // gone from the pending ones.
    bool saved;
    std::optional<std::string> alert{};
  };
  const Case cases[] = {
      {"OK without an entry keeps the degree and saves nothing", std::nullopt, true, 0.2, false},
      {"a typed percentage becomes the degree and is saved", "12.5", true, 0.125, true},
      {"the percentage shown changes nothing but is saved", "12.5", true, 0.125, true},
      {"a percentage beyond 100 is refused", "150", true, 0.125, false,
       "The degree of 18O labelling is a percentage from 0 to 100."},
      {"Cancel changes nothing", "50", false, 0.125, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // An unrelated change is made in each round so that a save can be seen: hasChanges() turns
    // false only if the entry saved. The first letter of the case text makes the sequence differ
    // from that of the round before, as in UNSAVEDO and then UNSAVEDa.
    kinase->setSequence(std::string("UNSAVED") + test.what[0]);
    ASSERT_TRUE(chooseMenuItem(*pane->contextMenu(), ProteinGroupPeptide_Display::o18LabellingRequestSelector));
    auto* entry = dynamic_cast<DataEntryController*>(SheetQueue::forWindow(nullptr).currentSheet());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->objectName(), "o18LabellingDataEntry");
    // The field shows a percentage and the group stores a fraction: 0.2 is shown as 20, and 0.125
    // as 12.5.
    EXPECT_EQ(entry->numberField()->text().toDouble(), *kinases->o18LabellingDegree() * 100.0) << "the degree shown first";
    EXPECT_EQ(entry->numberField()->toolTip().toStdString(),
              "Enter the percentage of C-terminal 18O isotope labelling of the peptides.");
    if (test.typed) {
      // The shown number is selected so that the typed text replaces it. Otherwise 12.5 would be
      // added to the 20 already there.
      entry->numberField()->selectAll();
      QTest::keyClicks(entry->numberField(), *test.typed);
    }
    if (test.ok) entry->ok();
    else entry->cancel();
    EXPECT_DOUBLE_EQ(kinases->o18LabellingDegree().value_or(0), test.degree);
    EXPECT_EQ(context().hasChanges(), !test.saved);
    // A refused percentage brings up an alert as the current sheet once the entry has ended. In
    // the other cases there is no alert, and the comparison is between two empty optionals.
    auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(nullptr).currentSheet());
    EXPECT_EQ(alert != nullptr ? std::optional<std::string>(alert->messageText().toStdString()) : std::nullopt, test.alert);
    // The alert is answered so that it leaves the queue; the next round expects its data entry to
    // be the current sheet.
    if (alert != nullptr) alert->done(Alert::firstButtonReturn);
  }
}

TEST_F(ProteinGroupPeptidePaneTest, TheNormalizationIonGroupCarriesThePeptidesQuantitiesThroughASave) {
  run1->setIntegratedIonCount(5.0e9);
  NormIonGroup* ions = manager->actions().createNormalizationIonGroup();
  ASSERT_NE(ions, nullptr);
  EXPECT_EQ(ions->ionGroupName(), "Kinases");
  EXPECT_EQ(ions->chromatogram(), run1);
  EXPECT_EQ(ions->normTotalIonCount(), 5.0e9);
  ASSERT_EQ(ions->ionSet().size(), 2u);  // KINASER has charge 0
  // For charge 2 the m/z is (M + 2p) / 2, which is half the neutral mass M plus one proton mass p.
  // It is worked out now because elvis is not to be used after the reset.
  const double elvisMz = elvis->monoisotopicMass() / 2.0 + 1.007276466812;
  // Resetting the context ends the use of the objects held so far, so the id is the way back to
  // the group. It is taken while the group can still be asked.
  const ManagedObjectID id = ions->objectID();
  ASSERT_TRUE(context().save().has_value());
  context().reset();

  auto* stored = dynamic_cast<NormIonGroup*>(context().existingObjectWithID(id).value_or(nullptr));
  ASSERT_NE(stored, nullptr);
  // The run is taken from the reloaded group and not from run1, which belongs to the time before
  // the reset.
  Chromatogram* run = stored->chromatogram();
  ASSERT_NE(run, nullptr);
  bool foundElvis = false;
  for (const auto& ion : stored->ionSet()) {
    const auto* norm = dynamic_cast<const ChromatographicNormIon*>(ion.get());
    ASSERT_NE(norm, nullptr);
    EXPECT_DOUBLE_EQ(norm->retentionTime(), 12.5);
    const std::shared_ptr<IonVolume> volume = norm->ionVolumeFor(run);
    ASSERT_NE(volume, nullptr);
    // The ions come in no order the test relies on, so the one for elvis is recognised by its m/z,
    // with a small tolerance for rounding.
    if (std::abs(norm->mz() - elvisMz) < 1e-9) {
      foundElvis = true;
      EXPECT_DOUBLE_EQ(norm->normQuantity(), 640.0);
      EXPECT_EQ(volume->value(), 640.0);
    }
  }
  // Without this flag the loop would pass even if no ion matched and the quantity 640 had never
  // been checked.
  EXPECT_TRUE(foundElvis);
}

// The normalisation pane as the peptide pane sees it: the runs it was asked to compute.
class RecordingNormPane final : public DisplayPane_DisplayManager, public IonGroupDisplayManager {
public:
  // Records the call and computes nothing, so the test sees which runs were asked for, how often
  // and in what order.
  void updateNormValuesForChromatogram(Chromatogram* chromatogram) override { computed.push_back(chromatogram); }
  std::vector<Chromatogram*> computed;
};

TEST_F(ProteinGroupPeptidePaneTest, TheNewNormalizationPaneComputesTheNormValuesOfTheGroupsRun) {
  ScopedPaneKinds kinds;
  std::shared_ptr<RecordingNormPane> shown;
  // Registers the recording pane under the tag of the normalisation pane, so the menu entry opens
  // it. The factory captures shown by reference, which is how the test gets hold of a manager it
  // does not create itself.
  kinds.registry().add(PaneKind{
      .tag = "NormGroup_DisplayManager",
      .version = 1,
      .makeEmpty = [](const PaneEnvironment& environment) { return makeManager<RecordingNormPane>(environment); },
      .factory = [&shown](const PaneEnvironment& environment, const RepresentedObject& object,
                          const Value::Dictionary&) -> PaneKind::Manager {
        // Null refuses the object, so shown stays empty unless the menu entry really passes on a
        // normalisation ion group.
        if (object.storedObject.as<NormIonGroup>() == nullptr) return nullptr;
        shown = makeManager<RecordingNormPane>(environment);
        shown->setRepresentedObject(object);
        return shown;
      }});
  ASSERT_TRUE(chooseMenuItem(*pane->contextMenu(), ProteinGroupPeptide_Display::createNormIonGroupSelector));
  ASSERT_NE(shown, nullptr);
  // Comparing the whole list demands exactly one computation, and that for run 1, the chromatogram
  // of the group.
  EXPECT_EQ(shown->computed, std::vector<Chromatogram*>{run1});
  NormIonGroup* made = dynamic_cast<NormIonGroup*>(shown->representedObject().storedObject.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ionGroupName(), "Kinases");
  // A group without peptides makes none: the item is off.
  for (Peptide* peptide : kinases->peptides()) ASSERT_TRUE(context().deleteObject(peptide).has_value());
  // The deletions are processed before the menu is asked for again, so that its state is judged on
  // a group that has lost its peptides.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  EXPECT_FALSE(chooseMenuItem(*pane->contextMenu(), ProteinGroupPeptide_Display::createNormIonGroupSelector));
}

// Three cases with three answers: without a chromatogram the ions are made with quantity 0.0, with
// a run in which no peptide is quantified they get 1.0, and without peptides there is no ion group
// but null.
TEST_F(ProteinGroupPeptidePaneTest, NormalizationIonsWithoutChromatogramOrPeptides) {
  kinases->setChromatogram(nullptr);
  NormIonGroup* ions = manager->actions().createNormalizationIonGroup();
  ASSERT_NE(ions, nullptr);
  EXPECT_FALSE(ions->normTotalIonCount().has_value());
  EXPECT_TRUE(ions->ionVolumeGroups().empty());
  for (const auto& ion : ions->ionSet()) EXPECT_EQ(dynamic_cast<const ChromatographicNormIon*>(ion.get())->normQuantity(), 0.0);
  // No peptide with a quantity there: 1.0.
  kinases->setChromatogram(run2);
  NormIonGroup* unquantified = manager->actions().createNormalizationIonGroup();
  for (const auto& ion : unquantified->ionSet()) EXPECT_EQ(dynamic_cast<const ChromatographicNormIon*>(ion.get())->normQuantity(), 1.0);
  auto* empty = insert<ProteinGroup>("ProteinGroup");
  // The same manager is turned to a group with no peptides, so the null below comes from the group
  // and not from a different pane.
  manager->setProteinGroup(empty);
  EXPECT_EQ(manager->actions().createNormalizationIonGroup(), nullptr);
}

TEST_F(ProteinGroupPeptidePaneTest, RowsAreCopiedThroughThePeptideCodecsAndRemovedFromTheGroup) {
  // A marker on the clipboard: copying no rows must leave the earlier content alone instead of
  // replacing it with nothing.
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  manager->copyObjectsAtArrangedObjectIndexes({});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

  manager->copyObjectsAtArrangedObjectIndexes({rowOf(*manager, elvis), rowOf(*manager, acdef)});
  PasteboardItems pasted(QGuiApplication::clipboard()->mimeData());
  ASSERT_EQ(pasted.count(), 2u);
  std::vector<std::string> sequences;
  for (const QByteArray& text : pasted.allOfType(pasteboardType(StoredObjectPayloads::plainTextType))) {
    // The payload is read back through the codec into a new peptide, which shows that the text can
    // be pasted as well as written.
    auto* copy = dynamic_cast<Peptide*>(StoredObjectPayloads::read(
        "Peptide", StoredObjectPayloads::plainTextType, Data(text.begin(), text.end()), context()));
    ASSERT_NE(copy, nullptr);
    sequences.push_back(copy->sequence().value_or(""));
  }
  // Sorted before the comparison, so the test does not tie the copied items to an order.
  std::sort(sequences.begin(), sequences.end());
  EXPECT_EQ(sequences, (std::vector<std::string>{"ACDEFGHIK", "ELVISK"}));

  manager->removeObjectsAtArrangedObjectIndexes({rowOf(*manager, kinase)});
  EXPECT_EQ(kinases->peptides().size(), 2u);
  EXPECT_EQ(manager->numberOfRowsInTableView(), 2u);
  // Removing rows leaves the counts of the group out of date; the group has to be marked for
  // recounting.
  EXPECT_TRUE(kinases->requiresMembersCount());
  manager->removeObjectsAtArrangedObjectIndexes({});
  EXPECT_EQ(kinases->peptides().size(), 2u);
}

// Text on the clipboard as one item, as another program puts it there.
void putText(const QString& text) {
  // The clipboard takes ownership of the mime data in setMimeData, so it is made with new and not
  // deleted here.
  auto* data = new QMimeData();
  data->setData(pasteboardType(StoredObjectPayloads::plainTextType), text.toUtf8());
  QGuiApplication::clipboard()->setMimeData(data);
}

TEST_F(ProteinGroupPeptidePaneTest, PastedLinesBecomePeptidesAndTheClipboardKeepsOneItemPerLine) {
  // An empty group: the first protein is made and named after the group.
  auto* empty = insert<ProteinGroup>("ProteinGroup");
  empty->setName("Fresh");
  std::shared_ptr<ProteinGroupPeptide_DisplayManager> fresh =
      show<ProteinGroupPeptide_DisplayManager>(empty, ProteinGroupPeptide_DisplayManager::peptideViewNib);
  ASSERT_NE(fresh, nullptr);
  // The tab-separated fields are sequence, charge, elution time and measured elution time, as the
  // expectations below read them back.
  putText(QStringLiteral("PEPTIDER\t2\t12.5\t12.7"));
  fresh->peptideDisplay()->paste(QGuiApplication::clipboard()->mimeData());
  ASSERT_EQ(empty->proteins().size(), 1u);
  Protein* first = empty->proteins().front();
  EXPECT_EQ(first->name().value_or(""), "Fresh - protein");
  ASSERT_EQ(first->peptides().size(), 1u);
  Peptide* pasted = first->peptides().front();
  EXPECT_EQ(pasted->sequence().value_or(""), "PEPTIDER");
  EXPECT_EQ(pasted->chargeState(), std::optional<std::int32_t>(2));
  EXPECT_EQ(pasted->elutionTime(), std::optional<double>(12.5));
  EXPECT_EQ(pasted->elutionTimeMeasured(), std::optional<double>(12.7));
  EXPECT_EQ(fresh->numberOfRowsInTableView(), 1u);

  // Three lines with three kinds of line end go to the selected peptide's protein.
  manager->peptideTableController().setSelectionIndexes({rowOf(*manager, elvis)});
  // The lines end in a carriage return, a line feed and both together. The closing pair must count
  // as one end and leave no empty fourth line: 3 peptides plus 3 lines make the 6 expected.
  putText(QStringLiteral("AAAK\t1\t1\t0\rCCCK\t2\t2\t0\nDDDK\t3\t3\t0\r\n"));
  pane->paste(QGuiApplication::clipboard()->mimeData());
  EXPECT_EQ(elvis->protein()->peptides().size(), 6u);
  EXPECT_EQ(manager->numberOfRowsInTableView(), 6u);
  EXPECT_EQ(kinases->numberOfPeptides(), 6);
  // The paste rewrites the clipboard: one item with three lines has become three items. The second
  // paste below relies on this.
  EXPECT_EQ(PasteboardItems(QGuiApplication::clipboard()->mimeData()).count(), 3u);
  for (std::size_t row = 1; row < manager->numberOfRowsInTableView(); ++row)
    EXPECT_LE(manager->peptideAtRow(row - 1)->monoisotopicMass(), manager->peptideAtRow(row)->monoisotopicMass())
        << "the new rows take their place by mass";
  // Several items are not read again: the group only recounts.
  pane->paste(QGuiApplication::clipboard()->mimeData());
  EXPECT_EQ(elvis->protein()->peptides().size(), 6u);
  // Bytes that are no UTF-8 give nothing either.
  auto* broken = new QMimeData();
  // The bytes 0xff and 0xfe do not occur in valid UTF-8. The hex escape ends at K, which is no hex
  // digit, so the text after it stays as written.
  broken->setData(pasteboardType(StoredObjectPayloads::plainTextType), QByteArray("AB\xff\xfeK\t2"));
  QGuiApplication::clipboard()->setMimeData(broken);
  pane->paste(QGuiApplication::clipboard()->mimeData());
  EXPECT_EQ(elvis->protein()->peptides().size(), 6u);
}

TEST_F(ProteinGroupPeptidePaneTest, PastedValuesFillTheSelectedColumnsRowByRowKeepingTheirSign) {
  const int charge = pane->tableModel()->columnIndex(ProteinGroupPeptide_DisplayManager::chargeStateColumn);
  const int time = pane->tableModel()->columnIndex(ProteinGroupPeptide_DisplayManager::retentionTimeColumn);
  const int mass = pane->tableModel()->columnIndex(ProteinGroupPeptide_DisplayManager::monoisotopicMassColumn);
  ASSERT_GE(charge, 0);
  ASSERT_GE(time, 0);
  // The peptides are held by pointer before the paste, so the checks follow the objects even if
  // the table is redrawn.
  Peptide* row0 = manager->peptideAtRow(0);
  Peptide* row1 = manager->peptideAtRow(1);
  Peptide* row2 = manager->peptideAtRow(2);
  const double massBefore = row0->monoisotopicMass();
  // Selected columns change what a paste means: the text then fills cells from the first row down
  // instead of adding peptides, which is why the group still has 3 peptides afterwards.
  pane->setSelectedColumns({charge, time});
  // Quotes and blanks go, the sign stays, letters give 0; a short line leaves the retention time,
  // and the fourth line has no row.
  putText(QStringLiteral("\" 4 \"\t-3.5\nabc\t7.25\n5\n9\t9"));
  pane->paste(QGuiApplication::clipboard()->mimeData());
  EXPECT_EQ(row0->chargeState(), std::optional<std::int32_t>(4));
  EXPECT_DOUBLE_EQ(row0->retentionTime(), -3.5);
  EXPECT_EQ(row1->chargeState(), std::optional<std::int32_t>(0));
  EXPECT_DOUBLE_EQ(row1->retentionTime(), 7.25);
  EXPECT_EQ(row2->chargeState(), std::optional<std::int32_t>(5));
  EXPECT_DOUBLE_EQ(row2->retentionTime(), 12.5);
  EXPECT_EQ(kinases->peptides().size(), 3u);
  // A computed column takes nothing.
  pane->setSelectedColumns({mass});
  putText(QStringLiteral("1"));
  pane->paste(QGuiApplication::clipboard()->mimeData());
  EXPECT_DOUBLE_EQ(row0->monoisotopicMass(), massBefore);
}

TEST_F(ProteinGroupPeptidePaneTest, RowsAreAddedAfterTheSelectionAndDeletedFromAButton) {
  manager->peptideTableController().setSelectionIndexes({0});
  Protein* protein = manager->peptideAtRow(0)->protein();
  // The button is passed as the sender, as a click would do. The new row goes in at index 1, right
  // after the selected row 0, and joins the protein of that row.
  pane->performAction(ProteinGroupPeptide_Display::addPeptideSelector, pane->addButton());
  ASSERT_EQ(manager->numberOfRowsInTableView(), 4u);
  Peptide* added = manager->peptideAtRow(1);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->protein(), protein);
  EXPECT_FALSE(added->sequence().has_value());
  manager->peptideTableController().setSelectionIndexes({1});
  // The delete button uses the cut action on the selected row, here the one just added.
  pane->performAction(DisplayPane::cutSelector, pane->deleteButton());
  EXPECT_EQ(manager->numberOfRowsInTableView(), 3u);
  // The pointer is still read after the removal, which shows that the peptide itself is deleted
  // and not merely taken out of the table.
  EXPECT_TRUE(added->isDeleted());
}

TEST_F(ProteinGroupPeptidePaneTest, AssistantEntriesAndTheButtonsToolTipsFollowTheInfoMessagesSetting) {
  const std::vector<AssistantEntry> entries = pane->generateAssistantInfoText();
  ASSERT_GE(entries.size(), 7u);
  // Counted from the end, so entries added in front do not matter. The assertion above keeps the
  // unsigned subtraction from wrapping around.
  const AssistantEntry& linker = entries[entries.size() - 7];
  EXPECT_EQ(linker.region, "View Linker");
  EXPECT_NE(linker.infoText.find("chromatogram group quantifies"), std::string::npos);  // one blank
  EXPECT_EQ(entries.back().infoText, "Shows the chromatogram by changing the mode of quantification.");
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(true)).has_value());
  // The setting is not expected to reach the buttons by itself, so the tool tips are set up again
  // after each change.
  pane->resetToolTipRects();
  EXPECT_EQ(findByTag(pane, ProteinGroupPeptide_Display::addButtonTag)->toolTip(), "Adds empty row");
  EXPECT_EQ(findByTag(pane, ProteinGroupPeptide_Display::deleteButtonTag)->toolTip(), "Deletes selected rows");
  ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
  pane->resetToolTipRects();
  EXPECT_TRUE(findByTag(pane, ProteinGroupPeptide_Display::addButtonTag)->toolTip().isEmpty());
  EXPECT_TRUE(findByTag(pane, ProteinGroupPeptide_Display::deleteButtonTag)->toolTip().isEmpty());
  // The standard defaults are shared beyond this test, so the key is removed instead of being left
  // at false.
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("displayInfoMessages").has_value());
}

TEST_F(ProteinGroupPeptidePaneTest, AnotherGroupsPaneIsTakenAndTheOwnGroupRefused) {
  QMimeData linkage;
  // The data is empty on purpose: the type together with the source manager decides about the
  // drop. The mime data lives on the stack and has to outlast both drags that point to it.
  linkage.setData(pasteboardType("ProteinGroupLinkage"), QByteArray());
  DragInfo own;
  own.sourceManager = manager.get();
  own.mimeData = &linkage;
  EXPECT_EQ(pane->draggingEntered(own), DragOperation::none);
  EXPECT_FALSE(pane->performDragOperation(own));
  auto* other = insert<ProteinGroup>("ProteinGroup");
  // A second manager of the same kind for a different group. It differs from the refused source in
  // its group, so kind and mime type alone do not explain the refusal.
  auto otherManager = makeManager<ProteinGroupPeptide_DisplayManager>(paneEnvironment, other);
  DragInfo foreign;
  foreign.sourceManager = otherManager.get();
  foreign.mimeData = &linkage;
  EXPECT_EQ(pane->draggingEntered(foreign), DragOperation::link);
  EXPECT_NE(pane->infoPopover(), nullptr);
  pane->closePopover();
}

TEST_F(ProteinGroupPeptidePaneTest, ThePaneSwitchesInPlaceToTheProteinGroupPane) {
  // The place is noted before the switch, because the peptide pane is gone afterwards and must not
  // be asked.
  const Point place = grid->viewLocation(*pane);
  ASSERT_TRUE(chooseMenuItem(*pane->contextMenu(), ProteinGroupPeptide_Display::createProteinGroupViewSelector));
  std::shared_ptr<ProteinGroup_DisplayManager> shown = shownManagerOfKind<ProteinGroup_DisplayManager>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shownManagerOfKind<ProteinGroupPeptide_DisplayManager>(), nullptr) << "the peptide pane is gone";
  EXPECT_EQ(grid->viewLocation(*shown->view()), place);
  // The protein group pane has no paste of its own.
  EXPECT_FALSE(shown->view()->respondsToAction(ProteinGroupPeptide_Display::pasteSelector));
}

}  // namespace
}  // namespace tessivane::testing
