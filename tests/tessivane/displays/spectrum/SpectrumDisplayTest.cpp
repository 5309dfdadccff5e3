// Tests of the spectrum curve and the spectrum pane manager on stored spectra: the curve as round
// paths of about 40 points with its bounds and colours, nothing drawn for a spectrum without points,
// zero lines, sticks, magnifiers, overlays scaled against the pane and styled as the top overlay,
// linked panes following each other once, the saved state and its bad input, copies, mutation,
// deletion with undo, the pasteboard type by spectrum class, the display factory's rows and the
// info layer's peak labels and magnifier brackets, placed inside it without overlap.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <typeinfo>

#include <gtest/gtest.h>

#include <QtCore/QMimeData>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/ResultIntent.h"
#include "platform/core/UndoManager.h"
#include "stored/ChromatogramSpectrum.h"
#include "stored/FragmentSpectrum.h"
#include "stored/Spectrum.h"
#include "stored/SpectrumView.h"
#include "numerics/spectrum/SpectrumModel.h"
#include "stored/runs/ChromatogramDerivedTraces.h"
#include "support/stored/SyntheticRun.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/graph/Axis_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumArchiveValues.h"
#include "tessivane/displays/spectrum/SpectrumInfo_DisplayManager.h"
#include "tessivane/displays/spectrum/rules/CurveRuns.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/rules/Rects.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/displays/spectrum/SpectrumDisplayWorld.h"

namespace tessivane::testing {
namespace {

// The curve elements of a drawing: those with a path of the curve's style (round caps and joins)
// and no transparency below 1, in order; the zero lines come last with alpha 0.25.
std::vector<const DrawElement*> pathElements(const DrawContainer::Drawables& drawables) {
  // Any DrawElement that holds a BezierPath is taken, in drawing order, whatever its colour or
  // width; texts and other drawables are passed over. The pointers are borrowed from the
  // drawables, so take a new list after a redraw.
  std::vector<const DrawElement*> elements;
  for (const auto& drawable : drawables)
    if (const auto* element = dynamic_cast<const DrawElement*>(drawable.get()); element != nullptr &&
        std::holds_alternative<BezierPath>(element->graphic()))
      elements.push_back(element);
  return elements;
}

// Adds nothing to the world it derives from; it gives the tests below a suite name of their own.
class SpectrumDisplayTest : public SpectrumDisplayWorld {};

// Draws 2001 points and checks the curve against the partition that curveRuns gives for the number
// of points drawn. The pane and the test have to use the same partition, so a change of the run
// length needs no change here.
TEST_F(SpectrumDisplayTest, TheCurveIsDrawnAsJoinedRoundPathsInTheSpectrumColour) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 420.0, 0.01, {405.0, 412.0}));
  auto pane = paneFor(spectrum);
  pane->drawSpectrum();

  const Rect bounds = pane->displayedDataBounds();
  EXPECT_DOUBLE_EQ(bounds.x, 400.0);
  EXPECT_NEAR(bounds.maxX(), 420.0, 1e-9);
  EXPECT_NEAR(bounds.maxY(), 1000.0, 1e-6);
  const std::vector<XYPoint>& drawn = pane->pointsOfDrawnSpectrum();
  ASSERT_GT(drawn.size(), 40u);
  EXPECT_LE(drawn.size(), 2u * 1000u + 4u);  // bound by the device width, not the 2001 points

  const std::vector<const DrawElement*> curve = pathElements(pane->drawObjects());
  const std::vector<CurveRun> runs = curveRuns(drawn.size());
  // The loop indexes curve by the runs, so the sizes have to agree before it starts. Equal sizes
  // also mean that this range, which starts at x 400, got no zero line.
  ASSERT_EQ(curve.size(), runs.size());
  const QColor spectrumColour = ColorManager(UserDefaults::standard()).colorOfSpectrum();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const BezierPath& path = std::get<BezierPath>(curve[i]->graphic());
    EXPECT_EQ(path.lineCap, Qt::RoundCap);
    EXPECT_EQ(path.lineJoin, Qt::RoundJoin);
    // One path element for each point of the run: a move to the first and a line to each later
    // one. A cubic segment would count as three elements and break the equality.
    EXPECT_EQ(path.path.elementCount(), static_cast<int>(runs[i].count));
    EXPECT_EQ(path.path.elementAt(0).x, drawn[runs[i].first].x);  // each run starts where the last ended
    ASSERT_TRUE(curve[i]->color().has_value());
    // QColor::rgb() gives an opaque value, so this compares the hue of the curve and says nothing
    // about its transparency.
    EXPECT_EQ(NamedColors::resolve(*curve[i]->color(), false).rgb(), spectrumColour.rgb());
  }
  EXPECT_EQ(pane->graphView()->drawElements().size(), pane->drawObjects().size());
}

TEST_F(SpectrumDisplayTest, ASpectrumWithoutPointsDrawsNothingAndKeepsTheBounds) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}));
  auto pane = paneFor(spectrum);
  // A real drawing comes first, so that there are bounds and elements to lose. On a pane that had
  // drawn nothing, the comparisons below would hold whatever the empty spectrum did.
  pane->drawSpectrum();
  const Rect before = pane->displayedDataBounds();
  const std::size_t elements = pane->drawObjects().size();

  SpectrumSingle& empty = newSpectrum("Spectrum");
  pane->spectrumView()->setSpectrum(&empty);
  // Three ways into drawing are tried, the whole spectrum, a given range and a redraw, because
  // each has to stop before it touches the bounds or the elements. The range 100 to 200 lies away
  // from the old one, so taking it over would show.
  pane->drawSpectrum();
  pane->drawSpectrumFromXToX(100.0, 200.0);
  pane->redrawSpectrum();
  EXPECT_EQ(pane->displayedDataBounds(), before);
  EXPECT_EQ(pane->drawObjects().size(), elements);

  pane->spectrumView()->setSpectrum(&spectrum);  // a range that is not finite draws nothing either
  // The spectrum with points has to be back in the view by now. With the empty one still shown,
  // nothing would be drawn in any case and the refusal would say nothing about the range.
  pane->drawSpectrumFromXToX(std::nan(""), 405.0);
  pane->drawSpectrumFromXToXFromYToYConsideringLabels(401.0, 402.0, 0.0, INFINITY, false);
  EXPECT_EQ(pane->displayedDataBounds(), before);
  EXPECT_EQ(pane->drawObjects().size(), elements);
}

