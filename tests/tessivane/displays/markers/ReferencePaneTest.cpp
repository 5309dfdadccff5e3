// The molecular reference pane: the residue pop-up's order and choices, the editable cells and what
// they refuse, adding and deleting references and the pane, the title, tool tips by
// "displayInfoMessages", the archive and the drag, and the window the pane follows.
#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMainWindow>

#include "exchange/MolecularReferenceExchange.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "tessivane/displays/framework/DisplayPaneExports.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/markers/MarkerSetPaneWorld.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/PromisedMimeData.h"
#include "tessivane/ui/rules/TouchBarIdentifiers.h"

namespace tessivane::testing {
namespace {

// The helpers look a reference up by pointer on every call and keep no index. Rows stand in name
// order and move when references are added, cut or renamed, so a test that edits should ask for
// the row again before it reads back.
class ReferencePaneTest : public MarkerSetPaneWorld {
protected:
  void TearDown() override {
    // The defaults object is shared by the whole process, so the switch goes back to false here.
    // Otherwise a test that ends with it on would change the tool tips seen by the next one.
    ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(false)).has_value());
    MarkerSetPaneWorld::TearDown();
  }
  ArrayControllerModel& model() const { return *referencePane->referenceModel(); }
  QModelIndex cell(std::size_t row, std::string_view identifier) const {
    return model().index(static_cast<int>(row), model().columnIndex(identifier));
  }
  QString text(std::size_t row, std::string_view identifier) const { return model().data(cell(row, identifier), Qt::DisplayRole).toString(); }
  // A linear search by identity, not by name, so it still finds a reference after its name was
  // edited. SIZE_MAX means the reference is not in the table and must not be used as a row.
  std::size_t rowOf(const MolecularReference* reference) const {
    for (std::size_t row = 0; row < referenceManager->referenceMoleculesController().count(); ++row)
      if (referenceManager->referenceAtRow(row) == reference) return row;
    return SIZE_MAX;
  }
};

TEST_F(ReferencePaneTest, TheResiduePopUpListsTheLibraryByMassThenTerminus) {
  openReferencePane();
  const QStringList codes = referenceManager->residueCodes();
  // The choices are the library's residues plus one entry for the terminus. This is an ASSERT
  // because the checks below read the first and last entries.
  ASSERT_EQ(static_cast<std::size_t>(codes.size()), residueLibrary().residues().size() + 1);
  EXPECT_EQ(codes.back(), "Terminus");
  EXPECT_EQ(codes.front(), "G");  // glycine is the lightest amino acid
  // The bound leaves out the last entry, since the terminus closes the list whatever its mass.
  // Writing index + 1 < size, not index < size - 1, also keeps the unsigned arithmetic from
  // wrapping on an empty list.
  for (std::size_t index = 1; index + 1 < referenceManager->residues().size(); ++index)
    EXPECT_LE(referenceManager->residues()[index - 1]->monoisotopicMass(), referenceManager->residues()[index]->monoisotopicMass());
  // The cell must offer the very same list in the same order, because chooseResidue takes a
  // position in it and not a code.
  EXPECT_EQ(model().data(cell(0, "basedUpon"), PopUpChoicesRole).toStringList(), codes);
  EXPECT_EQ(model().data(cell(0, "basedUpon"), CellKindRole).toInt(), static_cast<int>(CellKind::popUp));

  // Rows are by name: Arg10, Lys8.
  EXPECT_EQ(text(rowOf(lys8), "basedUpon"), "K");
  // An edit is passed as the code's text. The terminus is accepted like any residue, and the next
  // line reads the object itself to show that the edit went past the table.
  EXPECT_TRUE(model().setData(cell(rowOf(lys8), "basedUpon"), QStringLiteral("Terminus"), Qt::EditRole));
  EXPECT_EQ(molecularReferenceResidue(*lys8)->code(), "Terminus");
  EXPECT_TRUE(model().setData(cell(rowOf(lys8), "basedUpon"), QStringLiteral("R"), Qt::EditRole));
  EXPECT_EQ(text(rowOf(lys8), "basedUpon"), "R");
  // A choice for a row no longer in the table changes nothing.
  EXPECT_FALSE(referenceManager->chooseResidue(2, 0));
  // Both refused calls are one past the end: row 2 of a table with rows 0 and 1, then a choice
  // equal to the number of codes. The row of arg10 is read afterwards to show that it kept its
  // residue.
  EXPECT_FALSE(referenceManager->chooseResidue(0, static_cast<std::size_t>(codes.size())));
  EXPECT_EQ(text(rowOf(arg10), "basedUpon"), "R");
}

