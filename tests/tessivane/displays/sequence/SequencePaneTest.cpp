// The sequence pane: a typed peptide read into the fragment ion table, the terminal masses, the ion
// columns the defaults switch on, the narrow pane, the restored column selection, the drag it
// offers, and the labels of selected ions in a linked spectrum pane.
#include <QtCore/QMimeData>
#include <QtGui/QTextCursor>
#include <QtTest/QTest>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/UndoManager.h"
#include "platform/observe/NotificationCenter.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/ResidueLibraryWindowOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/sequence/SequencePaneKinds.h"
#include "tessivane/displays/sequence/SequencePaneWorld.h"
#include "tessivane/displays/spectrum/SpectrumDisplayDrops.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SequenceEntryFieldEditor.h"

namespace tessivane::testing {
namespace {

// Types peptides into a sequence pane and follows them to the stored sequence, the fragment ion
// table, the terminal masses and the labels in a linked spectrum pane. A test stores a sequence,
// has the fixture build a manager for it, and works on the manager's display. Text set in the
// entry is read at each edit, and masses, rows and labels are computed from that reading with the
// fixture's residue library. A link to a spectrum pane gives the sequence its colour and passes on
// the ions of the selected columns. Services lent through the pane environment are put there
// before the pane that uses them is made.
constexpr double proton = 1.007276466812;

class SequencePane : public SequencePaneWorld {
protected:
  // Looks the column up by identifier, so the tests do not depend on which ion series are switched
  // on. The text is what the model displays, not the raw value.
  static QString cellText(Sequence_Display& pane, int row, std::string_view column) {
    ArrayControllerModel* model = pane.fragmentIonModel();
    return model->index(row, model->columnIndex(column)).data(Qt::DisplayRole).toString();
  }
  // Writes to the shared standard defaults. The tests call rebuildTableWithLinks afterwards to
  // bring the columns into line. A failed ASSERT here leaves only this helper, and the calling
  // test runs on.
  static void switchSeries(std::string_view key, bool on) {
    ASSERT_TRUE(UserDefaults::standard().setObject(key, Value(on)).has_value());
  }
  // A QTextCursor reports the format of the character before it, so the cursor is set one past the
  // character asked for.
  static QColor characterColour(Sequence_Display& pane, int position) {
    QTextCursor cursor(pane.sequenceEntry()->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
  }
};

TEST_F(SequencePane, ATypedPeptideFillsTheTableAndItsNormalisedTextIsStored) {
  Sequence& sequence = storedSequence("Angiotensin", "PEPTIDE");
  auto manager = sequencePane(sequence);
  Sequence_Display& pane = *manager->sequenceDisplay();
  ASSERT_EQ(pane.fragmentIonModel()->rowCount(), 7);
  for (int row = 0; row < 7; ++row) EXPECT_EQ(cellText(pane, row, "ResidueNumber"), QString::number(row + 1));
  EXPECT_EQ(cellText(pane, 3, "Code"), "T");
  EXPECT_EQ(sequence.value(), "PEPTIDE");

  struct Case {
    const char* what;
    QString typed;
    std::string stored;
    int rows;
    std::vector<int> redPositions;  // in the corrected entry text
  };
  // Red positions count the characters of the entry. In "PBK(A)" the B is at 1 and the A at 4,
  // behind its parenthesis, while the stored text "PBKA" has no parentheses.
  const Case cases[] = {
      {"blanks and line breaks go", "PE P\nK", "PEPK", 4, {}},
      {"a long code in parentheses", "PM(Mox)K", "PM(Mox)K", 4, {}},
      {"an unknown letter and a one-letter code in parentheses", "PBK(A)", "PBKA", 4, {1, 4}},
      {"an unclosed parenthesis", "K(Mox", "K(Mox)", 2, {}},
  };
  // The cases share one pane and run in order. The last one leaves "K(Mox)" behind, which the
  // check of the empty entry below relies on.
  for (const Case& c : cases) {
    pane.sequenceEntry()->setPlainText(c.typed);  // as typed: every edit is read
    EXPECT_EQ(sequence.value(), c.stored) << c.what;
    EXPECT_EQ(pane.fragmentIonModel()->rowCount(), c.rows) << c.what;
    const QString shown = pane.sequenceEntry()->toPlainText();
    const QColor red = NamedColors::resolve(Color::named(NamedColor::systemRed));
    for (int position = 0; position < shown.size(); ++position) {
      const bool marked = std::find(c.redPositions.begin(), c.redPositions.end(), position) != c.redPositions.end();
      // Compares in both directions, so a valid character marked red fails the test just as an
      // unknown one left unmarked does.
      EXPECT_EQ(characterColour(pane, position) == red, marked) << c.what << ", character " << position;
    }
  }

  pane.sequenceEntry()->setPlainText(QString());
  EXPECT_EQ(sequence.value(), "K(Mox)") << "an empty entry changes nothing";
  EXPECT_EQ(pane.fragmentIonModel()->rowCount(), 2);
}

TEST_F(SequencePane, MassesOfTerminiResiduesAndIons) {
  Sequence& sequence = storedSequence("", "GK");
  auto manager = sequencePane(sequence);
  Sequence_Display& pane = *manager->sequenceDisplay();
  // The labels show three significant digits: 1.00783 becomes 1.01 and 17.00274 becomes 17.0.
  EXPECT_EQ(pane.nTerminalMass()->text(), "(1.01)");
  EXPECT_EQ(pane.cTerminalMass()->text(), "(17.0)");
  // The expected masses go through float first. Rounding to single precision shifts them by more
  // than the 1e-9 allowed below, so plain doubles would not match.
  const double glycine = static_cast<float>(57.02146);
  const double lysine = static_cast<float>(128.09496);
  EXPECT_NEAR(manager->residueMass().monoisotopic, glycine + lysine, 1e-9);
  const double hydrogen = static_cast<float>(1.00783);
  const double hydroxyl = static_cast<float>(17.00274);
  // The N-terminal hydrogen cancels out, so b1 is the residue plus a proton, about 58.03.
  EXPECT_NEAR(*manager->fragmentIonMass("b", 0), hydrogen + glycine + proton - 1.00783, 0.01) << "b1 of G";
  // Rows count from the N-terminus, so y1 stands in the last row, here row 1. Its mass is
  // 128.09496 + 17.00274 + 1.00783 + 1.00728, about 147.11.
  EXPECT_NEAR(*manager->fragmentIonMass("y", 1), lysine + hydroxyl + hydrogen + proton, 0.01) << "y1 of K";
  EXPECT_FALSE(manager->fragmentIonMass("b", 2).has_value()) << "no third row";

  for (const auto& group : residueLibrary().nTerminalResidues()) group->setActive(false);
  // The groups were switched off in the library directly, so the pane is told to write its labels
  // again.
  pane.labelTermini();
  EXPECT_EQ(pane.nTerminalMass()->text(), "(0)") << "without an active N-terminal group";

  // An unknown code adds no mass.
  pane.sequenceEntry()->setPlainText("GBK");
  // The B has a row of its own, but the sum is still that of G and K.
  EXPECT_NEAR(manager->residueMass().monoisotopic, glycine + lysine, 1e-9);
  EXPECT_EQ(cellText(pane, 1, "ResidueMass").toDouble(), 0.0) << "shown as mass 0";
}

TEST_F(SequencePane, TheDefaultsChooseTheIonColumnsAndARebuildKeepsTheSelection) {
  auto manager = sequencePane(storedSequence("", "PEPTIDEK"));
  Sequence_Display& pane = *manager->sequenceDisplay();
  // Three fixed columns come first and the ten ion series follow, which puts b at index 6 and y at
  // 11.
  EXPECT_EQ(pane.columnIdentifiers(), (std::vector<std::string>{"ResidueNumber", "Code", "ResidueMass", "a", "b18", "b17",
                                                                "b", "c", "y18", "y17", "z1", "y", "x"}));
  EXPECT_EQ(pane.fragmentIonModel()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), "b-ions");
  for (int column = 3; column < 13; ++column) EXPECT_GE(pane.fragmentIonTable()->columnWidth(column), 64) << column;