TEST_F(SpectrumDisplayTest, RangesAcrossZeroGetFaintZeroLinesAndNarrowRangesAreWidened) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(-10.0, 10.0, 0.01, {-5.0, 5.0}));
  auto pane = paneFor(spectrum);
  // Zero lies inside both ranges, -8 to 8 and -100 to 1200, so both lines are due. They follow the
  // curve in the list: the vertical one is last but one, the horizontal one last.
  pane->drawSpectrumFromXToXFromYToY(-8.0, 8.0, -100.0, 1200.0);
  const auto elements = pathElements(pane->drawObjects());
  // Guards the index size() - 2 below, which is unsigned and would wrap to a huge value for a
  // shorter list.
  ASSERT_GE(elements.size(), 2u);
  for (const DrawElement* zeroLine : {elements[elements.size() - 2], elements.back()}) {
    ASSERT_TRUE(zeroLine->color().has_value());
    EXPECT_NEAR(NamedColors::resolve(*zeroLine->color(), false).alphaF(), 0.25, 0.01);
  }
  const BezierPath& vertical = std::get<BezierPath>(elements[elements.size() - 2]->graphic());
  // The ends of the line are elements 1 and 2 of the path, bottom before top, and they reach over
  // the whole y range that was asked for.
  EXPECT_EQ(QPointF(vertical.path.elementAt(1)), QPointF(0.0, -100.0));
  EXPECT_EQ(QPointF(vertical.path.elementAt(2)), QPointF(0.0, 1200.0));

  const double u = spectrum.xUncertaintyAtX(5.0);
  ASSERT_GT(u, 0.0);
  pane->drawSpectrumFromXToX(5.0, 5.0 + u / 2.0);  // narrower than the uncertainty
  // The range is widened to the uncertainty at its upper end, 5 + u / 2, and not to the u taken at
  // 5. The two can differ by more than the 1e-12 allowed here.
  EXPECT_NEAR(pane->displayedDataBounds().width, spectrum.xUncertaintyAtX(5.0 + u / 2.0), 1e-12);
}

TEST_F(SpectrumDisplayTest, CentroidsAreSticksWhileTheModelledProfileIsOff) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", {{100.0, 5.0}, {200.0, 7.0}, {300.0, 9.0}});
  spectrum.setCentroided(true);
  // The defaults are shared by the whole process, so the value is set just for this drawing and
  // removed right after it. Left behind, it would turn later tests' centroids into sticks.
  ASSERT_TRUE(UserDefaults::standard().setObject("modelSpectrum", false));
  auto pane = paneFor(spectrum);
  pane->drawSpectrumFromXToX(40.0, 350.0);
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("modelSpectrum"));
  const double u = spectrum.xUncertaintyAtX(350.0);  // the points are made from 40 - u to 350 + u
  // A centroid becomes three points at one x, baseline, top and baseline, as in (100, 0), (100,
  // 5), (100, 0). Three centroids give nine points, and a foot at each end of the range makes
  // eleven.
  const std::vector<XYPoint> expected{{40 - u, 0}, {100, 0}, {100, 5}, {100, 0}, {200, 0},    {200, 7},
                                      {200, 0},    {300, 0}, {300, 9}, {300, 0}, {350 + u, 0}};
  EXPECT_EQ(pane->pointsOfDrawnSpectrum(), expected);
}

// Drawn expanded, each centroid is its model peak, whose points share the centroid's intensity (an
// area): the heights are a profile's, which the y axis says, and a peak's label reads its centroid.
TEST_F(SpectrumDisplayTest, ExpandedCentroidsTitleTheirAxisAsAProfileAndLabelPeaksWithTheirCentroids) {
  auto model = std::make_shared<SpectrumModel>(SpectrumModel::standardSpectrumModel());
  model->setXAxisModelCoefficients({0.0, 0.01, 1.0});
  SpectrumSingle& centroids = storedSpectrum("Spectrum", {{450.0, 1081.0}, {470.0, 500.0}}, model);
  centroids.setCentroided(true);
  ASSERT_TRUE(UserDefaults::standard().setObject("modelSpectrum", true));
  ASSERT_TRUE(UserDefaults::standard().setObject("AutomaticPeakYLabeling", true));
  auto pane = paneFor(centroids);
  SpectrumInfo_DisplayManager& info = pane->infoDisplayManager();
  // Both views get their sizes before anything is drawn, because the labels are placed in view
  // points and need an area to lie in.
  pane->graphView()->resize(600, 300);
  info.view()->resize(600, 320);
  pane->drawSpectrumFromXToX(440.0, 480.0);
  info.drawInfoLabels();
  EXPECT_EQ(pane->yAxisDisplayManager().axisLabel(), "Intensity [ions/s], expanded profile");
  double highest = 0.0;
  for (const XYPoint& point : pane->pointsOfDrawnSpectrum()) highest = std::max(highest, point.y);
  // A stick for the higher centroid would reach 1081, so a highest point below 540.5 cannot come
  // from sticks: the modelled peak was drawn.
  EXPECT_LT(highest, 1081.0 / 2.0) << "the profile's height is not the centroid's intensity";
  std::vector<std::string> texts;
  for (const auto& drawable : info.drawObjects())
    if (const auto* element = dynamic_cast<const DrawElement*>(drawable.get()))
      if (const auto* text = std::get_if<AttributedText>(&element->graphic())) texts.push_back(text->string());
  // The label groups thousands with a space, so 1081 is looked for as "1 081", anywhere in a text,
  // since a label may hold more than the intensity.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& text) { return text.find("1 081") != std::string::npos; }))
      << "the label of the higher peak reads its centroid's intensity";

  // The same pane draws again with the default turned round. The axis title has to follow this
  // drawing and lose its suffix, not keep what the pane said while the model was on.
  ASSERT_TRUE(UserDefaults::standard().setObject("modelSpectrum", false));
  pane->drawSpectrumFromXToX(440.0, 480.0);
  EXPECT_EQ(pane->yAxisDisplayManager().axisLabel(), "Intensity [ions/s]") << "sticks reach their intensities";
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("modelSpectrum"));
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("AutomaticPeakYLabeling"));
}

