// Tests of the spectrum pane's protein mass commands (the charge series of selected peaks with its
// report panel and the marks it leaves, a typed mass, the protein spectrum of a range), of the
// exports of the shown spectrum, and of centroiding it into a new stored spectrum beside the pane.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include "foundations/DataLibrary.h"
#include "numerics/spectrum/SpectrumModelFile.h"
#include "platform/core/ReportSink.h"
#include "platform/ops/BlockOperation.h"
#include "platform/ops/Operation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PrecursorSelection.h"
#include "stored/Spectrum.h"
#include "tessivane/displays/spectrum/ProteinEnvelope.h"
#include "tessivane/displays/spectrum/ProteinMassReportPanel.h"
#include "tessivane/displays/spectrum/ProteinMassSheets.h"
#include "tessivane/displays/spectrum/RowsGrid.h"
#include "tessivane/displays/spectrum/SpectrumDisplayExports.h"
#include "tessivane/displays/spectrum/SpectrumDisplayProteinMasses.h"
#include "tessivane/displays/spectrum/SpectrumDisplaySelections.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumPaneProteinMasses.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane::testing {
namespace {

using ProteinEnvelope::mzAtCharge;

// Each test builds a pane over a synthetic multiply charged protein spectrum, runs one of its
// commands and reads the result from the manager, from grid_ or from a sheet. Sheets come from two
// queues: the one for nullptr holds application-modal alerts, and the one for a pane holds the
// sheets shown on it. A test has to look in the right one, because the other reports no sheet.
class SpectrumProteinMassTest : public SpectrumDisplayWorld {
protected:
  void TearDown() override {
    // A test that stops at a failed ASSERT can leave its application-modal alert up. That queue
    // belongs to no pane, so the alert is closed here or the next test would find it.
    for (QDialog* shown : {SheetQueue::forWindow(nullptr).currentSheet()})
      if (shown != nullptr) shown->reject();
    // The grid is a member of the fixture and outlives TearDown, so its rows are emptied first.
    // The managers it holds are then let go while everything the base class set up still stands.
    grid_.rows.clear();
    SpectrumDisplayWorld::TearDown();
  }

  SpectrumSingle& proteinSpectrum() {
    return storedSpectrum("Spectrum", ProteinEnvelope::points(true), ProteinEnvelope::model());
  }

  // A shown pane of spectrum in the grid's first row.
  Spectrum_Display& placedPane(SpectrumSingle& spectrum, std::string nib = "SpectrumView") {
    // The nib name selects the kind of pane. Fragment spectra pass "FragSpectrumView" and the rest
    // use the default.
    auto manager = makeManager<Spectrum_DisplayManager>(paneEnvironment, std::move(nib), &spectrum);
    manager->setDeviceWidth(800);
    manager->setParentViewController(&grid_);
    grid_.addViewOfViewControllerAsColumnBeforeColumnInRow(manager, 0, 0);
    // Placing the pane is itself recorded as an addition. The record is emptied so that tests
    // comparing it see only what a command added.
    grid_.added.clear();
    auto* pane = dynamic_cast<Spectrum_Display*>(manager->view());
    EXPECT_NE(pane, nullptr);
    // The pane gets a real size and is shown before drawing, since the tests read drawn elements
    // and visible m/z ranges.
    pane->resize(800, 400);
    pane->show();
    manager->drawSpectrum();
    return *pane;
  }

  // The alert shown application-modal now, closed once read.
  static std::pair<QString, QString> takeApplicationAlert() {
    // With no sheet up, or a sheet that is no Alert, the result is a pair of empty strings. A
    // missing alert therefore fails the text comparison in the caller instead of crashing here.
    auto* alert = dynamic_cast<Alert*>(SheetQueue::forWindow(nullptr).currentSheet());
    if (alert == nullptr) return {};
    std::pair<QString, QString> texts{alert->messageText(), alert->informativeText()};
    alert->reject();
    // Events still pending from the close are run now, so that the next case in a loop starts
    // without this alert.
    QApplication::processEvents();
    return texts;
  }

  static QDialog* sheetOf(Spectrum_Display& pane) { return SheetQueue::forWindow(&pane).currentSheet(); }

