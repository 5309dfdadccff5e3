// The quantity displays of the peptide pane over a synthetic run: a click quantifies the peptide
// again and shows the stored quantitative ion chromatogram with its band, stores the quantity, and
// the fragment spectrum with its sequence; a second click reuses the panes and replaces the trace;
// a range chosen in the chromatogram pane becomes the quantity; a relative peak height shows the
// reference spectrum and stores nothing; bad clicks and a trace that cannot be written change
// nothing; the search's URL opens only web addresses.
#include <gtest/gtest.h>

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ops/BlockOperation.h"
#include "platform/ops/MainQueue.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/runs/DerivedSpectrumPath.h"
#include "stored/spectra/SpectrumSinglePeaks.h"
#include "tessivane/displays/chromatogram/ChromSpectrum_Display.h"
#include "tessivane/displays/framework/GestureTracker.h"
#include "tessivane/displays/search/PeptideQuantityWorld.h"
#include "tessivane/displays/search/QuantitativeChromatogramPresenter.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/SpectrumDisplayLayout.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane::testing {
namespace {

// Sends clicks on quantity cells through the display manager and reads the effects back from the
// linked panes, the drawings on their info layers and the stored ion volumes. The helpers look
// everything up anew on each call, so what they return is the state after the latest click, while
// a test that wants to compare must keep the earlier pointer or value itself. feedbackOf fetches
// the shaded bands and pathBounds gives their extent in data coordinates. The plain quantity
// starts at 1234.0, which several tests use to tell a stored result from an untouched one.
class PeptideQuantityDisplayTest : public PeptideQuantityWorld {
protected:
  // Null when no chromatogram pane is linked or the linked pane is of another type; tests rely on
  // this to show that none was opened.
  ChromSpectrum_Display* chromatogramPane() const { return dynamic_cast<ChromSpectrum_Display*>(linkedPane(LinkKind::IonChromatogram)); }
  // The layer keeps either a single drawable or a list under one key. A single one is wrapped in a
  // list so that callers can count bands the same way, and a missing key gives an empty list.
  static DrawContainer::Drawables feedbackOf(const Spectrum_Display& shown) {
    DrawContainer& layer = *shown.spectrumDisplayManager().infoDisplayManager().view();
    const auto found = layer.managedDrawElements().find(QuantitativeChromatogramPresenter::integrationFeedbackKey);
    if (found == layer.managedDrawElements().end()) return {};
    if (const auto* one = std::get_if<std::shared_ptr<Drawable>>(&found->second)) return {*one};
    return std::get<DrawContainer::Drawables>(found->second);
  }
  // Anything but a drawn path gives an empty rectangle. Its width is 0, so a check such as the one
  // for a width of 0.15 fails instead of passing by chance.
  static QRectF pathBounds(const Drawable& element) {
    const auto* drawn = dynamic_cast<const DrawElement*>(&element);
    const auto* path = drawn != nullptr ? std::get_if<BezierPath>(&drawn->graphic()) : nullptr;
    return path != nullptr ? path->path.boundingRect() : QRectF();
  }
  // The quantity of the run alone. One that belongs to a reference group has to be asked for with
  // the group's object ID.
  std::shared_ptr<IonVolume> quantity() const { return peptide->ionVolumeFor(run); }
  std::size_t paneCount() const { return grid->visibleViewControllersArray().size(); }
};

TEST_F(PeptideQuantityDisplayTest, AClickShowsTheTraceWithItsBandTheSpectrumAndTheSequenceAndStoresTheQuantity) {
  clickQuantity(peptide);

  auto* fragmentPane = dynamic_cast<FragSpectrum_Display*>(linkedPane(LinkKind::PrecursorLink));
  ASSERT_NE(fragmentPane, nullptr);
  EXPECT_EQ(fragmentPane->spectrumDisplayManager().spectrum(), fragment);
  EXPECT_EQ(grid->viewLocation(*fragmentPane).y, 0.0) << "a new first row, its sequence pane first";
  // The sequence pane hangs on the fragment spectrum pane, not on the peptide pane, so it is found
  // through that pane's own links.
  const auto sequences = fragmentPane->spectrumDisplayManager().viewLinks().find("SequenceLink");
  ASSERT_NE(sequences, fragmentPane->spectrumDisplayManager().viewLinks().end());
  auto* sequencePane = dynamic_cast<Sequence_DisplayManager*>(sequences->second.front()->sourceOfLinkManager());
  ASSERT_NE(sequencePane, nullptr);
  EXPECT_EQ(sequencePane->sequence()->value(), std::optional<std::string>("PEPTIDEK"));

  ChromSpectrum_Display* chromatogram = chromatogramPane();
  ASSERT_NE(chromatogram, nullptr);
  EXPECT_EQ(grid->viewLocation(*chromatogram), (Point{1, 0}));
  const ChromatogramSpectrum* trace = chromatogram->shownTrace();
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->chromatogramDerived(), run);
  const std::string file = std::filesystem::path(trace->dataFileRelativePath().value_or("")).filename().string();
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(file.rfind("massChromatogram-", 0), 0u) << file;
  // The stored path is relative to the library. Resolving it and looking on disk shows that the
  // points were written, not just the record.
  EXPECT_TRUE(std::filesystem::exists(library().URLForRelativePath(*trace->dataFileRelativePath()).value_or("")));
  EXPECT_GT(trace->yMax().value_or(0.0), 500.0);