TEST_F(SpectrumDisplayTest, MagnifiersAreNormalisedOnTheSpectrumAndBendTheDrawing) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", {{10, 4}, {12, 4}, {18, 6}, {22, 3}, {28, 5}, {35, 2}});
  auto pane = paneFor(spectrum);
  // In a magnifier, x and width are the range, y is the base and height is the factor. The first
  // is kept as given; the second, 15 to 30 on a base of 1, overlaps it and is cut to 20 to 30 on a
  // base of 3; the third has no finite start and is dropped.
  pane->setMagnifiers({Rect{10, 2, 10, 3}, Rect{15, 1, 15, 2}, Rect{std::nan(""), 1, 1, 2}});
  // The second starts where the first ends, with the lowest intensity from 20 to 30 (3).
  EXPECT_EQ(pane->magnifiers(), (std::vector<Rect>{{10, 2, 10, 3}, {20, 3, 10, 2}}));
  pane->drawSpectrumFromXToX(5.0, 40.0);
  // The drawn points stay unbent; the curve's path is bent: (12, 4) becomes (12, 8).
  bool bent = false;
  // A point is stretched away from the base of its magnifier: at x 12 the base is 2 and the factor
  // 3, so 4 becomes 2 + (4 - 2) * 3 = 8.
  for (const DrawElement* element : pathElements(pane->drawObjects())) {
    const QPainterPath& path = std::get<BezierPath>(element->graphic()).path;
    // Comparing x exactly is sound because 12 is exact in a double and the bending moves y alone.
    // If no element lay at 12, bent would stay false and the test would fail.
    for (int i = 0; i < path.elementCount(); ++i)
      if (path.elementAt(i).x == 12.0) bent = bent || path.elementAt(i).y == 8.0;
  }
  EXPECT_TRUE(bent);
  const auto drawn = pane->pointsOfDrawnSpectrum();
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), XYPoint{12, 4}), drawn.end());
}

TEST_F(SpectrumDisplayTest, AnOverlayIsScaledAgainstThePaneAndStyledAsTheTopOverlay) {
  SpectrumSingle& beneath = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}, 0.05, 1000.0));
  SpectrumSingle& above = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}, 0.05, 50.0));
  auto pane = paneFor(beneath);
  pane->drawSpectrum();
  auto overlay = makeManager<SpectrumGraph_DisplayManager>(paneEnvironment, std::string(), &above);
  overlay->setDeviceWidth(1000.0);
  // This parent is the only tie between overlay and pane that the test makes before the overlay
  // draws, so it has to be set first: the scaling needs the span of what lies beneath.
  overlay->curveView()->setParent(pane->graphView());
  // The value is a share of the span beneath. The pane reaches from 0 to 1000, so 0.5 puts the
  // overlay's apex near 500, ten times its own intensity of 50.
  overlay->setDynamicScaleValue(0.5);
  overlay->setDrawsAsTopOverlay(true);
  // Text that names no colour must not reach the drawing. The overlay falls back to the registered
  // colour, which is compared further down.
  ASSERT_TRUE(UserDefaults::standard().setObject("ColorOfOverlay", "not a colour"));
  overlay->drawSpectrumFromXToX(400.0, 410.0);
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("ColorOfOverlay"));

  double highest = 0.0;
  for (const XYPoint& point : overlay->pointsOfDrawnSpectrum()) highest = std::max(highest, point.y);
  EXPECT_NEAR(highest, 500.0, 5.0);  // half the span beneath
  // The overlay follows the pane's range beyond the tolerance only.
  const Rect overlayBounds = overlay->displayedDataBounds();
  // The width sets what counts as a small change. At 400 points for 10 units one point is 0.025,
  // so a move to 400.01 is less than half a point and is ignored, while the move to 402 is 80
  // points and is followed.
  overlay->curveView()->resize(400, 200);
  pane->drawSpectrumFromXToX(400.01, 410.0);
  overlay->followDisplayedDataBoundsOf(*pane);
  EXPECT_EQ(overlay->displayedDataBounds(), overlayBounds);
  pane->drawSpectrumFromXToX(402.0, 408.0);
  overlay->followDisplayedDataBoundsOf(*pane);
  EXPECT_DOUBLE_EQ(overlay->displayedDataBounds().x, 402.0);
  EXPECT_EQ(pane->dynamicScaleValue(), 0.0);  // the pane's own curve is never scaled

  const auto elements = pathElements(overlay->drawObjects());
  // Following the pane to 402 to 408 drew the overlay again, so the runs are counted from its
  // points now and not from those of its first drawing.
  const std::size_t curves = curveRuns(overlay->pointsOfDrawnSpectrum().size()).size();
  ASSERT_EQ(elements.size(), 2 * curves);  // each curve element gets its fill, after all of them
  // The colour that the overlay takes when the stored default cannot be read as one.
  const QColor registered = QColor::fromRgbF(0.4f, 0.07f, 0.04f);
  for (std::size_t i = 0; i < curves; ++i) {
    EXPECT_EQ(elements[i]->lineWidth(), 2.0);
    EXPECT_EQ(NamedColors::resolve(*elements[i]->color(), false).rgb(), registered.rgb());
    EXPECT_TRUE(elements[curves + i]->fillBezierPath());
    EXPECT_EQ(elements[curves + i]->lineWidth(), 0.0);
  }
}