  static void type(QDialog& sheet, int tag, const QString& text) {
    // Fields are found by tag, not by name or position. An ASSERT needs a function returning void
    // and leaves only this helper, so the calling test goes on after a failure here.
    auto* field = qobject_cast<QLineEdit*>(findByTag(&sheet, tag));
    ASSERT_NE(field, nullptr);
    field->setText(text);
  }

  static void press(QDialog& sheet, int tag) {
    auto* button = qobject_cast<QPushButton*>(findByTag(&sheet, tag));
    ASSERT_NE(button, nullptr);
    // A real click runs the handler connected to the button, and the events after it let the sheet
    // close before the caller looks at the outcome.
    button->click();
    QApplication::processEvents();
  }

  // Static, so that the save callback in the failed-save test can use it on the context it is
  // handed. A failed fetch counts as no spectra.
  static std::vector<SpectrumSingle*> spectraIn(ManagedObjectContext& context) {
    std::vector<SpectrumSingle*> spectra;
    for (ManagedObject* object : context.executeFetchRequest(FetchRequest{.entityName = "SpectrumSingle"}).value_or(ObjectList{}))
      if (auto* spectrum = dynamic_cast<SpectrumSingle*>(object)) spectra.push_back(spectrum);
    return spectra;
  }

  std::size_t spectraNamed(const std::string& name) {
    std::size_t count = 0;
    // Asks the context afresh at each call, so a spectrum taken back by a command is no longer
    // counted. A spectrum without name counts as one with an empty name.
    for (SpectrumSingle* spectrum : spectraIn(context()))
      if (spectrum->spectrumName().value_or(std::string()) == name) ++count;
    return count;
  }

  // Stands in for the window's grid. It keeps the managers in rows and describes each addition as
  // text in added. managerAt takes the column first, then the row: managerAt(0, 1) is the first
  // pane of the second row.
  RowsGrid grid_;
};

TEST_F(SpectrumProteinMassTest, SelectedPeaksOfAChargeSeriesProjectTheirMassWithAReport) {
  Spectrum_Display& pane = placedPane(proteinSpectrum());
  Spectrum_DisplayManager& manager = pane.spectrumDisplayManager();
  // Each range reaches 0.5 to either side of the expected peak. For a mass of 20,000 the peak of
  // charge 11 lies near 20,000 / 11 + 1.007 = 1819.2 and that of charge 10 near 2001.0, so neither
  // range touches the other peak.
  pane.selections().addSelectionFromXToX(mzAtCharge(11) - 0.5, mzAtCharge(11) + 0.5);
  pane.selections().addSelectionFromXToX(mzAtCharge(10) - 0.5, mzAtCharge(10) + 0.5);
  pane.selections().addSelectionFromXToX(1599.5, 1600.5);  // the stray peak, which belongs to no series
  ASSERT_TRUE(pane.validateAction("calculateProteinMass:"));
  pane.performAction("calculateProteinMass:", nullptr);

  // A successful calculation uses up the selections, just as a refused one does in the next test.
  EXPECT_TRUE(pane.selections().getSelectionRanges().empty());
  ASSERT_TRUE(manager.projectedProteinMasses().has_value());
  ASSERT_EQ(manager.projectedProteinMasses()->size(), 1u);
  const ProjectedProteinMass& found = manager.projectedProteinMasses()->front();
  EXPECT_NEAR(found.proteinMass, ProteinEnvelope::mass, 0.5);
  ASSERT_TRUE(found.supportingDataPoints.has_value());
  // Three peaks were selected, but only the two of the series support the mass. The stray one
  // turns up in the report under the unassigned ions.
  EXPECT_EQ(found.supportingDataPoints->size(), 2u);
  ProteinMassReportPanel* panel = manager.proteinMasses().infoPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->objectName(), QStringLiteral("InfoPanel"));
  // Qt::Tool is made of several bits and testFlag asks for all of them, so a plain window or
  // dialog would not pass.
  EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Tool));
  const QString report = panel->textView()->toPlainText();
  EXPECT_TRUE(report.contains(QStringLiteral("charge state: 11"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("charge state: 10")));
  EXPECT_TRUE(report.contains(QStringLiteral("Unassigned ions: ")));

  // The info layer marks the charges shown and writes the legend.
  std::size_t bars = 0;
  std::vector<std::string> legend;
  // Paths are counted as charge marks, and texts only if they begin with the legend's prefix, so
  // other labels on the layer do not disturb the counts. Anything that is no DrawElement is
  // skipped.
  for (const auto& drawable : manager.infoDisplayManager().view()->drawElements()) {
    const auto* element = dynamic_cast<const DrawElement*>(drawable.get());
    if (element == nullptr) continue;
    if (std::holds_alternative<BezierPath>(element->graphic())) ++bars;
    if (const auto* text = std::get_if<AttributedText>(&element->graphic()))
      if (text->string().starts_with("Protein mass: ")) legend.push_back(text->string());
  }
  // Marks are drawn for all charges in view, not just for the two selected peaks: 14 - 8 + 1 = 7.
  EXPECT_EQ(bars, 7u) << "charges 8 to 14 lie in the shown range";
  EXPECT_EQ(legend.size(), 1u);

  // Deleting them leaves nothing to delete.
  ASSERT_TRUE(pane.validateAction("deleteProjectedProteinMasses:"));
  pane.performAction("deleteProjectedProteinMasses:", nullptr);
  // Deleting leaves no value at all rather than an empty list, and the delete command is disabled
  // again with it.
  EXPECT_FALSE(manager.projectedProteinMasses().has_value());
  EXPECT_FALSE(pane.validateAction("deleteProjectedProteinMasses:"));
}