  const DrawContainer::Drawables band = feedbackOf(*chromatogram);
  ASSERT_EQ(band.size(), 1u);
  const QRectF bounds = pathBounds(*band.front());
  EXPECT_LT(bounds.left(), apexTime);
  EXPECT_GT(bounds.right(), apexTime) << "the band covers the peak";
  ASSERT_TRUE(quantity() != nullptr);
  EXPECT_EQ(quantity()->typeOfQuantification(), 1u);
  EXPECT_NE(quantity()->value(), std::optional<double>(1234.0)) << "the quantity found again is stored";
  // A missing value counts as 0.0 and fails here, which the inequality above alone would let
  // through.
  EXPECT_GT(quantity()->value().value_or(0.0), 0.0);
}

TEST_F(PeptideQuantityDisplayTest, AChangingClickQuantifiesAndStoresTheOtherMode) {
  struct Case {
    std::uint64_t stored;
    bool changing;
    std::uint64_t shown;
  };
  for (const Case& c : {Case{1, true, 2}, Case{2, true, 1}, Case{2, false, 2}}) {
    // Each click may store another mode, so the starting mode is set again for every case. The
    // second case leaves 1 behind, for instance, while the third needs 2.
    quantity()->setTypeOfQuantification(c.stored);
    clickQuantity(peptide, c.changing);
    EXPECT_EQ(quantity()->typeOfQuantification(), c.shown) << c.stored << (c.changing ? " changing" : "");
  }
}

TEST_F(PeptideQuantityDisplayTest, ASecondClickReusesThePanesCancelsTheReconstructionAndReplacesTheTrace) {
  clickQuantity(peptide);
  ChromSpectrum_Display* chromatogram = chromatogramPane();
  ASSERT_NE(chromatogram, nullptr);
  ChromatogramSpectrum* firstTrace = chromatogram->shownTrace();
  ASSERT_NE(firstTrace, nullptr);
  // The test itself never starts this empty operation; it serves only to show whether the second
  // click cancels what the pane has registered.
  auto running = std::make_shared<BlockOperation>([] {});
  chromatogram->spectrumDisplayManager().setReconstructionOperation(running);
  // Counted after the first click has opened its panes, so an equal count later means that the
  // second click opened none.
  const std::size_t panes = paneCount();

  clickQuantity(peptide, true);
  EXPECT_EQ(chromatogramPane(), chromatogram);
  EXPECT_EQ(paneCount(), panes);
  EXPECT_EQ(linkCount(LinkKind::IonChromatogram), 1u);
  EXPECT_EQ(linkCount(LinkKind::PrecursorLink), 1u);
  EXPECT_TRUE(running->isCancelled());
  EXPECT_NE(chromatogram->shownTrace(), firstTrace);
  EXPECT_TRUE(firstTrace->isDeleted()) << "the trace no pane shows goes";
  EXPECT_EQ(feedbackOf(*chromatogram).size(), 1u);
}