TEST_F(SpectrumDisplayTest, LinkedPanesFollowEachOtherOnceAndIgnoreSmallChanges) {
  SpectrumSingle& first = storedSpectrum("Spectrum", gaussianProfile(400.0, 500.0, 0.01, {420.0, 450.0}));
  SpectrumSingle& second = storedSpectrum("Spectrum", gaussianProfile(400.0, 500.0, 0.01, {430.0}, 0.05, 300.0));
  auto a = paneFor(first);
  auto b = paneFor(second);
  a->graphView()->resize(400, 200);
  b->graphView()->resize(400, 200);
  a->drawSpectrum();
  b->drawSpectrum();
  // Both panes have been drawn before they are linked, so each has a range of its own and nothing
  // is pending when the first change is sent.
  ASSERT_TRUE(Link::make(a.get(), b.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  int bChanges = 0;
  // Counting starts after the first drawings and the linking, so bChanges holds only what the
  // later moves of a cause. An echo from b to a and back would show as a second change.
  Subscription counting = b->observe(std::string(DisplayPane_DisplayManager::displayedDataBoundsKey), [&](const Change&) { ++bChanges; });
  const double bHeight = b->displayedDataBounds().height;

  a->drawSpectrumFromXToX(400.1, 500.0);  // one view point is 0.25: below the tolerance
  EXPECT_EQ(bChanges, 0);
  EXPECT_DOUBLE_EQ(b->displayedDataBounds().x, 400.0);

  a->drawSpectrumFromXToX(420.0, 460.0);
  EXPECT_EQ(bChanges, 1);  // redrawn exactly once, and a did not follow back
  EXPECT_DOUBLE_EQ(b->displayedDataBounds().x, 420.0);
  EXPECT_DOUBLE_EQ(a->displayedDataBounds().x, 420.0);
  // An x link leaves the y axis alone. The peak of b at 430 lies inside 420 to 460, so b still
  // spans about 300; had it taken the range of a, it would span about 1000.
  EXPECT_NEAR(b->displayedDataBounds().height, bHeight, bHeight * 0.01);  // its own y range

  ASSERT_TRUE(Link::make(a.get(), b.get())->registerForLink(LinkKinds::value(LinkKind::XYAxis), true));
  // The top of 2000 is above both spectra, 1000 and 300, so b can have it only from a. With both
  // axes linked the two rectangles have to be equal as a whole.
  a->drawSpectrumFromXToXFromYToYConsideringLabels(430.0, 440.0, 0.0, 2000.0, false);
  EXPECT_EQ(b->displayedDataBounds(), a->displayedDataBounds());
}

TEST_F(SpectrumDisplayTest, TheSavedStateComesBackThroughTheRegistry) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}));
  auto pane = paneFor(spectrum, "FragSpectrumView");
  pane->drawSpectrumFromXToX(402.0, 408.0);
  pane->setMagnifiers({Rect{403.0, 1.0, 2.0, 4.0}});
  pane->setXShift(0.5);
  // One mass has supporting points and the other has none, so both states of the optional go
  // through the archive: an absent list must come back absent, not empty.
  pane->setProjectedProteinMasses(std::vector<ProjectedProteinMass>{{12000.5, 0.8, std::vector<XYPoint>{{1001.04, 80.0}, {1091.96, 95.5}}}, {8000.0, 0.0, std::nullopt}});
  const LabelRecords labels{LabelRecord{Point{405.0, 1000.0}, AttributedText("405.0"), true}};
  pane->setStoredLabels(labels);
  // The view is saved before the pane is encoded, so that the archive names an object that the
  // store already holds.
  ASSERT_TRUE(context().save().has_value());

  const Data archive = PaneKindRegistry::shared().encode(*pane);
  auto decoded = std::dynamic_pointer_cast<Spectrum_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(decoded, nullptr);
  EXPECT_FALSE(decoded->couldNotBeRestored());
  // Compared by address: decoding finds the view and spectrum that the context already holds and
  // makes no second pair.
  EXPECT_EQ(decoded->spectrumView(), pane->spectrumView());
  EXPECT_EQ(decoded->spectrum(), &spectrum);
  EXPECT_EQ(decoded->displayedDataBounds(), pane->displayedDataBounds());
  EXPECT_EQ(decoded->magnifiers(), pane->magnifiers());
  EXPECT_EQ(decoded->xShift(), 0.5);
  EXPECT_EQ(decoded->projectedProteinMasses(), pane->projectedProteinMasses());
  EXPECT_EQ(decoded->labelRecords(), labels);
  EXPECT_TRUE(decoded->overlays().empty());
  EXPECT_EQ(decoded->xAxisDisplayManager().axisLabel(), "Mass to Charge m/z");
  EXPECT_EQ(decoded->axisIntervalStack(), (std::vector<Rect>(3, zeroRect)));
  // The bounds come back, but the drawn points do not. A decoded pane has a range and an empty
  // curve until something draws it.
  EXPECT_TRUE(decoded->pointsOfDrawnSpectrum().empty());
  KeyedUnarchiver reader = KeyedUnarchiver::create(archive).value();
  // With no overlays the key is left out of the archive, not written with an empty list, so a
  // reader has to take a missing key as none.
  EXPECT_FALSE(reader.containsValueForKey(Spectrum_DisplayManager::overlaysKey));
  // The view type comes back, and with it the pane class and the axis titles.
  EXPECT_EQ(decoded->nibName(), "FragSpectrumView");
  // The spectrum is the same, yet this pane's x axis is a time axis. The titles therefore follow
  // the view type the pane was made with, not the class of the spectrum.
  auto trace = paneFor(spectrum, "ChromSpectrumView");
  auto decodedTrace = std::dynamic_pointer_cast<Spectrum_DisplayManager>(
      paneEnvironment.decodePane(PaneKindRegistry::shared().encode(*trace)));
  ASSERT_NE(decodedTrace, nullptr);
  EXPECT_EQ(decodedTrace->nibName(), "ChromSpectrumView");
  EXPECT_EQ(decodedTrace->xAxisDisplayManager().axisLabel(), "Time [min]");
  EXPECT_EQ(decodedTrace->yAxisDisplayManager().axisLabel(), "Intensity [ions/s]");
}

TEST_F(SpectrumDisplayTest, ASavedPaneWhoseViewIsGoneHasNothingToShow) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}));
  auto pane = paneFor(spectrum);
  pane->drawSpectrum();
  ASSERT_TRUE(context().save().has_value());
  // The archive is taken while the view still exists. Only after that are the view deleted and the
  // deletion saved, so decoding meets a reference to an object that is gone.
  const Data archive = PaneKindRegistry::shared().encode(*pane);
  ASSERT_TRUE(context().deleteObject(pane->spectrumView()).has_value());
  ASSERT_TRUE(context().save().has_value());

  auto decoded = std::dynamic_pointer_cast<Spectrum_DisplayManager>(paneEnvironment.decodePane(archive));
  ASSERT_NE(decoded, nullptr);
  EXPECT_TRUE(decoded->representedObject().isNil());
  // The decoded pane is a real one of the right class whose represented object is nil. Drawing it
  // has to pass over the missing spectrum without adding an element.
  decoded->drawSpectrum();
  EXPECT_TRUE(decoded->drawObjects().empty());
}

TEST_F(SpectrumDisplayTest, DamagedSavedStateIsRefusedKeyByKey) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}));
  auto pane = paneFor(spectrum);
  pane->drawSpectrum();
  struct Case {
    const char* key;
    ArchiveValue value;
  };
  // Each row spoils one key of an otherwise good state, so a refusal can be laid to that key. Most
  // have the wrong type; the second bounds row has the right shape, four numbers, but one of them
  // is not a number.
  const Case cases[] = {
      {"displayedDataBounds", ArchiveValue(std::string("a rectangle"))},
      {"displayedDataBounds", ArchiveValue(ArchiveValue::Array{1.0, 2.0, std::nan(""), 4.0})},
      {"magnifiers", ArchiveValue(ArchiveValue::Array{ArchiveValue(1.0)})},
      {"projectedProteinMasses", ArchiveValue(ArchiveValue::Array{ArchiveValue(std::string("12000"))})},
      {"overlays", ArchiveValue(ArchiveValue::Array{ArchiveValue(Data{1, 2, 3})})},
      {"xShift", ArchiveValue(std::string("half"))},
  };
  for (const Case& c : cases) {
    KeyedArchiver archiver;
    // The class and version are written by hand, because encodeState adds just the pane's own
    // state and decodePane has to find the class. The spoilt value must come after encodeState, or
    // the good one would replace it.
    archiver.encodeString(PaneKindRegistry::classKey, Spectrum_DisplayManager::className);
    archiver.encodeInteger(PaneKindRegistry::versionKey, 1);
    pane->encodeState(archiver);
    archiver.encodeValue(c.key, c.value);  // the later value of the key wins
    auto decoded = paneEnvironment.decodePane(archiver.encodedData());
    // A refusal is not a null result: decodePane still hands back a pane, which says of itself
    // that it could not be restored.
    EXPECT_TRUE(decoded->couldNotBeRestored()) << c.key;
  }
  // A URI of another store names nothing.
  EXPECT_EQ(paneEnvironment.objectOfURI("x-coredata://4B2A0F00-0000-0000-0000-000000000000/Spectrum/p1"), nullptr);
}