TEST_F(SpectrumProteinMassTest, TooFewOrEqualPeaksAreRefusedAndTheSelectionsGoAllTheSame) {
  Spectrum_Display& pane = placedPane(proteinSpectrum());
  Spectrum_DisplayManager& manager = pane.spectrumDisplayManager();
  // An earlier projection is in place before the refusals, to show that a failed calculation
  // leaves it as it was.
  const std::vector<ProjectedProteinMass> earlier{{.proteinMass = 12'000.0, .proteinMassStandardDeviation = 0.0, .supportingDataPoints = {}}};
  manager.setProjectedProteinMasses(earlier);
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> ranges;
    QString informative;
  };
  // The first case has too few ranges. The second has two ranges, 1.0 and 0.6 wide, around the
  // same peak, so the count of ranges is enough but the count of different peaks is one. Each has
  // its own wording.
  const Case cases[] = {
      {"one range", {{mzAtCharge(11) - 0.5, mzAtCharge(11) + 0.5}},
       QStringLiteral("At least two peaks have to be selected to calculate a protein mass from multiply charged ions.")},
      {"two ranges over one peak", {{mzAtCharge(11) - 0.5, mzAtCharge(11) + 0.5}, {mzAtCharge(11) - 0.3, mzAtCharge(11) + 0.3}},
       QStringLiteral("At least two different peaks have to be selected to calculate a protein mass from multiply charged ions.")},
  };
  for (const Case& c : cases) {
    for (const auto& [from, to] : c.ranges) pane.selections().addSelectionFromXToX(from, to);
    // Called directly, without asking validateAction, so the refusal comes from the calculation
    // itself.
    pane.proteinMasses().calculateProteinMass();
    const auto [message, informative] = takeApplicationAlert();
    EXPECT_EQ(message, QStringLiteral("The protein mass can not be calculated.")) << c.what;
    EXPECT_EQ(informative, c.informative) << c.what;
    // The selections must be gone after each refusal, which also lets the next case start with its
    // own ranges alone.
    EXPECT_TRUE(pane.selections().getSelectionRanges().empty()) << c.what;
    EXPECT_EQ(manager.projectedProteinMasses(), earlier) << c.what;
  }
}

TEST_F(SpectrumProteinMassTest, ATypedMassReplacesTheProjectionsAndCancelKeepsThem) {
  Spectrum_Display& pane = placedPane(proteinSpectrum());
  Spectrum_DisplayManager& manager = pane.spectrumDisplayManager();
  struct Case {
    const char* what;
    QString typed;
    int button;
    std::optional<double> mass;  // the only projection afterwards, or none changed
  };
  // The typed 0 and the text "heavy" belong together: a number equal to zero is accepted as a
  // mass, while text that can't be read as a number changes nothing.
  const Case cases[] = {
      {"a typed mass", QStringLiteral("18500.5"), ProteinMassSheets::okMassTag, 18'500.5},
      {"a typed 0 is kept as typed", QStringLiteral("0"), ProteinMassSheets::okMassTag, 0.0},
      {"cancel", QStringLiteral("9000"), ProteinMassSheets::cancelMassTag, std::nullopt},
      {"text that is no number", QStringLiteral("heavy"), ProteinMassSheets::okMassTag, std::nullopt},
  };
  for (const Case& c : cases) {
    // Set again for each case, since an accepted mass replaces it. The deviation of 1.0 marks this
    // projection as the old one, because a typed mass comes with a deviation of 0.0.
    manager.setProjectedProteinMasses(std::vector<ProjectedProteinMass>{{.proteinMass = 7'000.0, .proteinMassStandardDeviation = 1.0, .supportingDataPoints = {}}});
    pane.performAction("defineProjectedProteinMass:", nullptr);
    QDialog* sheet = sheetOf(pane);
    ASSERT_NE(sheet, nullptr) << c.what;
    EXPECT_EQ(sheet->objectName(), QStringLiteral("ProteinMassSheet"));
    type(*sheet, ProteinMassSheets::massTag, c.typed);
    press(*sheet, c.button);
    // Without an expected mass the projection set above must still be there, hence 7,000.
    const double expected = c.mass.value_or(7'000.0);
    ASSERT_EQ(manager.projectedProteinMasses()->size(), 1u) << c.what;
    EXPECT_EQ(manager.projectedProteinMasses()->front().proteinMass, expected) << c.what;
    EXPECT_EQ(manager.projectedProteinMasses()->front().proteinMassStandardDeviation, c.mass ? 0.0 : 1.0) << c.what;
  }
}

TEST_F(SpectrumProteinMassTest, TheProteinSpectrumOfOneRangeOpensBelowOnTheModelGrid) {
  SpectrumSingle& shown = proteinSpectrum();
  Spectrum_Display& pane = placedPane(shown);
  // For a mass of 20,000 this range holds the peaks of charge 14, near 1429.6, up to charge 8,
  // near 2501.0. Charges 15 and 7 would fall outside, near 1334.3 and 2858.1.
  pane.selections().addSelectionFromXToX(1420.0, 2540.0);
  pane.performAction("defineProteinMassReconstruction:", nullptr);
  QDialog* sheet = sheetOf(pane);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->objectName(), QStringLiteral("ProteinMassReconstructionSheet"));
  // The lower field starts at the range's start less the proton mass.
  EXPECT_NEAR(ProteinMassSheets::fieldNumber(*sheet, ProteinMassSheets::lowerMassTag).value_or(0.0), 1420.0 - ProteinEnvelope::protonMass, 1e-3);
  type(*sheet, ProteinMassSheets::lowerMassTag, QStringLiteral("20100"));
  // The larger mass goes into the lower field on purpose. The result must still run from 19,900 to
  // 20,100.
  type(*sheet, ProteinMassSheets::upperMassTag, QStringLiteral("19900"));
  press(*sheet, ProteinMassSheets::okRangeTag);

  // The pane sits in row 0, so a new row at index 1 is the one directly below it.
  ASSERT_EQ(grid_.added, (std::vector<std::string>{"row before 1"}));
  auto& made = dynamic_cast<Spectrum_DisplayManager&>(*grid_.managerAt(0, 1));
  SpectrumSingle* rebuilt = made.spectrum();
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_FALSE(rebuilt->isPermanent());
  EXPECT_EQ(rebuilt->spectrumName(), shown.spectrumName().value_or("") + ", reconstructed");
  EXPECT_TRUE(rebuilt->dataFileRelativePath().value_or("").find("proteinSpectrum-20000-") != std::string::npos)
      << rebuilt->dataFileRelativePath().value_or("");
  const std::vector<XYPoint>& points = rebuilt->dataArray();
  // Masses where no charge meets a peak sum to nothing, and points of no intensity are not stored.
  ASSERT_GT(points.size(), 100u);
  // The tolerance of 0.01 is half a grid step.
  EXPECT_GE(points.front().x, 19'900.0 - 0.01);
  EXPECT_LE(points.back().x, 20'100.0 + 0.01);
  EXPECT_NEAR(points[1].x - points[0].x, 0.02, 1e-6) << "the model's grid";
  // The peaks of all charges in the range add up at the true mass, so the highest point has to lie
  // there.
  const XYPoint highest = *std::max_element(points.begin(), points.end(), [](const XYPoint& a, const XYPoint& b) { return a.y < b.y; });
  EXPECT_NEAR(highest.x, ProteinEnvelope::mass, 0.5);
  EXPECT_FALSE(pane.selections().getSelectionRanges().empty()) << "the selection stays";

  // The same masses and ranges in the other order give the same spectrum.
  Expected<SpectrumSingle*> again = pane.spectrumDisplayManager().proteinMasses().reconstructProteinSpectrum(19'900.0, 20'100.0, 2540.0, 1420.0);
  ASSERT_TRUE(again.has_value());
  // The points are compared exactly, not within a tolerance, so both bounds must be put in order
  // before any summing.
  EXPECT_EQ((*again)->dataArray(), points);
  EXPECT_NE((*again)->dataFileRelativePath(), rebuilt->dataFileRelativePath()) << "each has a file of its own";
}

TEST_F(SpectrumProteinMassTest, ARangeMustBeSelectedOnceAndTheMassesMustBeNumbers) {
  Spectrum_Display& pane = placedPane(proteinSpectrum());
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> ranges;
    QString informative;
  };
  const Case cases[] = {
      {"none", {}, QStringLiteral("The data range the protein spectrum should be reconstructed from must be selected first.")},
      {"two", {{1500.0, 1600.0}, {1700.0, 1800.0}},
       QStringLiteral("Only one data range must be selected for the reconstruction of a protein spectrum.")},
  };
  for (const Case& c : cases) {
    // The ranges of the case before are removed first, or the count under test would be wrong.
    pane.selections().removeAllSelections();
    for (const auto& [from, to] : c.ranges) pane.selections().addSelectionFromXToX(from, to);
    pane.proteinMasses().defineProteinMassReconstruction();
    const auto [message, informative] = takeApplicationAlert();
    EXPECT_EQ(message, QStringLiteral("The protein spectrum can not be reconstructed.")) << c.what;
    EXPECT_EQ(informative, c.informative) << c.what;
  }
  Spectrum_DisplayManager& manager = pane.spectrumDisplayManager();
  // A mass that is not a number is refused with an error instead of being used as a grid bound.
  EXPECT_FALSE(manager.proteinMasses().reconstructProteinSpectrum(std::nan(""), 20'000.0, 1500.0, 1600.0).has_value());
  // At the grid step of 0.02 this span would need about 50 trillion points, so the request has to
  // be turned down before memory is taken for them.
  EXPECT_FALSE(manager.proteinMasses().reconstructProteinSpectrum(1.0e6, 1.0e12, 1500.0, 1600.0).has_value()) << "too many grid points";
  // None of the refusals above may leave a new pane behind.
  EXPECT_TRUE(grid_.added.empty());
}

TEST_F(SpectrumProteinMassTest, TheStopCommandCancelsAnUnfinishedReconstructionOnly) {
  Spectrum_Display& pane = placedPane(proteinSpectrum());
  EXPECT_FALSE(pane.validateAction("stopReconstruction:"));
  // The operation is never started, so it counts as unfinished for as long as the test needs. The
  // test keeps its own share of it to ask about the cancelling afterwards.
  auto running = std::make_shared<BlockOperation>([] {});
  pane.spectrumDisplayManager().setReconstructionOperation(running);
  ASSERT_TRUE(pane.validateAction("stopReconstruction:"));
  pane.performAction("stopReconstruction:", nullptr);
  EXPECT_TRUE(running->isCancelled());
}

TEST_F(SpectrumProteinMassTest, CentroidingMakesANamedDisplayOnlySpectrumRightOfThePane) {
  SpectrumSingle& shown = proteinSpectrum();
  Spectrum_Display& pane = placedPane(shown);
  ASSERT_TRUE(pane.validateAction("centroidSpectrum:"));
  pane.performAction("centroidSpectrum:", nullptr);
  // The new pane goes into the same row, directly right of the pane it was made from, whereas a
  // reconstruction opens in a row below.
  ASSERT_EQ(grid_.added, (std::vector<std::string>{"column 1 of row 0"}));
  SpectrumSingle* centroided = dynamic_cast<Spectrum_DisplayManager&>(*grid_.managerAt(1, 0)).spectrum();
  ASSERT_NE(centroided, nullptr);
  EXPECT_EQ(centroided->entity().name(), "Spectrum");
  EXPECT_TRUE(centroided->centroided().value_or(false));
  EXPECT_FALSE(centroided->isPermanent());
  EXPECT_EQ(centroided->spectrumName(), shown.spectrumName().value_or("") + "-c");
  // The shown range is carried over from the source and not narrowed to the first and last
  // centroid.
  EXPECT_EQ(centroided->startX(), shown.startX());
  EXPECT_EQ(centroided->endX(), shown.endX());
  // At least one centroid for each charge from 8 to 14. The bound is open upwards because the
  // stray peak may add another.
  EXPECT_GE(centroided->dataArray().size(), 7u);

  // Centroiding again makes a second spectrum with a file of its own; a centroided one is told so.
  pane.exports().centroidSpectrum();
  // The row now holds the source pane, the second result and the first one. The newest is put at
  // column 1 and pushes the earlier one to column 2, which is why column 1 is read again below.
  ASSERT_EQ(grid_.rows.front().size(), 3u);
  SpectrumSingle* second = dynamic_cast<Spectrum_DisplayManager&>(*grid_.managerAt(1, 0)).spectrum();
  EXPECT_NE(second->dataFileRelativePath(), centroided->dataFileRelativePath());
  Spectrum_Display& centroidedPane = *dynamic_cast<Spectrum_Display*>(grid_.managerAt(1, 0)->view());
  centroidedPane.exports().centroidSpectrum();
  // This notice is a sheet on the centroided pane, not an application-modal alert, and is
  // informational since nothing has failed.
  auto* told = dynamic_cast<Alert*>(SheetQueue::forWindow(&centroidedPane).currentSheet());
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(told->messageText(), QStringLiteral("The spectrum is already centroided."));
  EXPECT_EQ(told->alertStyle(), Alert::Style::informational);
  told->reject();
}

TEST_F(SpectrumProteinMassTest, AFailedSaveTakesTheCentroidedSpectrumAndItsFileBack) {
  SpectrumSingle& shown = proteinSpectrum();
  // Without a name the result can't take its name from the source, so this also covers the
  // fallback to "Spectrum" with "-c" added.
  shown.setSpectrumName(std::nullopt);
  Spectrum_Display& pane = placedPane(shown);
  std::optional<std::filesystem::path> written;
  // Replaces the save with one that fails. By the time it runs the new spectrum is already in the
  // context, so its file path is noted here, as the spectrum itself will be gone afterwards.
  pane.exports().setContextSave([&written](ManagedObjectContext& context) -> Expected<void> {
    for (SpectrumSingle* spectrum : spectraIn(context))
      if (spectrum->spectrumName() == "Spectrum-c") written = spectrum->dataFileURL();
    return unexpected(Error::internal("the disk is full"));
  });
  pane.exports().centroidSpectrum();
  const auto [message, informative] = takeApplicationAlert();
  EXPECT_EQ(message, QStringLiteral("The spectrum has not been centroided !"));
  // The alert has a text of its own and does not pass on the error's "the disk is full".
  EXPECT_EQ(informative, QStringLiteral("The centroided spectrum could not be saved."));
  // Taking back covers three things: the object in the context, its file on disk and the pane,
  // which must not have been added.
  EXPECT_EQ(spectraNamed("Spectrum-c"), 0u);
  ASSERT_TRUE(written.has_value()) << "a spectrum without name is named Spectrum-c";
  EXPECT_FALSE(std::filesystem::exists(*written));
  EXPECT_TRUE(grid_.added.empty());
}

TEST_F(SpectrumProteinMassTest, ACentroidedFragmentSpectrumKeepsItsPrecursorsAndAcquisition) {
  FragmentSpectrum& fragment = storedSpectrum<FragmentSpectrum>("FragmentSpectrum", ProteinEnvelope::points(true), ProteinEnvelope::model());
  fragment.setCollisionEnergy(35.0);
  fragment.setFragmentationLevel(2);
  fragment.setTime(12.5);
  // The precursor is an object of its own in the context, linked to the fragment spectrum through
  // a relationship that reports whether the insertion worked.
  PrecursorSelection* precursor = context().insertNewObject<PrecursorSelection>("PrecursorSelection").value();
  precursor->setMz(801.4);
  ASSERT_TRUE(fragment.mutablePrecursorSelections().insert(precursor).has_value());
  Spectrum_Display& pane = placedPane(fragment, "FragSpectrumView");
  pane.exports().centroidSpectrum();
  ASSERT_EQ(grid_.added, (std::vector<std::string>{"column 1 of row 0"}));
  // The copy must be a FragmentSpectrum too. A plain spectrum would make this cast null, having no
  // place for the precursors and the collision energy.
  auto* copy = dynamic_cast<FragmentSpectrum*>(dynamic_cast<Spectrum_DisplayManager&>(*grid_.managerAt(1, 0)).spectrum());
  ASSERT_NE(copy, nullptr);
  // The new pane is of the same kind as the one it came from.
  EXPECT_EQ(grid_.managerAt(1, 0)->nibName(), "FragSpectrumView");
  EXPECT_EQ(copy->collisionEnergy(), 35.0);
  EXPECT_EQ(copy->fragmentationLevel(), 2);
  EXPECT_EQ(copy->time(), 12.5);
  // Pointers are compared, so both spectra must refer to the same precursor object and not to a
  // duplicate.
  EXPECT_EQ(copy->precursorSelections(), (std::vector<PrecursorSelection*>{precursor}));
  EXPECT_TRUE(copy->centroided().value_or(false));
}

TEST_F(SpectrumProteinMassTest, ExportsOfASpectrumWithoutRunAndToAnUnwritablePlace) {
  SpectrumSingle& shown = proteinSpectrum();
  Spectrum_Display& pane = placedPane(shown);
  EXPECT_FALSE(pane.validateAction("exportMascotMGFFile:")) << "a spectrum of no run";
  // The export is called although its command is disabled, to show that it checks for the run
  // itself and answers with a sheet on the pane.
  pane.exports().exportMascotMGFFile();
  auto* refused = dynamic_cast<Alert*>(sheetOf(pane));
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->messageText(), QStringLiteral("The fragment spectrum list can not be exported."));
  EXPECT_EQ(refused->informativeText(), QStringLiteral("No chromatogram found."));
  EXPECT_EQ(refused->alertStyle(), Alert::Style::critical);
  refused->reject();
  // The first alert has to be closed and its events run, or sheetOf would still return it when the
  // failed save is checked below.
  QApplication::processEvents();

  // The description file holds the spectrum's own model; a folder in its place is refused.
  const std::filesystem::path file = library().URLforLibraryFolder() / "shown.dataModel";
  ASSERT_TRUE(pane.exports().saveSpectrumModelTo(file));
  const Expected<SpectrumModelFileContents> read = SpectrumModelFile::read(file);
  ASSERT_TRUE(read.has_value()) << read.error().description();
  EXPECT_TRUE(read->spectrumModel.has_value());
  // For a plain spectrum only the spectrum model is written, and the fragment model is absent when
  // the file is read back.
  EXPECT_FALSE(read->fragmentSpectrumModel.has_value());
  const std::filesystem::path folder = library().URLforLibraryFolder() / "a folder.dataModel";
  // A folder with the file's name makes the write fail on any system, without relying on access
  // rights.
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(pane.exports().saveSpectrumModelTo(folder));
  auto* failed = dynamic_cast<Alert*>(sheetOf(pane));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->messageText(), QStringLiteral("Could not save the spectrum description."));
  // The reason depends on the system, so the test asks only that one is given.
  EXPECT_FALSE(failed->informativeText().isEmpty());
  failed->reject();
}

}  // namespace
}  // namespace tessivane::testing