TEST_F(ReferencePaneTest, CellsEditNameNeutronsMassShiftAndColourRefusingWhatIsNoValue) {
  openReferencePane();
  // This row is taken once and used for all the edits. That holds because the new name Arg6 still
  // sorts before Lys8, while a name sorting after it would send the later edits to the other
  // reference.
  const std::size_t row = rowOf(arg10);
  const QString colour = text(row, "color");
  struct Case {
    std::string_view column;
    QString typed;
    QString shown;
  };
  // The edits run in order on one reference and build on each other. A refused text leaves the
  // earlier value showing, so "six" still shows 10 and "heavy" shows the shift that the neutron
  // edit produced: 10.0083 - 4 x 1.00867 = 5.9736.
  const Case cases[] = {
      {"name", "Arg6", "Arg6"},
      {"numberOfNeutrons", "six", "10"},
      {"numberOfNeutrons", "6", "6"},
      {"deltaMass", "heavy", "5.9736"},  // moved with the neutrons: 10.0083 less 4 neutrons
      {"deltaMass", "6.0201", "6.0201"},
      {"color", "no colour", colour},
      {"color", "#ff0000", "#ff0000"},
  };
  for (const Case& edit : cases) {
    // The result of setData is not checked, because some of these edits are meant to be refused.
    // What the cell shows afterwards decides.
    model().setData(cell(row, edit.column), edit.typed, Qt::EditRole);
    EXPECT_EQ(text(rowOf(arg10), edit.column), edit.shown) << edit.column << " <- " << edit.typed.toStdString();
  }
  EXPECT_EQ(arg10->numberOfNeutrons(), 6);
  EXPECT_EQ(arg10->color(), Color::sRGB(1.0, 0.0, 0.0));
  // The colour shows as a swatch of its own.
  const QIcon swatch = model().data(cell(rowOf(arg10), "color"), Qt::DecorationRole).value<QIcon>();
  // The pixel in the middle of the 28 by 12 swatch is read, so that a border around it would not
  // matter.
  EXPECT_EQ(swatch.pixmap(QSize(28, 12)).toImage().pixelColor(14, 6), QColor(Qt::red));
}