TEST_F(SpectrumDisplayTest, OnePasteboardTypeByTheExactClassCarryingURIsOnly) {
  struct Case {
    std::string_view entity;
    std::optional<std::string_view> type;
  };
  // The last row is the plain SpectrumSingle, which has no type of its own. Its writer exists but
  // offers no format, so callers must ask for the formats and not for null.
  for (const Case& c : {Case{"Spectrum", "SpectrumLinkage"}, Case{"FragmentSpectrum", "FragmentLinkage"},
                        Case{"ChromatogramSpectrum", "ChromatogramLinkage"}, Case{"SpectrumSingle", std::nullopt}}) {
    SpectrumSingle& spectrum = storedSpectrum(c.entity, {{1.0, 2.0}, {2.0, 3.0}});
    auto pane = paneFor(spectrum);
    std::unique_ptr<QMimeData> writer = pane->pasteboardWriter();
    if (!c.type) {
      EXPECT_TRUE(writer->formats().isEmpty()) << c.entity;
      continue;
    }
    // The whole list of formats is compared, so a second type beside the right one fails as well.
    ASSERT_EQ(writer->formats(), QStringList{pasteboardType(*c.type)}) << c.entity;
    // The span below only points into these bytes. They need a name that lives as long as the
    // reading, since a span over a temporary would dangle.
    const QByteArray bytes = writer->data(pasteboardType(*c.type));
    KeyedUnarchiver payload = KeyedUnarchiver::create(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                                static_cast<std::size_t>(bytes.size())))
                                  .value();
    EXPECT_EQ(payload.decodeUrl("spectrumURI").value().absoluteString, uriOfObject(spectrum));
    EXPECT_TRUE(payload.containsValueForKey("spectrumViewURI"));
    EXPECT_FALSE(payload.containsValueForKey(PaneKindRegistry::classKey));  // not the manager's archive
  }
}

TEST_F(SpectrumDisplayTest, DeletionTakesAnUnsharedSpectrumAndUndoBringsItBackWithItsPoints) {
  const std::vector<XYPoint> points{{1.0, 2.0}, {2.0, 3.0}, {3.0, 1.0}};
  SpectrumSingle& temporary = storedSpectrum("Spectrum", points);
  // Not permanent, and shown by this one pane alone: the two conditions under which deleting the
  // pane takes the spectrum along.
  temporary.setIsPermanent(false);
  ASSERT_TRUE(context().save().has_value());
  auto pane = paneFor(temporary);
  ASSERT_TRUE(context().save().has_value());
  UndoManager undo;
  pane->deleteWithUndo(&undo);
  EXPECT_TRUE(temporary.isDeleted());
  // Saving here makes the deletion final in the store, so undo cannot merely cancel a pending
  // change. It has to bring the spectrum and its points back from what it kept.
  ASSERT_TRUE(context().save().has_value());
  undo.undo();
  // Read through the pane and not through temporary, which refers to the deleted object; undo may
  // have put another one in its place.
  ASSERT_NE(pane->spectrum(), nullptr);
  EXPECT_EQ(pane->spectrum()->dataArray(), points);
  EXPECT_EQ(pane->spectrum()->spectrumName(), "Spectrum 1");

  SpectrumSingle& permanent = storedSpectrum("Spectrum", points);
  permanent.setIsPermanent(true);
  auto kept = paneFor(permanent);
  ASSERT_TRUE(context().save().has_value());
  UndoManager secondUndo;
  // The same steps on a permanent spectrum: it stays when its pane is deleted, and after undo the
  // pane shows that very object again, compared by address.
  kept->deleteWithUndo(&secondUndo);
  EXPECT_FALSE(permanent.isDeleted());
  secondUndo.undo();
  EXPECT_EQ(kept->spectrum(), &permanent);
}

TEST_F(SpectrumDisplayTest, CopiesShowANewViewAndMutationCarriesLinksAndState) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}));
  auto pane = paneFor(spectrum);
  pane->drawSpectrumFromXToX(401.0, 409.0);
  pane->setMagnifiers({Rect{402.0, 1.0, 2.0, 4.0}});
  pane->setXShift(0.25);
  auto copied = pane->copySpectrumPane();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->spectrumView(), pane->spectrumView());
  EXPECT_EQ(copied->spectrum(), &spectrum);
  EXPECT_EQ(copied->displayedDataBounds(), pane->displayedDataBounds());
  EXPECT_EQ(copied->magnifiers(), pane->magnifiers());
  EXPECT_EQ(copied->pointsOfDrawnSpectrum(), pane->pointsOfDrawnSpectrum());
  // The shift of 0.25 stays with the pane it was set on. Range, magnifiers and drawn points are
  // copied, but the copy starts unshifted.
  EXPECT_EQ(copied->xShift(), 0.0);
  EXPECT_NE(&copied->xAxisDisplayManager(), &pane->xAxisDisplayManager());

  SpectrumSingle& other = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {406.0}));
  auto partner = paneFor(other);
  ASSERT_TRUE(Link::make(pane.get(), partner.get())->registerForLink(LinkKinds::value(LinkKind::XAxis), true));
  const LabelRecords carried{LabelRecord{Point{406.0, 5.0}, AttributedText("carried"), true}};
  pane->setStoredLabels(carried);
  auto successor = paneFor(other);
  // The argument is the source and the receiver is what changes: the successor takes over range,
  // magnifiers, labels and links from the old pane, which keeps its own.
  successor->mutateToViewController(*pane);
  EXPECT_EQ(successor->displayedDataBounds(), pane->displayedDataBounds());
  EXPECT_EQ(successor->magnifiers(), pane->magnifiers());
  EXPECT_EQ(successor->labelRecords(), carried);
  EXPECT_EQ(successor->viewLinksNamed("XAxis").size(), 1u);
  EXPECT_EQ(partner->viewLinksNamed("XAxis").size(), 2u);  // the old link and the re-made one

  // A plain curve does not take over a pane (it is not of the pane's class); a pane takes over a
  // plain curve, of whose class it is a subclass.
  auto plain = makeManager<SpectrumGraph_DisplayManager>(paneEnvironment, std::string(), &other);
  // The range 403 to 404 differs from the pane's 401 to 409, so a curve that wrongly took over the
  // pane's state would be noticed.
  plain->drawSpectrumFromXToX(403.0, 404.0);
  const Rect plainBounds = plain->displayedDataBounds();
  plain->mutateToViewController(*pane);
  EXPECT_EQ(plain->displayedDataBounds(), plainBounds);
  auto paneOfPlain = paneFor(other);
  paneOfPlain->mutateToViewController(*plain);
  EXPECT_EQ(paneOfPlain->displayedDataBounds(), plainBounds);
}