  pane.selectColumns({6, 11}, false);  // b and y
  pane.selectRows({2});
  pane.selectColumns({6, 11}, true);
  // Taking out b17, which stands before b, moves b from index 6 to 5. The selection therefore has
  // to follow the column's identifier, as a kept index would now point at c.
  switchSeries("b17", false);
  switchSeries("y", false);
  pane.rebuildTableWithLinks();
  EXPECT_EQ(pane.columnIdentifiers(), (std::vector<std::string>{"ResidueNumber", "Code", "ResidueMass", "a", "b18", "b",
                                                                "c", "y18", "y17", "z1", "x"}));
  EXPECT_EQ(pane.selectedColumns(), (std::set<std::size_t>{5})) << "b stays selected, y is gone";
  switchSeries("b17", true);
  switchSeries("y", true);
  pane.rebuildTableWithLinks();
  EXPECT_EQ(pane.columnIdentifiers().size(), 13u);
  // b is back at index 6. y is shown again but not selected, because its selection was lost when
  // the column went.
  EXPECT_EQ(pane.selectedColumns(), (std::set<std::size_t>{6}));
}

TEST_F(SequencePane, ANarrowPaneHidesTheEntryAndTerminalMasses) {
  auto manager = sequencePane(storedSequence("", "PEPTIDE"));
  Sequence_Display& pane = *manager->sequenceDisplay();
  // Qt reports the children of a hidden widget as not visible, so without this call each case that
  // expects them shown would fail.
  pane.show();
  struct Case {
    int width;
    bool shown;
  };
  // 172 and 173 are the two sides of the limit. Going back and forth between narrow and wide also
  // shows that the hiding is undone.
  for (const Case& c : {Case{172, false}, Case{173, true}, Case{120, false}, Case{500, true}}) {
    pane.resize(c.width, 200);
    EXPECT_EQ(pane.sequenceEntry()->isVisible(), c.shown) << c.width;
    EXPECT_EQ(pane.nTerminalMass()->isVisible(), c.shown) << c.width;
    EXPECT_EQ(pane.cTerminalMass()->isVisible(), c.shown) << c.width;
    EXPECT_TRUE(pane.fragmentIonTable()->isVisible()) << c.width;
  }
}

TEST_F(SequencePane, ARestoredColumnSelectionKeepsOnlyExistingColumns) {
  auto manager = sequencePane(storedSequence("", "PEPTIDE"));
  Sequence_Display& pane = *manager->sequenceDisplay();
  pane.selectColumns({4, 9}, false);
  const Value::Dictionary saved = pane.encodeRestorableState();
  // Clears the selection first, so that the columns found afterwards can only come from the
  // restored state.
  pane.selectColumns({}, false);
  pane.restoreState(saved);
  EXPECT_EQ(pane.selectedColumns(), (std::set<std::size_t>{4, 9}));
  // The table has 13 columns, so 12 is the last valid index. 13 is the first one beyond it and 40
  // is far out, and both are dropped while 5 is kept.
  pane.restoreState(Value::Dictionary{{"columnsSelection", Value(Value::Array{Value(std::int64_t{5}), Value(std::int64_t{13}),
                                                                              Value(std::int64_t{40})})}});
  EXPECT_EQ(pane.selectedColumns(), (std::set<std::size_t>{5}));
  pane.restoreState(Value::Dictionary{{"columnsSelection", Value("not a list")}});
  EXPECT_EQ(pane.selectedColumns(), (std::set<std::size_t>{5})) << "a damaged entry changes nothing";
}

TEST_F(SequencePane, WithoutAResidueLibraryNothingIsWritten) {
  Sequence& sequence = storedSequence("", "PEPTIDE");
  // The library is taken away before the pane is made, so the pane never has one to read the text
  // with.
  delegate.setResidueLibrary(nullptr);
  auto manager = sequencePane(sequence);
  Sequence_Display& pane = *manager->sequenceDisplay();
  pane.sequenceEntry()->setPlainText("GGG");
  // The typed text must not replace the stored one: without a library the table stays empty and
  // the sequence keeps its value.
  EXPECT_EQ(sequence.value(), "PEPTIDE");
  EXPECT_EQ(pane.fragmentIonModel()->rowCount(), 0);
  EXPECT_EQ(pane.nTerminalMass()->text(), "(0)");
}

TEST_F(SequencePane, TheDragCarriesOnlyTheSequencesAddress) {
  Sequence& sequence = storedSequence("", "PEPTIDE");
  auto manager = sequencePane(sequence);
  EXPECT_EQ(manager->linkageType(), "LabelFragmentIons");
  std::unique_ptr<QMimeData> data = manager->pasteboardWriter();
  // The pasteboard format is named after the pane's linkage type.
  ASSERT_TRUE(data->hasFormat(pasteboardType("LabelFragmentIons")));
  const Data bytes = manager->pasteboardData();
  Expected<KeyedUnarchiver> archive = KeyedUnarchiver::create(bytes);
  ASSERT_TRUE(archive.has_value());
  Expected<Url> uri = archive->decodeUrl(Sequence_DisplayManager::representedObjectURIKey);
  ASSERT_TRUE(uri.has_value());
  // The sequence is identified by the URI of its stored object, so a receiver can find that very
  // object again.
  EXPECT_EQ(uri->absoluteString, sequence.objectID().uriRepresentation());
}

TEST_F(SequencePane, SelectedIonsAreLabelledInALinkedSpectrumPaneInTheSequencesColour) {
  // G K: b1 and y1 peaks, and a peak where no ion is selected.
  const double b1 = 57.02146 + 1.00783 - 1.00783 + proton;
  // b1 comes to about 58.03 and y1 to about 147.11, both inside the profile from 50 to 160. b2 at
  // about 186.1 and y2 at about 204.1 lie above it.
  const double y1 = 128.09496 + 17.00274 + 1.00783 + proton;
  SpectrumSingle& spectrum = storedSpectrum("SpectrumSingle", gaussianProfile(50.0, 160.0, 0.01, {b1, 100.0, y1}));
  auto spectrumPane = paneFor(spectrum);
  spectrumPane->view()->resize(800, 400);
  spectrumPane->view()->show();
  Sequence& sequence = storedSequence("", "GK");
  auto manager = sequencePane(sequence);
  Sequence_Display& pane = *manager->sequenceDisplay();

  auto link = Link::make(manager.get(), spectrumPane.get());
  ASSERT_TRUE(link->registerForLink(LinkKinds::value(LinkKind::SequenceLink), true));
  // Registering the link is what enters the sequence in the spectrum's view, and unregistering at
  // the end takes it out again.
  EXPECT_EQ(spectrumPane->spectrumView()->sequences(), std::vector<Sequence*>{&sequence});
  const Color colour = manager->colorOfSelectedColumns();
  EXPECT_NE(colour, Color::named(NamedColor::textColor)) << "a palette colour";

  pane.selectColumns({6, 11}, false);  // b and y
  const std::vector<FragmentIonLabelSource::Label> labels = manager->selectedFragmentIonLabels();
  // Two residues in two selected series make four labels. Ions outside the spectrum are still
  // listed here and are left out only when the spectrum pane draws.
  ASSERT_EQ(labels.size(), 4u) << "b1, b2, y1, y2";
  EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.mz < b.mz; }));
  EXPECT_EQ(manager->colorOfColumn("b"), colour);
  EXPECT_EQ(manager->colorOfColumn("a"), Color::named(NamedColor::textColor));
  EXPECT_EQ(manager->colorOfColumn("Code"), Color::named(NamedColor::textColor)) << "fixed columns keep their colour";

  // Labels stand over the b1 and y1 peaks; b2 and y2 lie outside the spectrum.
  std::vector<std::string> texts;
  // Keeps only the drawn texts that begin with a letter. Ion labels do, while the automatic peak
  // labels begin with a digit and would otherwise mix in.
  for (const auto& drawn : spectrumPane->infoDisplayManager().drawObjects())
    if (const auto* element = dynamic_cast<const DrawElement*>(drawn.get()))
      if (const auto* text = std::get_if<AttributedText>(&element->graphic()); text != nullptr && std::isalpha(text->string()[0]))
        texts.push_back(text->string());
  EXPECT_EQ(texts, (std::vector<std::string>{"b1", "y1"})) << "beside the automatic peak labels";

  pane.selectRows({0});
  EXPECT_EQ(manager->colorOfColumn("a"), colour) << "a selected row colours every ion column";

  link->unregister();
  EXPECT_TRUE(spectrumPane->spectrumView()->sequences().empty());
  // The colour belongs to the link: once that is gone, the columns go back to the text colour.
  EXPECT_EQ(manager->colorOfColumn("b"), Color::named(NamedColor::textColor));
  EXPECT_EQ(manager->colorOfSelectedColumns(), Color::named(NamedColor::textColor));
}