TEST_F(PeptideQuantityDisplayTest, ARangeChosenInTheChromatogramPaneBecomesTheQuantityAndMovesTheBand) {
  clickQuantity(peptide, true);  // type 2: the integral over a range, which the pane may choose anew
  ChromSpectrum_Display* chromatogram = chromatogramPane();
  ASSERT_NE(chromatogram, nullptr);
  ASSERT_TRUE(chromatogram->quantityTransmitter());
  // Calls the pane's callback directly with a value and a range. The value is stored as given, not
  // integrated again, and the band must run from 0.3 to 0.45, hence the width of 0.15.
  chromatogram->quantityTransmitter()(4321.0F, 0.3, 0.45);
  EXPECT_EQ(quantity()->value(), std::optional<double>(4321.0));
  EXPECT_EQ(quantity()->typeOfQuantification(), 2u);
  const DrawContainer::Drawables band = feedbackOf(*chromatogram);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_NEAR(pathBounds(*band.front()).left(), 0.3, 1e-9);
  EXPECT_NEAR(pathBounds(*band.front()).width(), 0.15, 1e-9);
}

TEST_F(PeptideQuantityDisplayTest, ARangeDraggedOverTheTraceStoresItsIntegral) {
  clickQuantity(peptide, true);
  ChromSpectrum_Display* chromatogram = chromatogramPane();
  ASSERT_NE(chromatogram, nullptr);
  double now = 100.0;
  // The tracker reads the test's own clock, so the pauses between events are exact and need no
  // waiting. The lambda refers to the local variable, which must outlive the gesture.
  chromatogram->gestureTracker().setClock([&now] { return now; });
  const Rect region = chromatogram->paneLayout().spectrumDisplayRegion();
  // The region counts y from the bottom and Qt from the top, so y is flipped. With a pane height
  // of 200 and a region starting at 20 with height 100, the middle lies at 70 from the bottom and
  // at 130 for Qt.
  const auto at = [&](double fx) { return QPointF(region.x + fx * region.width, chromatogram->height() - (region.y + 0.5 * region.height)); };
  const auto send = [&](QEvent::Type type, QPointF point) {
    // Follows Qt's convention: a move names no causing button but reports the left one as held,
    // and a release names the left button with none held any more.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, chromatogram->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      held, Qt::NoModifier);
    // Delivered synchronously, so the pane has handled the event when this returns.
    QApplication::sendEvent(chromatogram, &event);
  };
  send(QEvent::MouseButtonPress, at(0.2));
  now += 0.3;
  send(QEvent::MouseMove, at(0.6));
  now += 0.3;
  send(QEvent::MouseButtonRelease, at(0.6));

  // The range in data units depends on the pane's pixels, so it is read from the selection instead
  // of being worked out from the fractions 0.2 and 0.6.
  const std::vector<Interval> selected = chromatogram->selections().getSelectionRanges();
  ASSERT_EQ(selected.size(), 1u);
  const double integral = integrateBetweenXAndX(*chromatogram->shownTrace(), selected.front().location, selected.front().end());
  // The integral is narrowed to float before the comparison, since the pane hands its quantity on
  // as a float.
  EXPECT_NEAR(quantity()->value().value_or(0.0), static_cast<float>(integral), 1e-3);
  const DrawContainer::Drawables band = feedbackOf(*chromatogram);
  ASSERT_EQ(band.size(), 1u);
  EXPECT_NEAR(pathBounds(*band.front()).left(), selected.front().location, 1e-9);
}

TEST_F(PeptideQuantityDisplayTest, ARelativePeakHeightShowsTheReferenceSpectrumWithTwoBandsAndStoresNothing) {
  // Type 3 is the relative peak height. It is stored for the heavy group, and the click goes to
  // that group's column, so the plain quantity beside it must stay as it was.
  storeQuantity(peptide, 0.5, 3, heavy->objectID());
  const std::optional<double> before = peptide->ionVolumeFor(run, heavy->objectID())->value();
  const std::optional<double> plainBefore = quantity()->value();
  clickQuantity(peptide, false, heavyColumn());
  auto* reference = dynamic_cast<Spectrum_Display*>(linkedPane(LinkKind::ReferenceIonSpectrum));
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(chromatogramPane(), nullptr);
  const DrawContainer::Drawables bands = feedbackOf(*reference);
  // The order counts: the peptide's band comes first, its partner's second.
  ASSERT_EQ(bands.size(), 2u) << "the peptide's peak and its partner's";
  EXPECT_NEAR(pathBounds(*bands[0]).center().x(), peptideMz, 0.05);
  EXPECT_NEAR(pathBounds(*bands[1]).center().x(), partnerMz, 0.05);
  const Rect shown = reference->spectrumDisplayManager().displayedDataBounds();
  // The view must reach at least 2.5 beyond the peptide's peak on the left and the partner's on
  // the right, give or take 0.01; a wider view passes too.
  EXPECT_LE(shown.x, peptideMz - 2.5 + 0.01);
  EXPECT_GE(shown.maxX(), partnerMz + 2.5 - 0.01);
  EXPECT_EQ(peptide->ionVolumeFor(run, heavy->objectID())->value(), before) << "nothing is stored";
  EXPECT_EQ(peptide->ionVolumeFor(run, heavy->objectID())->typeOfQuantification(), 3u);
  EXPECT_EQ(quantity()->value(), plainBefore);
}