// A selected x range, as the pane's selection layer holds it: a path in data coordinates.
std::shared_ptr<DrawElement> selectionBand(double fromX, double toX) {
  QPainterPath path;
  // Only the x edges matter for a selected range; the height of 1 just gives the rectangle an
  // area.
  path.addRect(QRectF(fromX, 0.0, toX - fromX, 1.0));
  auto band = std::make_shared<DrawElement>();
  band->setGraphic(BezierPath{.path = path});
  return band;
}

TEST_F(SpectrumDisplayTest, MutationCarriesACopyOfTheSelectionAndCopiesHaveAnInfoLayerOfTheirOwn) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 410.0, 0.01, {405.0}));
  auto pane = paneFor(spectrum);
  pane->drawSpectrumFromXToX(401.0, 409.0);
  pane->spectrumSelectionView()->setDrawElements({selectionBand(402.0, 403.0), selectionBand(406.0, 406.5)});

  auto successor = paneFor(spectrum);
  successor->mutateToViewController(*pane);
  // Asked through the form that only reports a loaded layer, before spectrumSelectionView() is
  // called, so the check does not lean on that accessor to make one.
  ASSERT_NE(successor->spectrumSelectionViewIfLoaded(), nullptr);
  const DrawContainer::Drawables& carried = successor->spectrumSelectionView()->drawElements();
  const DrawContainer::Drawables& original = pane->spectrumSelectionView()->drawElements();
  ASSERT_EQ(carried.size(), 2u);
  for (std::size_t i = 0; i < carried.size(); ++i) {
    EXPECT_NE(carried[i], original[i]) << i;  // copies, not the same bands shared by two panes
    const auto* band = dynamic_cast<const DrawElement*>(carried[i].get());
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(std::get<BezierPath>(band->graphic()).path.boundingRect(),
              std::get<BezierPath>(dynamic_cast<const DrawElement&>(*original[i]).graphic()).path.boundingRect());
  }
  // A pane without a selection leaves the successor's as it is.
  auto unselected = paneFor(spectrum);
  successor->mutateToViewController(*unselected);
  EXPECT_EQ(successor->spectrumSelectionView()->drawElements().size(), 2u);

  auto copied = pane->copySpectrumPane();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(&copied->infoDisplayManager(), &pane->infoDisplayManager());
  // An info layer points back to the pane it draws for. If a copy's layer still named the source,
  // it would take its range and labels from the wrong pane.
  EXPECT_EQ(copied->infoDisplayManager().mainDisplayManager(), copied.get());
  EXPECT_EQ(pane->infoDisplayManager().mainDisplayManager(), pane.get());
}

TEST_F(SpectrumDisplayTest, TheInfoLayerMarksProjectedProteinMassesAndRedrawsForAnotherSpectrum) {
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.5, {700.0}));
  auto pane = paneFor(spectrum);
  SpectrumInfo_DisplayManager& info = pane->infoDisplayManager();
  info.view()->resize(pane->graphView()->size());
  ASSERT_TRUE(UserDefaults::standard().setObject("AutomaticPeakXLabeling", false));  // the masses alone
  // The default is put back by a destructor because a failing ASSERT returns from the test at once
  // and would skip a plain line at the end.
  struct PeakLabelsBack {
    ~PeakLabelsBack() { ignoreResult(UserDefaults::standard().removeObjectForKey("AutomaticPeakXLabeling"), "test cleanup"); }
  } peakLabelsBack;
  // 10 000 Da shows at charges 11 to 17 between 580 and 1000 m/z; a mass of 0 shows nothing.
  pane->setProjectedProteinMasses(std::vector<ProjectedProteinMass>{
      {.proteinMass = 10'000.0, .proteinMassStandardDeviation = 1.5, .supportingDataPoints = std::nullopt},
      {.proteinMass = 0.0, .proteinMassStandardDeviation = 0.0, .supportingDataPoints = std::nullopt}});
  // There is no call to draw the info layer here: drawing the pane has to fill it too.
  pane->drawSpectrumFromXToX(580.0, 1000.0);
  std::vector<double> bars;
  std::vector<std::string> labels;
  for (const auto& drawable : info.view()->drawElements()) {
    const auto* element = dynamic_cast<const DrawElement*>(drawable.get());
    ASSERT_NE(element, nullptr);
    if (const auto* path = std::get_if<BezierPath>(&element->graphic())) bars.push_back(path->path.boundingRect().center().x());
    if (const auto* text = std::get_if<AttributedText>(&element->graphic())) labels.push_back(text->string());
  }
  // A bar stands at mass / charge + 1.007. Charge 10 gives 1001.0 and charge 18 gives 556.6, both
  // outside 580 to 1000, so 11 to 17 remain. The bars go by rising charge, so the first has the
  // highest m/z, 910.1, and the last 589.2.
  ASSERT_EQ(bars.size(), 7u);
  EXPECT_NEAR(bars.front(), 10'000.0 / 11 + 1.007276466812, 1e-9);
  EXPECT_NEAR(bars.back(), 10'000.0 / 17 + 1.007276466812, 1e-9);
  // One label serves the seven bars. The deviation of 1.5 is shown rounded to 2, and the mass of 0
  // adds neither a bar nor a text.
  EXPECT_EQ(labels, (std::vector<std::string>{"Protein mass: 10 000 \u00b1 2 Da"}));

  // Another spectrum in the pane's view redraws the layer: masses gone, nothing marked.
  pane->setProjectedProteinMasses(std::nullopt);
  pane->spectrumView()->setSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.5, {800.0})));
  // Nothing was drawn by hand since the new spectrum was set, so the layer has to notice the
  // change of the view entity by itself.
  EXPECT_TRUE(info.view()->drawElements().empty());

  // The layer follows the view entity the pane shows now, not the one it showed.
  pane->setProjectedProteinMasses(std::vector<ProjectedProteinMass>{
      {.proteinMass = 10'000.0, .proteinMassStandardDeviation = 0.0, .supportingDataPoints = std::nullopt}});
  pane->drawSpectrumFromXToX(580.0, 1000.0);
  // The layer must hold something at this point, or finding it empty at the end would not show
  // that it was redrawn.
  ASSERT_FALSE(info.view()->drawElements().empty());
  auto* otherView = context().insertNewObject<SpectrumView>("SpectrumView").value();
  // The new view starts with the same spectrum, so exchanging the views changes nothing to be
  // seen. Only the later change on otherView tests whether the pane moved its observation there.
  otherView->setSpectrum(pane->spectrum());
  pane->setSpectrumView(otherView);
  pane->setProjectedProteinMasses(std::nullopt);
  otherView->setSpectrum(&storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.5, {900.0})));
  EXPECT_TRUE(info.view()->drawElements().empty());
}