TEST_F(ReferencePaneTest, AddingDeletingAndCuttingTheReferencesOrThePane) {
  openReferencePane();
  EXPECT_EQ(referencePane->titleLabel()->text(), "Molecular References (2)");
  // The action goes in by its selector, as a menu or button would send it. The group and the title
  // are both checked, since the title's count has to follow the change.
  referencePane->performAction(MolecularReference_Display::addMolecularReferenceSelector, nullptr);
  EXPECT_EQ(heavy->molecularReferences().size(), 3U);
  EXPECT_EQ(referencePane->titleLabel()->text(), "Molecular References (3)");
  // Cut with two rows selected deletes those and leaves the pane.
  referenceManager->referenceMoleculesController().setSelectionIndexes({rowOf(lys8), rowOf(arg10)});
  referencePane->performAction(DisplayPane::cutSelector, nullptr);
  EXPECT_EQ(heavy->molecularReferences().size(), 1U);
  EXPECT_EQ(referencePane->titleLabel()->text(), "Molecular References (1)");
  EXPECT_EQ(arrangement->allViewControllers().size(), 1U);
  // Deleting rows that are not there does nothing.
  referenceManager->deleteArrangedMolecularReferences({5});
  EXPECT_EQ(heavy->molecularReferences().size(), 1U);
  // Without a selection cut removes the pane.
  referenceManager->referenceMoleculesController().setSelectionIndexes({});
  referencePane->performAction(DisplayPane::cutSelector, nullptr);
  // Pending events are run first, so that the arrangement is examined after any part of the
  // removal that waits for the event loop. The last reference must survive, as only the pane goes.
  QApplication::processEvents();
  EXPECT_TRUE(arrangement->allViewControllers().empty());
  EXPECT_EQ(heavy->molecularReferences().size(), 1U);

  // A manager without a group adds nothing.
  auto lone = makeManager<MolecularReference_DisplayManager>(paneEnvironment);
  EXPECT_EQ(lone->addNewMolecularReference(), nullptr);
  EXPECT_EQ(lone->titleOfContent(), "");
}