TEST_F(PeptideQuantityDisplayTest, ClicksThatNameNoQuantityOfAPeptideWithSpectraChangeNothing) {
  struct Case {
    const char* what;
    std::optional<std::size_t> row;
    std::string column;
  };
  const std::size_t lonelyRow = rowOf(lonely);
  const Case cases[] = {
      {"no row", std::nullopt, quantityColumn()},
      {"no column", rowOf(peptide), ""},
      {"not a quantity column", rowOf(peptide), std::string(DatabaseSearchPeptide_DisplayManager::scoreColumn)},
      {"a chromatogram of no store", rowOf(peptide), "x-tessivane://other/Chromatogram/p1"},
      {"a peptide without fragment spectra", lonelyRow, quantityColumn()},
  };
  const std::size_t panes = paneCount();
  // The identifier is built from the group object, so it has to be taken before the group is
  // deleted.
  const std::string goneGroupColumn = heavyColumn();
  // Gives the heavy group a quantity first, so that the click concerns a column that once had a
  // value for this peptide.
  storeQuantity(peptide, 0.5, 1, heavy->objectID());
  ASSERT_TRUE(context().deleteObject(heavy).has_value());
  ASSERT_TRUE(context().save().has_value());
  const Case gone{"a reference group deleted since", rowOf(peptide), goneGroupColumn};
  for (const Case& c : {cases[0], cases[1], cases[2], cases[3], cases[4], gone}) {
    // Clears the selection so that a row selected earlier cannot stand in for the clicked one.
    manager->peptideTableController().setSelectionIndexes({});
    manager->setClickedCell(c.row, c.column);
    // Called directly because the cases include a click without a row, which a helper that takes a
    // peptide cannot express.
    manager->displayQuantityOfClickedCell(false, nullptr);
    EXPECT_EQ(paneCount(), panes) << c.what;
  }
  EXPECT_EQ(quantity()->value(), std::optional<double>(1234.0));
}

TEST_F(PeptideQuantityDisplayTest, ATraceWhosePointsCannotBeWrittenIsNotShownAndNothingIsStored) {
  // This click succeeds and gives the pane a trace and a stored quantity, which the failing click
  // below must leave alone.
  clickQuantity(peptide);
  ChromSpectrum_Display* chromatogram = chromatogramPane();
  ASSERT_NE(chromatogram, nullptr);
  const ChromatogramSpectrum* shown = chromatogram->shownTrace();
  const std::optional<double> stored = quantity()->value();
  // A plain file where the run's derived folder belongs.
  const std::filesystem::path folder =
      library().URLForRelativePath(derivedSpectrumRelativePath(*run, "probe").value_or("")).value_or("").parent_path();
  std::filesystem::remove_all(folder);
  // The temporary stream closes at the end of the statement, so the file exists before the click.
  // With a file of that name in place, no folder can be created there and no trace written below
  // it.
  std::ofstream(folder) << "in the way";

  clickQuantity(peptide, true);
  EXPECT_EQ(chromatogram->shownTrace(), shown) << "the pane keeps what it showed";
  EXPECT_EQ(quantity()->value(), stored);
  // The changing click would have stored type 2, so a remaining 1 shows that the mode was not
  // stored either.
  EXPECT_EQ(quantity()->typeOfQuantification(), 1u);
}

TEST_F(PeptideQuantityDisplayTest, ExcludingAndIncludingAQuantityChangesOnlyItsQuality) {
  // The clicked cell stays set, so both calls below act on the same quantity.
  manager->setClickedCell(rowOf(peptide), quantityColumn());
  manager->setClickedQuantityAcceptable(false);
  EXPECT_EQ(quantity()->acceptableQuality(), std::optional<bool>(false));
  EXPECT_EQ(quantity()->value(), std::optional<double>(1234.0));
  manager->setClickedQuantityAcceptable(true);
  EXPECT_EQ(quantity()->acceptableQuality(), std::optional<bool>(true));
}