TEST_F(SpectrumDisplayTest, PeakLabelsAndMagnifierBracketsArePlacedInsideTheLayerWithoutOverlap) {
  std::vector<double> apexes;
  // From 405 in steps of 7.5 the last apex below 1000 is 997.5, which makes 80 apexes.
  for (double mz = 405.0; mz < 1000.0; mz += 7.5) apexes.push_back(mz);
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", gaussianProfile(400.0, 1000.0, 0.02, apexes, 0.1));
  auto pane = paneFor(spectrum);
  SpectrumInfo_DisplayManager& info = pane->infoDisplayManager();
  // The range of 600 m/z on 600 points makes one point about 1 m/z, so the apexes stand some 7.5
  // points apart and their labels have to compete for room.
  pane->graphView()->resize(600, 300);
  info.view()->resize(600, 320);
  pane->setMagnifiers({Rect{600.0, 0.0, 100.0, 5.0}});
  pane->drawSpectrumFromXToX(400.0, 1000.0);
  info.drawInfoLabels();

  const Rect layer = info.view()->viewBounds();
  std::vector<Rect> labels;
  int brackets = 0;
  std::vector<std::string> texts;
  for (const auto& drawable : info.drawObjects()) {
    const Rect bounds = drawable->bounds();
    EXPECT_TRUE(rectContainsRect(layer, bounds)) << bounds.x << ", " << bounds.y;
    // A drawable is compared with those placed before it, so each pair is tested once. Brackets
    // are in the list as well, so a text may not cross one either.
    for (const Rect& placed : labels) EXPECT_FALSE(rectsIntersect(placed, bounds));
    labels.push_back(bounds);
    const auto* element = dynamic_cast<const DrawElement*>(drawable.get());
    ASSERT_NE(element, nullptr);
    if (std::holds_alternative<BezierPath>(element->graphic())) ++brackets;
    if (const auto* text = std::get_if<AttributedText>(&element->graphic())) texts.push_back(text->string());
  }
  // The single magnifier gives one bracket and one text, its factor of 5 written as "x 5.0".
  EXPECT_EQ(brackets, 1);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "x 5.0"), texts.end());
  // 80 peaks do not all fit at 600 points: some labels are left out, yet many are shown.
  EXPECT_GT(texts.size(), 10u);
  // 80 peak labels and the factor's text would make 81, so staying below that means at least one
  // peak went without a label.
  EXPECT_LT(texts.size(), apexes.size() + 1);

  // Both kinds off: no peak labels, the magnifier keeps its own.
  ASSERT_TRUE(UserDefaults::standard().setObject("AutomaticPeakXLabeling", false));
  // The labels are asked for again without a new drawing, so the changed default has to count at
  // the time of the call.
  EXPECT_TRUE(info.peakLabels().empty());
  EXPECT_EQ(info.magnifierLabels().size(), 2u);
  ASSERT_TRUE(UserDefaults::standard().removeObjectForKey("AutomaticPeakXLabeling"));
}

// A bump on the baseline, lower than two points in the pane, is no peak to label.
TEST_F(SpectrumDisplayTest, ABumpThatDoesNotRiseOffTheAxisGetsNoLabel) {
  std::vector<XYPoint> points = gaussianProfile(400.0, 500.0, 0.02, {450.0}, 0.1);
  // Adds a bump 0.5 high at 405. With the peak at 1000 on a pane 300 points high, that is 0.15 of
  // a point.
  for (XYPoint& point : points) point.y += 0.5 * std::exp(-0.5 * (point.x - 405.0) * (point.x - 405.0) / 0.01);
  SpectrumSingle& spectrum = storedSpectrum("Spectrum", points);
  auto pane = paneFor(spectrum);
  SpectrumInfo_DisplayManager& info = pane->infoDisplayManager();
  pane->graphView()->resize(600, 300);
  info.view()->resize(600, 320);
  pane->drawSpectrumFromXToX(400.0, 500.0);
  std::vector<std::string> texts;
  for (const auto& drawable : info.peakLabels())
    if (const auto* element = dynamic_cast<const DrawElement*>(drawable.get()))
      if (const auto* text = std::get_if<AttributedText>(&element->graphic())) texts.push_back(text->string());
  // The whole list is compared, so a label for the bump fails the test, and so does a missing
  // label for the real peak at 450.
  EXPECT_EQ(texts, std::vector<std::string>{"450.0"});
}