TEST_F(ReferencePaneTest, TheStripOffersAddAndRemoveAndItsDeleteRemovesThePaneNotTheRows) {
  openReferencePane();
  // The items are nested: the pane's bar yields a group item, and that item holds a bar of its own
  // with the identifiers. The add item is therefore requested with the inner bar.
  const std::optional<TouchBarItem> paneGroup =
      referencePane->touchBarMakeItemForIdentifier(*referencePane->touchBar(), TouchBarIdentifiers::displayPaneGroup);
  ASSERT_TRUE(paneGroup && paneGroup->bar);
  const std::vector<std::string>& items = paneGroup->bar->defaultItemIdentifiers;
  // The size is asserted before positions 5 and 6 are read. Add and remove come last, after the
  // five other items.
  ASSERT_EQ(items.size(), 7U);
  EXPECT_EQ(items[5], TouchBarIdentifiers::addIon);
  EXPECT_EQ(items[6], TouchBarIdentifiers::removeIons);
  const std::optional<TouchBarItem> add = referencePane->touchBarMakeItemForIdentifier(*paneGroup->bar, TouchBarIdentifiers::addIon);
  ASSERT_TRUE(add);
  EXPECT_EQ(add->customizationLabel, "Add Ion");
  // The action carried by the item is performed, not a selector known to the test, so this also
  // proves that the strip's item leads to the adding of a reference.
  referencePane->performAction(add->action, nullptr);
  EXPECT_EQ(heavy->molecularReferences().size(), 3U);
  EXPECT_TRUE(referencePane->objectExports().exportsFor(DisplayPane::exportAsXMLSelector));
  EXPECT_TRUE(referencePane->objectExports().exportsFor(DisplayPane::exportAsRuvTxtSelector));
  EXPECT_EQ(referencePane->exportedObject(), heavy);

  // A row is selected on purpose. With cutSelector this selection would delete the reference,
  // whereas cutViewSelector must ignore it and remove the pane.
  referenceManager->referenceMoleculesController().setSelectionIndexes({rowOf(lys8)});
  referencePane->performAction(DisplayPane::cutViewSelector, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(arrangement->allViewControllers().empty());
  EXPECT_EQ(heavy->molecularReferences().size(), 3U) << "the selected reference stays in the group";
}

TEST_F(ReferencePaneTest, ToolTipsFollowTheInfoMessagesDefault) {
  openReferencePane();
  for (const bool on : {true, false}) {
    // The default is set before resetToolTipRects, which lets the pane take up the new value.
    // Going from on to off also shows that tips already set are cleared again.
    ASSERT_TRUE(UserDefaults::standard().setObject("displayInfoMessages", Value(on)).has_value());
    referencePane->resetToolTipRects();
    EXPECT_EQ(findByTag(referencePane, MolecularReference_Display::addButtonTag)->toolTip().isEmpty(), !on);
    EXPECT_EQ(findByTag(referencePane, MolecularReference_Display::deleteButtonTag)->toolTip().isEmpty(), !on);
    for (std::string_view column : {"basedUpon", "numberOfNeutrons", "deltaMass", "color"})
      EXPECT_EQ(model().data(cell(0, column), Qt::ToolTipRole).toString().isEmpty(), !on) << column;
  }
}

TEST_F(ReferencePaneTest, TheDragOffersOneTypeMadeWhenAskedAndTheArchiveNamesTheGroup) {
  openReferencePane();
  std::unique_ptr<QMimeData> drag = referenceManager->pasteboardWriter();
  EXPECT_EQ(drag->formats(), QStringList{pasteboardType("MolecularReferencesLinkage")});
  // The cast gives access to deliveredCount, which tells whether the bytes were made. Asking for
  // the formats leaves it at 0, and the first request for data raises it to 1.
  auto* promised = dynamic_cast<PromisedMimeData*>(drag.get());
  ASSERT_NE(promised, nullptr);
  EXPECT_EQ(promised->deliveredCount(), 0);
  const QByteArray bytes = drag->data(pasteboardType("MolecularReferencesLinkage"));
  EXPECT_EQ(promised->deliveredCount(), 1);
  EXPECT_FALSE(bytes.isEmpty());
  EXPECT_TRUE(referenceManager->pasteboardPropertyListForType("MolecularMarkerGroupLinkage").empty());

  // Read back: the group; a group deleted since leaves the pane not restored.
  const Data archive = referenceManager->pasteboardData();
  auto restored = makeManager<MolecularReference_DisplayManager>(paneEnvironment);
  Expected<KeyedUnarchiver> reader = KeyedUnarchiver::create(archive);
  ASSERT_TRUE(reader.has_value());
  ASSERT_TRUE(restored->decodeState(*reader).has_value());
  EXPECT_EQ(restored->molecularReferenceGroup(), heavy);
  EXPECT_FALSE(restored->couldNotBeRestored());
  EXPECT_EQ(restored->residues().size(), referenceManager->residues().size());
  ASSERT_TRUE(context().deleteObject(heavy).has_value());
  // The deletion has to be processed before the second read, so that the lookup of the group finds
  // it gone.
  ASSERT_TRUE(context().processPendingChanges().has_value());
  auto lost = makeManager<MolecularReference_DisplayManager>(paneEnvironment);
  Expected<KeyedUnarchiver> again = KeyedUnarchiver::create(archive);
  ASSERT_TRUE(again.has_value());
  // Decoding succeeds even though the group is gone. A lost group is reported through
  // couldNotBeRestored and a null group, not as a decoding error, so callers must ask for it
  // separately.
  ASSERT_TRUE(lost->decodeState(*again).has_value());
  EXPECT_EQ(lost->molecularReferenceGroup(), nullptr);
  EXPECT_TRUE(lost->couldNotBeRestored());
}

TEST_F(ReferencePaneTest, APaneFollowsOnlyTheWindowItIsIn) {
  QMainWindow first;
  QMainWindow second;
  auto* pane = new MolecularReference_Display(&first);
  first.show();
  EXPECT_EQ(pane->followedWindow(), &first);
  // Changing the parent moves the pane to the other window without any further call, so the pane
  // has to notice the change itself and let go of the first window.
  pane->setParent(&second);
  EXPECT_EQ(pane->followedWindow(), &second);
  // Without a parent the pane belongs to the test, which is why it is deleted by hand below.
  pane->setParent(nullptr);
  EXPECT_EQ(pane->followedWindow(), nullptr);
  first.resize(400, 300);  // followed no more: the pane hears nothing of it
  delete pane;
  // The second window is resized after the pane is gone. A registration left behind in it would
  // call into a deleted object here.
  second.resize(400, 300);
}

}  // namespace
}  // namespace tessivane::testing