TEST_F(PeptideQuantityDisplayTest, TheQuantificationViewShowsButDoesNotStore) {
  // Without a run the call returns null but still opens the fragment spectrum pane. The second
  // call then finds that pane and reuses it, which is why one precursor link is expected at the
  // end.
  EXPECT_EQ(manager->fragments().display(*fragment, *peptide, nullptr), nullptr) << "no chromatogram, no chromatogram pane";
  EXPECT_NE(linkedPane(LinkKind::PrecursorLink), nullptr);
  DisplayPane* shown = manager->fragments().display(*fragment, *peptide, run);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, chromatogramPane());
  EXPECT_EQ(quantity()->value(), std::optional<double>(1234.0));
  EXPECT_EQ(linkCount(LinkKind::PrecursorLink), 1u);
}

TEST_F(PeptideQuantityDisplayTest, OnlyWebAddressesAreOpenedAndTheEditorRestoresOnCancel) {
  struct Case {
    std::optional<std::string> address;
    bool option;
    bool opens;
    bool says;  // the editor tells why it did not open the address
  };
  // An address opens only with the scheme http or https, in upper or lower case, and without the
  // option. Otherwise the editor appears: silently when the option asked for it or no address is
  // stored, with a message when the address itself was refused.
  const Case cases[] = {
      {"https://search.example.org/result?id=7", false, true, false},
      {"HTTP://search.example.org/", false, true, false},
      {"https://search.example.org/result?id=7", true, false, false},
      {std::nullopt, false, false, false},
      {"javascript:alert(1)", false, false, true},
      {"file:///etc/passwd", false, false, true},
      {"search.example.org/result", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.value_or("(none)"));
    openedURLs.clear();
    result->setResultURLString(c.address);
    manager->resultLinks().openResultURL(c.option);
    EXPECT_EQ(openedURLs.size(), c.opens ? 1u : 0u);
    QDialog* editor = manager->resultLinks().searchResultURLEditor();
    // Opening the address and showing the editor exclude each other, so each case must end in
    // exactly one of them.
    EXPECT_EQ(editor != nullptr, !c.opens);
    if (editor == nullptr) continue;
    auto* field = qobject_cast<QLineEdit*>(findByTag(editor, DatabaseSearchPeptide_DisplayManager::urlFieldTag));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().toStdString(), c.address.value_or(""));
    // Asks whether the label would show if the editor were visible, so the answer does not depend
    // on the dialog being on screen.
    EXPECT_EQ(editor->findChild<QLabel*>("message")->isVisibleTo(editor), c.says);
    field->setText("https://typed.example.org/");
    // Cancelling discards the typed text and also removes the editor, so the next case starts
    // without one.
    manager->resultLinks().cancelNewSearchResultURL();
    EXPECT_EQ(manager->resultLinks().searchResultURLEditor(), nullptr);
    EXPECT_EQ(result->resultURLString(), c.address) << "Cancel keeps the stored URL";
  }
  // The option brings up the editor whatever address is stored, here the one left by the last
  // case.
  manager->resultLinks().openResultURL(true);
  ASSERT_NE(manager->resultLinks().searchResultURLEditor(), nullptr);
  qobject_cast<QLineEdit*>(findByTag(manager->resultLinks().searchResultURLEditor(), 1))->setText("https://typed.example.org/");
  manager->resultLinks().acceptNewSearchResultURL();
  EXPECT_EQ(result->resultURLString(), std::optional<std::string>("https://typed.example.org/"));
}

TEST_F(PeptideQuantityDisplayTest, LinkingWithDeletionTakesTheOldColumnsAtOnce) {
  // The column must be there at the start, or its absence below would prove nothing. A negative
  // index means that there is no such column.
  ASSERT_GE(pane->tableModel()->columnIndex(quantityColumn()), 0);
  Error error = Error::unsupported("untouched");
  // False says only that no quantification was started. The old columns and quantities are already
  // gone when the call returns, and the checks below run without letting the event loop turn.
  EXPECT_FALSE(manager->resultLinks().linkToChromatogram(nullptr, true, false, &error)) << "nothing to link starts nothing";
  EXPECT_LT(pane->tableModel()->columnIndex(quantityColumn()), 0);
  EXPECT_EQ(peptide->ionVolumeFor(run), nullptr) << "its quantities went with the columns";
}

}  // namespace
}  // namespace tessivane::testing