TEST_F(SpectrumDisplayTest, AnotherSpectrumKeepsTheShownRangeWhenItCoversIt) {
  // These points span 400 to 2000, as the first case's do, and the new spectrum is the same as
  // well. What was shown before is thus the only reason why the range is not kept.
  const std::vector<XYPoint> placeholderPoints{{400.0, 1.0}, {410.0, 0.001}, {1990.0, 0.001}, {2000.0, 1.0}};
  struct Case {
    const char* what;
    std::vector<XYPoint> shownFirst;
    double newStart;
    bool keepsRange;
  };
  // The shown range is 500 to 600 in all three rows. A new spectrum from 400 covers it; one from
  // 550 misses the part below 550, and that is enough to give the range up.
  const Case cases[] = {
      {"covered: 500 to 600 kept", gaussianProfile(400.0, 2000.0, 0.5, {550.0}), 400.0, true},
      {"not covered: shown whole", gaussianProfile(400.0, 2000.0, 0.5, {550.0}), 550.0, false},
      {"the placeholder was shown: whole", placeholderPoints, 400.0, false},
  };
  for (const Case& c : cases) {
    auto pane = paneFor(storedSpectrum("Spectrum", c.shownFirst));
    pane->drawSpectrumFromXToX(500.0, 600.0);
    SpectrumSingle& next = storedSpectrum("Spectrum", gaussianProfile(c.newStart, 2000.0, 0.5, {700.0}));
    pane->displaySpectrum(&next);
    EXPECT_EQ(pane->spectrum(), &next) << c.what;
    const Rect shown = pane->displayedDataBounds();
    if (c.keepsRange) {
      EXPECT_DOUBLE_EQ(shown.x, 500.0) << c.what;
      EXPECT_DOUBLE_EQ(shown.maxX(), 600.0) << c.what;
    } else {
      // A whole spectrum may be shown with a little room at its ends, so the bounds only have to
      // enclose the points, not to meet them.
      EXPECT_LE(shown.x, c.newStart) << c.what;
      EXPECT_GE(shown.maxX(), 2000.0) << c.what;
    }
  }
}

TEST_F(SpectrumDisplayTest, TheFactoryMakesPanesForThreeSpectrumClassesByViewType) {
  struct Case {
    std::string_view entity;
    std::optional<std::string> viewType;
    std::optional<std::string_view> nib;
  };
  // The result depends on class and view type together. An unfit type such as TextView falls back
  // to the class's own view, and so does the parallel type on a chromatogram, but the same type on
  // a Spectrum gives no pane at all.
  const Case cases[] = {
      {"SpectrumSingle", std::nullopt, "SpectrumView"},
      {"Spectrum", std::string("TextView"), "SpectrumView"},
      {"Spectrum", std::string("ParallelFrag_SpectrumView"), std::nullopt},
      {"ChromatogramSpectrum", std::string("ParallelFrag_SpectrumView"), "ChromSpectrumView"},
      {"FragmentSpectrum", std::nullopt, "FragSpectrumView"},
      {"FragmentSpectrum", std::string("ParallelFrag_FragSpectrumView"), std::nullopt},
  };
  for (const Case& c : cases) {
    SpectrumSingle& spectrum = storedSpectrum(c.entity, {{1.0, 2.0}, {2.0, 3.0}});
    Value::Dictionary context;
    // Without a view type the key is left out altogether, so the factory meets a missing entry and
    // not an empty one.
    if (c.viewType) context.emplace(std::string(PaneKindRegistry::viewTypeKey), Value(*c.viewType));
    auto made = paneEnvironment.newPaneForDataObject(RepresentedObject{.storedObject = &spectrum}, context);
    if (!c.nib) {
      EXPECT_EQ(made, nullptr) << c.entity;
      continue;
    }
    auto pane = std::dynamic_pointer_cast<Spectrum_DisplayManager>(made);
    ASSERT_NE(pane, nullptr) << c.entity;
    EXPECT_EQ(pane->nibName(), *c.nib);
    EXPECT_EQ(pane->spectrum(), &spectrum);
    EXPECT_EQ(pane->xAxisDisplayManager().axisLabel(), *c.nib == "ChromSpectrumView" ? "Time [min]" : "Mass to Charge m/z");
    EXPECT_EQ(pane->yAxisDisplayManager().axisLabel(), "Intensity [ions/s]");
  }
}

TEST_F(SpectrumDisplayTest, ARunsTracesAreDerivedAgainAndOtherRangesAreLeftToThePane) {
  SyntheticRunSpec spec;
  spec.startTimes = evenStartTimes(6, 1.0, 0.5);
  Expected<SyntheticRun> built = buildSyntheticRun(context(), library(), spec);
  // The streamed text is evaluated only when the assertion fails, so error() is not asked of a
  // result that holds a value.
  ASSERT_TRUE(built.has_value()) << built.error().description();
  Chromatogram& run = *built->run;
  struct Case {
    const char* what;
    ChromatogramSpectrum* trace;
    std::optional<double> startX2;
  };
  const Case cases[] = {{"base peak", basePeakChromatogram(run), ChromatogramSpectrum::basePeakMarker},
                        {"total ion", totalIonChromatogram(run), ChromatogramSpectrum::totalIonMarker},
                        {"empty", nullChromatogram(run), std::nullopt}};
  for (const Case& c : cases) {
    ASSERT_NE(c.trace, nullptr) << c.what;
    auto pane = paneFor(*c.trace, "ChromSpectrumView");
    pane->drawSpectrum();
    // NoRecalculation tells the caller that nothing is left to do. For a trace the pane has by
    // then already put the newly derived one in place, which the lines below look for.
    EXPECT_TRUE(std::holds_alternative<NoRecalculation>(pane->recalculateSpectrum())) << c.what;
    auto* shown = dynamic_cast<ChromatogramSpectrum*>(pane->spectrum());
    ASSERT_NE(shown, nullptr) << c.what;
    EXPECT_NE(shown, c.trace) << c.what;  // a new trace of the run
    // The marker in startX2 tells the kinds of trace apart, so the new trace has to carry the same
    // one. The empty trace has no marker to compare.
    if (c.startX2) {
      EXPECT_EQ(shown->startX2(), c.startX2) << c.what;
    }
  }
  // An MS1 spectrum is summed again by its pane over its time range.
  auto spectrumPane = paneFor(*built->spectra.front());
  // Here the call derives nothing itself and returns the request instead: which spectra to sum,
  // told by a time range that begins at the spectrum's own start time.
  const Recalculation left = spectrumPane->recalculateSpectrum();
  ASSERT_TRUE(std::holds_alternative<SumOfSpectra>(left));
  EXPECT_EQ(std::get<SumOfSpectra>(left).fromTime, built->spectra.front()->startX2().value_or(-1.0));
}

TEST_F(SpectrumDisplayTest, TheTitleNamesTheSpectrumAndItsCentroiding) {
  SpectrumSingle& spectrum = storedSpectrum("SpectrumSingle", {{1.0, 2.0}, {2.0, 3.0}});
  auto pane = paneFor(spectrum);
  EXPECT_EQ(pane->titleOfContent(), spectrum.descriptiveName());
  // The flag changes after the pane was made and its title read once, so the title has to be put
  // together when asked and not kept from before.
  spectrum.setCentroided(true);
  EXPECT_EQ(pane->titleOfContent(), spectrum.descriptiveName() + ", centroided");
}

}  // namespace
}  // namespace tessivane::testing