TEST_F(SequencePane, TenThousandResiduesFillTheTableAtOnce) {
  std::string typed;
  // Each repeat has ten residues, since "(Mox)" counts as one, so a thousand repeats give 10000
  // rows ending in R.
  for (int i = 0; i < 1000; ++i) typed += "PEPTIDEK(Mox)R";
  auto manager = sequencePane(storedSequence("", std::nullopt));
  Sequence_Display& pane = *manager->sequenceDisplay();
  // The whole text arrives as one edit, so the table is filled in a single pass and not letter by
  // letter.
  pane.sequenceEntry()->setPlainText(QString::fromStdString(typed));
  ASSERT_EQ(pane.fragmentIonModel()->rowCount(), 10000);
  EXPECT_EQ(cellText(pane, 9999, "Code"), "R");
  EXPECT_FALSE(cellText(pane, 9999, "y").isEmpty());
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(SequencePane, ASequenceLinkerDroppedOnASpectrumPaneLinksThemOnlyFromInsideAndWithCopyOrLink) {
  SpectrumSingle& spectrum = storedSpectrum("SpectrumSingle", gaussianProfile(50.0, 160.0, 0.01, {100.0}));
  auto spectrumPane = paneFor(spectrum);
  auto* target = dynamic_cast<Spectrum_Display*>(spectrumPane->view());
  ASSERT_NE(target, nullptr);
  Sequence& sequence = storedSequence("", "GK");
  auto manager = sequencePane(sequence);
  // One set of drag data serves all the cases, so only the source pane and the operation mask
  // decide the outcome.
  std::unique_ptr<QMimeData> data = manager->pasteboardWriter();
  struct Case {
    const char* what;
    QWidget* source;
    std::uint32_t mask;
    bool linked;
  };
  // The sequence data is valid in each case. What counts is a source that is a sequence pane and a
  // mask that contains copy or link; the move bit beside link does no harm.
  const Case cases[] = {
      {"from another program (no source pane)", nullptr, DragOperation::link, false},
      {"from a pane that is no sequence pane", target, DragOperation::link, false},
      {"only the generic operation", manager->view(), DragOperation::generic, false},
      {"copy alone (the option key held)", manager->view(), DragOperation::copy, true},
      {"link", manager->view(), DragOperation::link | DragOperation::move, true},
  };
  for (const Case& c : cases) {
    const DragInfo info{.sourceManager = nullptr, .sourcePane = c.source, .mimeData = data.get(), .sourceOperationMask = c.mask,
                        .location = QPointF(10.0, 10.0), .destinationWindow = nullptr};
    EXPECT_EQ(target->drops().acceptsSequenceDrag(info), c.linked) << c.what;
    // The drop is tried even where the drag was refused, so it has to check the conditions for
    // itself.
    EXPECT_EQ(target->drops().performSequenceDrop(info), c.linked) << c.what;
    EXPECT_EQ(spectrumPane->spectrumView()->sequences().size(), c.linked ? 1u : 0u) << c.what;
    // Takes the link away again, with no undo manager, so that each case starts from an unlinked
    // spectrum.
    manager->unlinkAllViewsWithUndo(nullptr);
  }
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

// A widget of the window that opens the residue library window, as the application's windows do.
class LibraryWindowOpener final : public QWidget, public Responder {
public:
  // Answers this one selector only, so the pane's button becomes enabled for the right action and
  // not for just any responder.
  bool respondsToAction(std::string_view selector) const override { return selector == "showResidueLibraryWindow:"; }
  void performAction(std::string_view, QObject*) override { ++opened; }
  int opened = 0;
};

// Window services that make no windows: what the pane asks of them here is the sequence editor.
class EditorOnlyServices final : public WindowServices {
public:
  PaneWindow* paneWindowOf(const QWidget*) const override { return nullptr; }
  PaneWindow* addWindowFor(const PaneEnvironment&, DataCollection*, const RepresentedObject&,
                           const Value::Dictionary&) override {
    return nullptr;
  }
  std::unique_ptr<PaneWindow> makeZoomWindow(DataCollection*, const std::shared_ptr<DisplayPane_DisplayManager>&) override {
    return nullptr;
  }
};

TEST_F(SequencePane, UnderTheSharedEditorCodesAreCompletedAndTakenWholeAndUnknownOnesMarked) {
  EditorOnlyServices services;
  // The services, with the shared editor, have to be in place before the pane is made, as the
  // entry is expected to be attached to the editor straight afterwards.
  paneEnvironment.windowServices = &services;
  SequenceEntryFieldEditor editor;
  const ActiveCodes codes = residueLibrary().activeCodes();
  // The editor gets the active codes first, as it completes "(M" from them.
  editor.setUpActiveCodeArray(codes.shortCodes, codes.longCodes);
  services.setSequenceFieldEditor(&editor);
  Sequence& sequence = storedSequence("", std::nullopt);
  auto manager = sequencePane(sequence);
  Sequence_Display& pane = *manager->sequenceDisplay();
  ASSERT_TRUE(editor.isAttached(*pane.sequenceEntry()));

  // The typed "(M" is completed to "(Mox)", closing parenthesis included.
  QTest::keyClicks(pane.sequenceEntry(), QStringLiteral("PEB(M"));
  EXPECT_EQ(pane.sequenceEntry()->toPlainText(), QStringLiteral("PEB(Mox)"));
  EXPECT_EQ(sequence.value(), "PEB(Mox)");
  // P, E, B and the code in parentheses make four rows; the unknown B has one as well.
  EXPECT_EQ(pane.fragmentIonModel()->rowCount(), 4);
  const QColor red = NamedColors::resolve(Color::named(NamedColor::systemRed));
  // Of the eight characters only the B at position 2 is red, and the completed code is not marked.
  for (int position = 0; position < 8; ++position)
    EXPECT_EQ(characterColour(pane, position) == red, position == 2) << "character " << position;

  QTest::keyClick(pane.sequenceEntry(), Qt::Key_Backspace);
  EXPECT_EQ(pane.sequenceEntry()->toPlainText(), QStringLiteral("PEB")) << "the closing parenthesis takes the code";
  EXPECT_EQ(sequence.value(), "PEB");
  EXPECT_EQ(pane.fragmentIonModel()->rowCount(), 3);
  // The pane goes first, while the editor and the services it uses are still alive. Both are
  // locals of this test, so the environment must not keep pointing at them either.
  manager.reset();
  paneEnvironment.windowServices = nullptr;
}

TEST_F(SequencePane, TheLibraryButtonWorksOnlyWhileSomeoneOpensTheLibraryWindow) {
  auto manager = sequencePane(storedSequence("", "PEPTIDE"));
  Sequence_Display& pane = *manager->sequenceDisplay();
  pane.validateLibraryButton();
  EXPECT_FALSE(pane.properties()->isEnabled()) << "nothing answers";

  LibraryWindowOpener opener;
  // Inside the opener the pane has an ancestor that answers the action, which is what enables the
  // button.
  pane.setParent(&opener);
  pane.validateLibraryButton();
  ASSERT_TRUE(pane.properties()->isEnabled());
  pane.properties()->click();
  EXPECT_EQ(opener.opened, 1);
  pane.performAction(Sequence_Display::propertiesForFragmentIonsSelector, nullptr);
  EXPECT_EQ(opener.opened, 2) << "the context menu's item opens it too";
  // A Qt parent deletes its children. The opener is destroyed before the manager, so the pane has
  // to leave it first, as the manager still uses it.
  pane.setParent(nullptr);

  struct TabOpener final : ResidueLibraryWindowOpener {
    void showResidueLibraryTab(std::string_view title) override { shown.emplace_back(title); }
    std::vector<std::string> shown;
  } tabs;
  // This opener is set before the second pane is made, and it is asked for a particular tab and
  // not just for the window.
  paneEnvironment.residueLibraryWindow = &tabs;
  auto lent = sequencePane(storedSequence("", "PEPTIDE"));
  lent->sequenceDisplay()->performAction(Sequence_Display::propertiesForFragmentIonsSelector, nullptr);
  EXPECT_EQ(tabs.shown, (std::vector<std::string>{"Fragment Ion Series"})) << "the window opens at the series settings";
}

TEST_F(SequencePane, ALoadedResidueLibraryReadsTheStoredTextAgain) {
  // Empties the modified residues so that "Mox" is an unknown code when the pane first reads the
  // stored text.
  residueLibrary().setModifiedResidues({});
  Sequence& sequence = storedSequence("", "G(Mox)K");
  auto manager = sequencePane(sequence);
  EXPECT_EQ(manager->massOfResidue(1), 0.0) << "unknown before the library has it";
  residueLibrary().setModifiedResidues(residueLibrary().standardModifiedAA());
  // The notification makes the pane read its text again, and the mass changes from 0 to 131.0405 +
  // 15.99491 = 147.03541 without an edit.
  NotificationCenter::defaultCenter().post("sequenceLibraryLoaded", nullptr);
  EXPECT_NEAR(*manager->massOfResidue(1), 131.0405 + 15.99491, 1e-3);
  // Reading again must not alter the stored text, neither while the code was unknown nor after.
  EXPECT_EQ(sequence.value(), "G(Mox)K");
}

TEST_F(SequencePane, ThePaneKindShowsASequenceAndComesBackFromItsArchiveWhileTheSequenceLasts) {
  // The kinds have to be in the registry before the environment can make a pane for a sequence or
  // decode one from an archive.
  registerSequencePaneKinds(PaneKindRegistry::shared());
  Sequence& sequence = storedSequence("Kept", "PEPTIDE");
  ASSERT_TRUE(context().save().has_value());
  auto made = paneEnvironment.newPaneForDataObject(RepresentedObject{.storedObject = &sequence}, {});
  auto* manager = dynamic_cast<Sequence_DisplayManager*>(made.get());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->nibName(), "SequenceView");
  EXPECT_EQ(manager->titleOfContent(), "Kept");

  const Data archive = PaneKindRegistry::shared().encode(*manager);
  auto restored = paneEnvironment.decodePane(archive);
  auto* back = dynamic_cast<Sequence_DisplayManager*>(restored.get());
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->couldNotBeRestored());
  // The restored pane shows the same object in memory, not a second copy of it.
  EXPECT_EQ(back->sequence(), &sequence);

  ASSERT_TRUE(context().deleteObject(&sequence).has_value());
  ASSERT_TRUE(context().save().has_value());
  auto orphan = paneEnvironment.decodePane(archive);
  // Decoding still returns a pane when the sequence is gone. It is marked as not restorable
  // instead of being null, so callers have to ask.
  EXPECT_TRUE(orphan->couldNotBeRestored()) << "the sequence is gone";
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(SequencePane, TypingKeepsTheSelectionAndAClosedPaneLetsGoOfTheSpectrum) {
  SpectrumSingle& spectrum = storedSpectrum("SpectrumSingle", gaussianProfile(50.0, 400.0, 0.01, {100.0}));
  auto spectrumPane = paneFor(spectrum);
  Sequence& sequence = storedSequence("", "GK");
  auto manager = sequencePane(sequence);
  Sequence_Display& pane = *manager->sequenceDisplay();
  ASSERT_TRUE(Link::make(manager.get(), spectrumPane.get())->registerForLink(LinkKinds::value(LinkKind::SequenceLink), true));
  pane.selectColumns({6}, false);
  const double b1Before = manager->selectedFragmentIonLabels().front().mz;

  pane.sequenceEntry()->setPlainText("AGK");
  EXPECT_EQ(pane.selectedColumns(), (std::set<std::size_t>{6})) << "the b column stays selected";
  const std::vector<FragmentIonLabelSource::Label> labels = manager->selectedFragmentIonLabels();
  // One selected series over three residues gives three labels.
  ASSERT_EQ(labels.size(), 3u);
  // The labels are sorted by m/z, so the first is b1. Its shift is the difference between A and G,
  // 71.03711 − 57.02146 = 14.01565.
  EXPECT_NEAR(labels.front().mz - b1Before, 71.03711 - 57.02146, 1e-3) << "b1 of A now, not of G";

  // Dropping the last reference closes the pane without unlinking it first. The events are
  // processed before the checks, which find the sequence gone from the spectrum and no label
  // source registered for it.
  manager.reset();
  QApplication::processEvents();
  EXPECT_TRUE(spectrumPane->spectrumView()->sequences().empty());
  EXPECT_EQ(FragmentIonLabelSource::ofSequence(&sequence), nullptr);
}

}  // namespace
}  // namespace tessivane::testing

namespace tessivane::testing {
namespace {

TEST_F(SequencePane, TheCopyLookPutsTheTableOnTheTextBackgroundUntilUndone) {
  auto manager = sequencePane(storedSequence("", "PEPTIDE"));
  Sequence_Display& pane = *manager->sequenceDisplay();
  // Sets another background first, so that the change to the text background can be told from the
  // starting state.
  pane.setBackgroundColor(inactiveBackgroundColor());
  const QColor before = pane.fragmentIonTable()->palette().color(QPalette::Base);
  UndoManager undo;
  // The pane records its change in the group opened here, and closing the group lets one undo
  // bring the old background back.
  undo.beginUndoGrouping();
  pane.prepareViewForCopyWithUndo(undo);
  undo.endUndoGrouping();
  EXPECT_EQ(pane.fragmentIonTable()->palette().color(QPalette::Base), NamedColors::color(NamedColor::textBackgroundColor));
  undo.undo();
  EXPECT_EQ(pane.fragmentIonTable()->palette().color(QPalette::Base), before);
}

}  // namespace
}  // namespace tessivane::testing
