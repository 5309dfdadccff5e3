// ChroGroupAlignment_Display - the alignment pane.
#include "tessivane/displays/ions/ChroGroupAlignment_Display.h"

#include <algorithm>
#include <cmath>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolButton>

#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/ChromatogramMap.h"
#include "stored/groups/AlignmentFits.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/displays/chromatogram/ChromatogramGroupDragPayload.h"
#include "tessivane/displays/chromatogram/MapDisplayLabels.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/MapView_DisplayManager.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/chromatogram/Map_DisplayManager.h"
#include "tessivane/displays/chromatogram/NormalizationSlider.h"
#include "tessivane/displays/common/PaneItemMenu.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/ions/ChroGroupAlignment_DisplayManager.h"
#include "tessivane/drawing/BezierPath.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

constexpr int alignmentShiftFontPixelSize = 11;

QString alignmentText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One button of the title strip. The tag is how layout and tool tips find the button again, and
// the selector is what a click performs.
struct AlignmentControl {
  int tag;
  const char* title;
  std::string_view selector;
};
// The order here is the order of the buttons from left to right, since addStaticConstraints walks
// this array.
constexpr AlignmentControl alignmentControls[] = {
    {createAnchorsControlTag, "New Anchor Points", ChroGroupAlignment_Display::toggleAnchorPointsCreationModeSelector},
    {calculateAlignmentControlTag, "Calculate Alignment", ChroGroupAlignment_Display::calculateAxisTransformationsSelector},
    {deleteAnchorsControlTag, "Delete Anchor Points", ChroGroupAlignment_Display::deleteAllAnchorPointsSelector},
};

bool offersAlignmentType(const DragInfo& info, std::string_view type) {
  return info.mimeData != nullptr && info.mimeData->hasFormat(pasteboardType(type));
}

// The area is in layer coordinates, as mapAreaInLayer gives it. The colour has an alpha of 0.3, so
// the framed map stays readable beneath.
std::shared_ptr<DrawPrimitive> mapFramePrimitive(const Rect& area) {
  QPainterPath path;
  path.addRect(QRectF(area.x, area.y, area.width, area.height));
  auto frame = std::make_shared<DrawPrimitive>();
  frame->setLineWidth(2.0);
  frame->setStrokeColor(Color::sRGB(0.0, 0.0, 1.0, 0.3));
  frame->setColor(Color::sRGB(0.0, 0.0, 1.0, 0.3));
  frame->setGraphic(BezierPath{.path = path, .lineWidth = 2.0});
  return frame;
}

}  // namespace

// This layer covers both maps, so it has to let the mouse through; otherwise the maps beneath
// would get no clicks. Presses on anchors are found by the pane's event filter instead.
ChroGroupAlignmentInfo_Display::ChroGroupAlignmentInfo_Display(QWidget* parent) : DrawContainer(parent) {
  setObjectName(QStringLiteral("anchorLayer"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setHandleMouseDownEvent(false);
}

// Creates the children first and only then fills them: the calls at the end read the shift fields,
// the title and the tagged buttons, so they must stay behind the creation of these widgets.
ChroGroupAlignment_Display::ChroGroupAlignment_Display(ChroGroupAlignment_DisplayManager& manager)
    : DisplayPane(nullptr), manager_(&manager) {
  strip_ = new QWidget(this);
  strip_->setAutoFillBackground(true);
  setTag(*strip_, titleStripTag);
  title_ = new QLabel(strip_);
  title_->setObjectName(QStringLiteral("title"));
  title_->setContentsMargins(6, 0, 6, 0);
  // The handlers below reach the pane through this guarded pointer and test it before each use, so
  // a call that comes after the pane has gone does nothing.
  QPointer<ChroGroupAlignment_Display> self(this);
  for (const AlignmentControl& control : alignmentControls) {
    auto* button = new QToolButton(strip_);
    button->setText(QString::fromUtf8(control.title));
    setTag(*button, control.tag);
    setSentAction(*button, control.selector);
    // A click takes the same way as a menu item with this selector, so both end in performAction.
    connect(button, &QToolButton::clicked, this, [self, control] {
      if (self != nullptr) self->performAction(control.selector, nullptr);
    });
  }
  split_ = new QSplitter(Qt::Vertical, this);
  split_->setObjectName(QStringLiteral("contentView"));
  split_->setChildrenCollapsible(false);
  // The maps always share the height evenly: when the user moves the handle, the sizes are set
  // back to the split position computed for the current height. The max keeps the lower size from
  // going below 0.
  connect(split_, &QSplitter::splitterMoved, this, [self](int, int) {
    if (self == nullptr) return;
    const int half = static_cast<int>(alignmentSplitPosition(self->split_->height()));
    self->split_->setSizes({half, std::max(self->split_->height() - half, 0)});
  });
  info_ = new ChroGroupAlignmentInfo_Display(this);
  info_->setDisplayManager(&manager);
  selection_ = new DrawContainer(this);
  selection_->setObjectName(QStringLiteral("selectionLayer"));
  selection_->setAttribute(Qt::WA_TransparentForMouseEvents);
  selection_->setHandleMouseDownEvent(false);
  selection_->setDisplayManager(&manager);
  QFont shiftFont = QApplication::font();
  shiftFont.setPixelSize(alignmentShiftFontPixelSize);
  QPalette shiftPalette = palette();
  shiftPalette.setColor(QPalette::Text, QColor(0, 122, 255));
  shiftPalette.setColor(QPalette::WindowText, QColor(0, 122, 255));
  shiftPalette.setColor(QPalette::Base, Qt::transparent);
  const auto makeLabel = [&](const char* text, int tag) {
    auto* label = new QLabel(QString::fromUtf8(text), this);
    label->setFont(shiftFont);
    label->setPalette(shiftPalette);
    setTag(*label, tag);
    return label;
  };
  const auto makeField = [&](const char* name) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromUtf8(name));
    field->setFont(shiftFont);
    field->setPalette(shiftPalette);
    field->setFrame(false);
    field->setAlignment(Qt::AlignRight);
    // Return and loss of focus both end an edit, so a typed shift is taken even when the user just
    // clicks elsewhere.
    connect(field, &QLineEdit::editingFinished, this, [self, field] {
      if (self != nullptr) self->shiftFieldEdited(field);
    });
    return field;
  };
  xLabel_ = makeLabel("x-shift:", xLabelTag);
  xField_ = makeField("xShiftField");
  yLabel_ = makeLabel("y-shift:", yLabelTag);
  yField_ = makeField("yShiftField");
  // While anchors are made, the cursor is polled rather than awaited: Qt sends no move events
  // without a pressed button to widgets that do not track the mouse. The modifiers are queried
  // from the system for the same reason, since no event brings their current state.
  followTimer_.setInterval(followPeriodMs);
  connect(&followTimer_, &QTimer::timeout, this, [self] {
    if (self == nullptr) return;
    const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    self->mouseInLayer(self->layerPointOfGlobal(QCursor::pos()), shift);
  });
  // Restarted by each resize event, so it fires once, after the size has been left alone for
  // resizeSettleMs.
  resizeSettle_.setSingleShot(true);
  resizeSettle_.setInterval(resizeSettleMs);
  connect(&resizeSettle_, &QTimer::timeout, this, [self] {
    if (self != nullptr) self->settleAfterResize();
  });
  if (DrawContainer* controls = paneControls().view()) controls->setHandleMouseDownEvent(true);
  paneControls().setOffsetSize(Size{0.0, 0.0});
  setAcceptDrops(true);
  // Installed on the application because the presses and keys of interest go to the map views and
  // their children, not to this pane. The filter must be removed again before the pane or its
  // manager goes, which the destructor and managerGoes do.
  qApp->installEventFilter(this);
  manager.setAnchorPointCreationStateIsOff(true);
  showShiftValues();
  generateAssistantInfoText();
  resetToolTipRects();
  setBackgroundColor(inactiveBackgroundColor());
  displayTitleOfContent();
}

// Safe to run after managerGoes has done the same: removing an absent filter and stopping a
// stopped timer have no effect.
ChroGroupAlignment_Display::~ChroGroupAlignment_Display() {
  qApp->removeEventFilter(this);
  followTimer_.stop();
  resizeSettle_.stop();
}

// Cuts the pane off from its manager. The filter and the timers go first because they call into
// the manager, then the maps are taken out of the splitter, which as their Qt parent would
// otherwise delete them. manager_ is cleared last, since the maps are reached through it;
// eventFilter, event and the layout test it for null afterwards.
void ChroGroupAlignment_Display::managerGoes() {
  qApp->removeEventFilter(this);
  followTimer_.stop();
  resizeSettle_.stop();
  // The map views belong to their managers, not to this pane's split.
  for (Map_Display* map : {manager_->alignedMapDisplay(), manager_->referenceMapDisplay()})
    if (map != nullptr && map->parentWidget() == split_) map->setParent(nullptr);
  manager_ = nullptr;
}

// ---- Maps

Map_Display* ChroGroupAlignment_Display::currentMouseViewLocation() const {
  // Gives the map under the cursor, or the aligned map when the cursor is over neither, so that an
  // action chosen from a menu or panel still has a target. The result can be null when there is no
  // aligned map.
  Map_Display* aligned = manager_->alignedMapDisplay();
  Map_Display* reference = manager_->referenceMapDisplay();
  const QPoint mouse = QCursor::pos();
  if (aligned != nullptr && aligned->rect().contains(aligned->mapFromGlobal(mouse))) return aligned;
  if (reference != nullptr && reference->rect().contains(reference->mapFromGlobal(mouse))) return reference;
  return aligned;
}

// Unlike currentMouseViewLocation this has no fallback: a cursor outside both maps gives null.
Map_Display* ChroGroupAlignment_Display::focussedMap() const {
  const QPoint mouse = QCursor::pos();
  for (Map_Display* map : {manager_->alignedMapDisplay(), manager_->referenceMapDisplay()})
    if (map != nullptr && map->rect().contains(map->mapFromGlobal(mouse))) return map;
  return nullptr;
}

// Goes from the screen to the widget coordinates of info_ and from there to its view coordinates.
// Presses, moves and the map areas are all compared in this layer system, so points from events
// must pass through here first.
Point ChroGroupAlignment_Display::layerPointOfGlobal(QPoint global) const {
  const QPointF view = info_->viewPointFromWidget(QPointF(info_->mapFromGlobal(global)));
  return Point{view.x(), view.y()};
}

// True for the maps and everything inside them, and also for the splitter's handle, which is a
// child too. The splitter itself does not count as its own ancestor.
bool ChroGroupAlignment_Display::isOverMaps(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget != nullptr && split_->isAncestorOf(widget);
}

// ---- Anchor pairs

void ChroGroupAlignment_Display::retitleViewMenuItem(bool creationModeOn) {
  // The View menu is searched among the top-level widgets, and its title is compared without the
  // "&" of the keyboard mnemonic. The item may carry either of its two titles, so the creation
  // title is looked for first and the exit title after it. Without such a menu or item nothing
  // changes.
  const QString title = alignmentText(anchorModeMenuTitle(creationModeOn));
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(top);
    if (menu == nullptr || QString(menu->title()).remove(QLatin1Char('&')) != QStringLiteral("View")) continue;
    QAction* found = nullptr;
    for (QAction* action : menu->actions())
      if (action->text() == alignmentText(createAnchorPointsTitle)) found = action;
    if (found == nullptr)
      for (QAction* action : menu->actions())
        if (action->text() == alignmentText(exitAnchorPointCreationTitle)) found = action;
    if (found != nullptr) found->setText(title);
  }
}

// The manager stores the mode inverted, as "is off". When it is off, turningOn is true and false
// is stored; when it is on, true is stored. The follow timer runs as long as the mode is on.
void ChroGroupAlignment_Display::toggleAnchorPointsCreationMode() {
  ChroGroupAlignment_DisplayManager& manager = *manager_;
  const bool turningOn = manager.anchorPointCreationStateIsOff();
  retitleViewMenuItem(turningOn);
  manager.setAnchorPointCreationStateIsOff(!turningOn);
  if (turningOn) {
    followTimer_.start();
    return;
  }
  showTrackingFrame(std::nullopt);
  // A pair still being made needs the timer for its curve, so it keeps running until endMaking
  // stops it.
  if (!making_) followTimer_.stop();
}

// Called on every move and timer tick, so an unchanged side returns at once. framed_ is the only
// memory of what is drawn; a caller that needs the frame redrawn on the same side has to reset it
// first, as pressInLayer does.
void ChroGroupAlignment_Display::showTrackingFrame(std::optional<AlignmentMapSide> side) {
  if (side == framed_) return;
  framed_ = side;
  DrawContainer::ManagedDrawElements groups = selection_->managedDrawElements();
  // The old frame is removed before a new one is added under the same key, so a change from one
  // map to the other does not leave the former frame in place. With no side the removal is the
  // whole work.
  groups.erase(std::string(trackingElementKey));
  if (side) groups.emplace(std::string(trackingElementKey), mapFramePrimitive(manager_->mapAreaInLayer(*side)));
  selection_->setManagedDrawElements(std::move(groups));
  selection_->calculateBoundsOfElements();
  selection_->update();
}

// Returns whether the press is used up; the event filter hands a press that is not to the map. A
// press while a pair is being made ends that pair, wherever it falls. Otherwise it must lie on a
// map, and it then picks up an existing pair, starts a new one or is passed on.
bool ChroGroupAlignment_Display::pressInLayer(Point layerPoint, bool shift) {
  ChroGroupAlignment_DisplayManager& manager = *manager_;
  const std::optional<AlignmentMapSide> side = mapOfLayerPoint(manager.mapAreaInLayer(AlignmentMapSide::reference),
                                                               manager.mapAreaInLayer(AlignmentMapSide::aligned), layerPoint);
  if (making_) {
    endMaking(making_->finish(side, layerPoint, shift));
    return true;
  }
  if (!side) return false;
  // Existing pairs are searched only while the creation mode is off, so in the mode a press on an
  // anchor does not pick it up.
  const bool modeOn = !manager.anchorPointCreationStateIsOff();
  std::optional<std::size_t> picked;
  if (!modeOn)
    picked = pickedAnchorPair(manager.alignmentPoints(), *side, layerPoint,
                              [&manager, side](Point data) { return manager.layerPointOfDataPoint(*side, data); });
  switch (anchorPressAction(modeOn, picked.has_value())) {
    case AnchorPressAction::passToMap: return false;
    case AnchorPressAction::pickPair: {
      // A copy, because the pair is erased from the list below while making_ still needs it.
      const AnchorPair pair = manager.alignmentPoints()[*picked];
      const AlignmentMapSide other = otherMapSide(*side);
      // The end that stays must have a place in the layer, as the curve starts there. This is
      // checked before anything changes, so returning here leaves the pair and the mode untouched.
      const std::optional<Point> otherEnd = pair.at(other) ? manager.layerPointOfDataPoint(other, *pair.at(other)) : std::nullopt;
      if (!otherEnd) return false;
      // The picked pair leaves the list while it is dragged, and the info layer is composed again
      // without it, so that it is not drawn twice. endMaking puts it back if the drag ends without
      // a new pair.
      manager.alignmentPoints().erase(manager.alignmentPoints().begin() + static_cast<std::ptrdiff_t>(*picked));
      manager.composeInfoViewDrawElements();
      // A pair is only picked while the mode is off, so this call turns it on. From here on a
      // picked pair and a new one are handled alike.
      toggleAnchorPointsCreationMode();
      // The curve runs from the end that was not pressed; the pressed end is the one that follows
      // the mouse. Pressing the anchor in the aligned map thus starts at its partner in the
      // reference map.
      making_.emplace(other, *otherEnd, pair);
      pickedIndex_ = *picked;
      break;
    }
    case AnchorPressAction::startPair:
      making_.emplace(*side, layerPoint);
      // An index left over from an earlier pick would belong to another pair.
      pickedIndex_.reset();
      break;
  }
  manager.setAnchorPointsEdited(true);
  // With framed_ cleared, the next call draws the frame on the target map even if that side was
  // framed before.
  framed_.reset();
  showTrackingFrame(making_->targetMap());
  // Draws the curve at once instead of waiting for the next move or timer tick.
  mouseInLayer(layerPoint, shift);
  followTimer_.start();
  return true;
}

// Reached from mouse moves, from the timer and from a press. With a pair in the making it redraws
// the curve; without one, but in creation mode, it frames the map under the point.
void ChroGroupAlignment_Display::mouseInLayer(Point layerPoint, bool shift) {
  if (making_) {
    // The making object decides where the curve ends, with shift taken into account. Only the
    // drawing happens here, as one cubic curve from start to end with two control points.
    const AnchorCurve curve = making_->follow(layerPoint, shift);
    QPainterPath path(QPointF(curve.start.x, curve.start.y));
    path.cubicTo(QPointF(curve.control1.x, curve.control1.y), QPointF(curve.control2.x, curve.control2.y),
                 QPointF(curve.end.x, curve.end.y));
    auto primitive = std::make_shared<DrawPrimitive>();
    primitive->setLineWidth(2.0);
    primitive->setStrokeColor(Color::named(NamedColor::systemOrange));
    primitive->setColor(Color::named(NamedColor::systemOrange));
    primitive->setShadow(DrawShadow{.blurRadius = 10.0, .offset = QPointF(8.0, -8.0), .color = Color::sRGB(0.7, 0.7, 0.7, 0.8)});
    primitive->setGraphic(BezierPath{.path = path, .lineWidth = 2.0});
    // The list holds just this one curve and is set anew each time, so the curve of the former
    // position does not pile up.
    selection_->setDrawElements({primitive});
    return;
  }
  if (manager_->anchorPointCreationStateIsOff()) return;
  // Outside both maps there is no side, which removes the frame.
  showTrackingFrame(mapOfLayerPoint(manager_->mapAreaInLayer(AlignmentMapSide::reference),
                                    manager_->mapAreaInLayer(AlignmentMapSide::aligned), layerPoint));
}

// Finishes a pair in one of three ways: both ends given and convertible append a new pair, a
// picked pair that was not completed goes back to the list, and a new one that was not completed
// is dropped. making_ is read up to its reset, so callers must only come here while it holds a
// value.
void ChroGroupAlignment_Display::endMaking(const AnchorPairMaking::End& end) {
  ChroGroupAlignment_DisplayManager& manager = *manager_;
  std::vector<AnchorPair>& pairs = manager.alignmentPoints();
  bool made = false;
  if (end.startEnd && end.targetEnd) {
    // For a picked pair the end that stayed keeps its data point as it was. Converting its layer
    // position back would bring in rounding, and the untouched end would drift a little with each
    // drag.
    const std::optional<Point> start = making_->picked() && making_->picked()->at(making_->startMap())
                                           ? making_->picked()->at(making_->startMap())
                                           : manager.dataPointOfLayerPoint(making_->startMap(), *end.startEnd);
    const std::optional<Point> target = manager.dataPointOfLayerPoint(making_->targetMap(), *end.targetEnd);
    // Either conversion may give nothing; then no half pair is stored and the restore below gets
    // its turn.
    if (start && target) {
      AnchorPair pair;
      pair.at(making_->startMap()) = start;
      pair.at(making_->targetMap()) = target;
      // A pair that was picked and moved also lands at the end of the list, not at its former
      // index.
      pairs.push_back(pair);
      made = true;
    }
  }
  if (!made && end.restored) {
    // The former index is limited to the current size, because inserting past the end is
    // undefined. Index 2 in a list that now holds one pair gives 1, which appends.
    const std::size_t at = std::min(pickedIndex_.value_or(pairs.size()), pairs.size());
    pairs.insert(pairs.begin() + static_cast<std::ptrdiff_t>(at), *end.restored);
  }
  // Has to come before the toggle below, which looks at making_ to decide whether the timer may
  // stop.
  making_.reset();
  pickedIndex_.reset();
  selection_->setDrawElements({});
  manager.composeInfoViewDrawElements();
  manager.invalidateState();
  // The creation mode ends with each pair, made or not, so the mode is switched on again for the
  // next one.
  if (!manager.anchorPointCreationStateIsOff()) toggleAnchorPointsCreationMode();
  followTimer_.stop();
  showTrackingFrame(std::nullopt);
}

void ChroGroupAlignment_Display::deleteAllAnchorPoints() {
  ChroGroupAlignment_DisplayManager& manager = *manager_;
  // Without pairs the edited flag stays as it is, because nothing was changed.
  if (manager.alignmentPoints().empty()) return;
  // Empties the manager's working list only; this method does not write to the alignment. That is
  // done in calculateAxisTransformationsFromAnchorPonts.
  manager.alignmentPoints().clear();
  manager.composeInfoViewDrawElements();
  manager.setAnchorPointsEdited(true);
  manager.invalidateState();
}

// Takes the manager's pairs over into the stored alignment and fits the transformation to them.
// The number of pairs and the number of anchors made from them decide between erasing, refusing
// and fitting. Each of these ends with a message; without an alignment the method returns
// silently.
void ChroGroupAlignment_Display::calculateAxisTransformationsFromAnchorPonts() {
  ChroGroupAlignment_DisplayManager& manager = *manager_;
  ChromatogramAlignment* alignment = manager.alignment();
  if (alignment == nullptr) return;
  const std::vector<AlignmentAnchor> anchors = anchorsOfPairs(manager.alignmentPoints());
  AlignmentMessage message;
  switch (anchorCalculation(manager.alignmentPoints().size(), anchors.size())) {
    case AnchorCalculation::erase:
      // Anchors and transformation are cleared together, so that neither is left without the
      // other.
      alignment->setAlignmentPointsArray(std::nullopt);
      alignment->setChromatogramAxisTransformation(std::nullopt);
      message = alignmentErasedMessage();
      break;
    case AnchorCalculation::tooFew:
      // Neither is changed, so the stored anchors keep matching the transformation.
      message = alignmentFailedMessage(tooFewAnchorPointsError().message());
      break;
    case AnchorCalculation::apply: {
      // Read before the new anchors are written, since a failed fit needs the former ones. They
      // are put back only if the alignment still has a transformation they can belong to;
      // otherwise the stored anchors are cleared.
      const std::optional<Data> before = alignment->alignmentPointsArray();
      // The fit works on the alignment itself and takes no anchors as arguments, so they are
      // stored before it is called.
      alignment->setAlignmentPoints(anchors);
      Expected<void> calculated = alignment->calculateAxistransformation();
      if (calculated) {
        message = alignmentAppliedMessage();
      } else {
        // A failed fit keeps the former transformation: the former anchors stay with it.
        alignment->setAlignmentPointsArray(alignment->chromatogramAxisTransformation() ? before : std::nullopt);
        message = alignmentFailedMessage(calculated.error().message());
      }
      break;
    }
  }
  manager.setAnchorPointsEdited(false);
  tell(message.message, message.informative);
}

// Shows a sheet on the pane's window with a single button. As there is nothing to choose, no
// handler is passed for the answer.
void ChroGroupAlignment_Display::tell(std::string_view message, std::string_view informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(alignmentText(message));
  if (!informative.empty()) alert->setInformativeText(alignmentText(informative));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window(), nullptr);
}

void ChroGroupAlignment_Display::shiftFieldEdited(QLineEdit* field) {
  bool read = false;
  // Blanks are dropped so that a grouped number such as "1 000.50" reads as 1000.5. The conversion
  // follows the C locale and wants a decimal point: "1,5" is not read and goes to the manager as
  // NaN.
  const double typed = field->text().trimmed().remove(QLatin1Char(' ')).toDouble(&read);
  const double value = read ? typed : std::nan("");
  if (field == xField_) manager_->setXDataShift(value);
  else if (field == yField_) manager_->setYDataShift(value);
  // The fields are filled again from the manager, so they show the shift it holds now and not the
  // text as typed.
  showShiftValues();
}

// Two decimals are shown, so a shift of 0.126 appears as 0.13. Setting the text does not count as
// a finished edit, so this does not call shiftFieldEdited again.
void ChroGroupAlignment_Display::showShiftValues() {
  xField_->setText(QString::number(manager_->xDataShift(), 'f', 2));
  yField_->setText(QString::number(manager_->yDataShift(), 'f', 2));
}

// ---- Map actions

void ChroGroupAlignment_Display::labelSelectedPeaks() {
  for (Map_Display* map : {manager_->alignedMapDisplay(), manager_->referenceMapDisplay()})
    if (map != nullptr) map->labels().labelSelectedPeaks();
  manager_->invalidateState();
}

void ChroGroupAlignment_Display::removeAllLabels() {
  for (Map_Display* map : {manager_->alignedMapDisplay(), manager_->referenceMapDisplay()})
    if (map != nullptr) map->labels().removeAllLabels();
  manager_->invalidateState();
}

// Removes the pane and then deletes both maps and, under the condition below, the alignment from
// the store. Everything needed is collected first, because the manager may no longer be usable
// once the base class has cut the pane.
void ChroGroupAlignment_Display::cut() {
  ChromatogramAlignment* alignment = manager_->alignment();
  std::vector<ManagedObjectHandle> maps;
  for (Map_DisplayManager* map : {manager_->referenceMapDisplayManager(), manager_->alignedMapDisplayManager()})
    if (map != nullptr && map->chromatogramMap() != nullptr) maps.emplace_back(map->chromatogramMap());
  ManagedObjectHandle shown(alignment);
  ManagedObjectContext* context = alignment != nullptr ? alignment->managedObjectContext() : nullptr;
  // From here on only the local variables are used, no members.
  DisplayPane::cut();
  if (context == nullptr) return;
  // The handles are asked again for their objects, since the cut may already have deleted some.
  // One map that cannot be deleted does not keep the other from being tried.
  for (const ManagedObjectHandle& map : maps)
    if (ManagedObject* object = map.get(); object != nullptr && !object->isDeleted())
      if (Expected<void> deleted = context->deleteObject(object); !deleted) continue;
  // An alignment with a computed transformation stays in the store.
  if (auto* kept = shown.as<ChromatogramAlignment>(); kept != nullptr && !kept->isDeleted() && !kept->chromatogramAxisTransformation())
    if (Expected<void> deleted = context->deleteObject(kept); !deleted) return;
}

// ---- Drops

std::uint32_t ChroGroupAlignment_Display::draggingEntered(const DragInfo& info) {
  // Judges the drag by the same facts as performDragOperation but changes nothing in the
  // alignment. Each refusal also closes the popover, which might still be open from an earlier
  // drag.
  const std::optional<AlignmentDropKind> kind = alignmentDropKind(offersAlignmentType(info, alignmentMapDropType), offersAlignmentType(info, alignmentRowsDropType));
  ChromatogramAlignment* alignment = manager_->alignment();
  if (!kind || alignment == nullptr) {
    closePopover();
    return DragOperation::none;
  }
  // A drag that has no source pane counts as coming from this window.
  const bool otherWindow = info.sourcePane != nullptr && info.sourcePane->window() != window();
  std::optional<DroppedRunRole> mapRun;
  bool ownGroup = false;
  if (*kind == AlignmentDropKind::map) {
    // A source that is no map view manager, or one without a chromatogram, leaves mapRun empty;
    // the decision below has to work with that.
    auto* map = dynamic_cast<MapView_DisplayManager*>(info.sourceManager.data());
    if (Chromatogram* run = map != nullptr ? map->chromatogram() : nullptr)
      mapRun = run == alignment->referenceChromatogram() ? DroppedRunRole::reference
               : run == alignment->alignedChromatogram() ? DroppedRunRole::aligned
                                                         : DroppedRunRole::other;
  } else {
    const std::optional<ChromatogramGroupDragPayload> payload = ChromatogramGroupDragPayload::fromDrag(info);
    // The test for a group comes first for a reason: if the alignment had none and the URI led to
    // no object, comparing null with null would pass as the own group.
    ownGroup = payload && alignment->chromatogramGroup() != nullptr &&
               paneEnvironment().objectOfURI(payload->chromatogramGroupURI) == alignment->chromatogramGroup();
  }
  if (!alignmentDropAccepted(*kind, otherWindow, mapRun, ownGroup)) {
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(alignmentText(replaceChromatogramPopover));
  return DragOperation::link;
}

bool ChroGroupAlignment_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  // The drop is examined afresh instead of relying on what draggingEntered found, as nothing is
  // kept between the two calls.
  const std::optional<AlignmentDropKind> kind = alignmentDropKind(offersAlignmentType(info, alignmentMapDropType), offersAlignmentType(info, alignmentRowsDropType));
  ChromatogramAlignment* alignment = manager_->alignment();
  if (!kind || alignment == nullptr) return false;
  const bool otherWindow = info.sourcePane != nullptr && info.sourcePane->window() != window();
  Chromatogram* reference = alignment->referenceChromatogram();
  Chromatogram* aligned = alignment->alignedChromatogram();
  // Compares with the two runs as they were when the drop began. A run that is both is reported as
  // the reference, because that is asked first.
  const auto roleOf = [&](Chromatogram* run) {
    return run == reference ? DroppedRunRole::reference : run == aligned ? DroppedRunRole::aligned : DroppedRunRole::other;
  };
  // The outcome names its replacements by index into this list. In the rows case runs and roles
  // grow together, so one index fits both; a dropped map gives at most one run, at index 0.
  std::vector<Chromatogram*> runs;
  AlignmentDropOutcome outcome;
  if (*kind == AlignmentDropKind::map) {
    auto* map = dynamic_cast<MapView_DisplayManager*>(info.sourceManager.data());
    Chromatogram* run = map != nullptr ? map->chromatogram() : nullptr;
    if (run != nullptr) runs.push_back(run);
    outcome = alignmentMapDropOutcome(otherWindow, run != nullptr ? std::optional(roleOf(run)) : std::nullopt);
  } else {
    const std::optional<ChromatogramGroupDragPayload> payload = ChromatogramGroupDragPayload::fromDrag(info);
    ChromatogramGroup* group = alignment->chromatogramGroup();
    const bool ownGroup =
        payload && group != nullptr && paneEnvironment().objectOfURI(payload->chromatogramGroupURI) == group;
    std::vector<DroppedRunRole> roles;
    if (ownGroup) {
      const std::vector<Chromatogram*> members = group->chromatograms();
      // Only the group's existing runs count; stale, foreign or other objects' URIs are passed over.
      for (const std::string& uri : payload->chromatogramURIs)
        if (auto* run = dynamic_cast<Chromatogram*>(paneEnvironment().objectOfURI(uri));
            run != nullptr && !run->isDeleted() && std::find(members.begin(), members.end(), run) != members.end()) {
          runs.push_back(run);
          roles.push_back(roleOf(run));
        }
    }
    outcome = alignmentRowsDropOutcome(otherWindow, ownGroup, roles);
  }
  // The outcome is complete before the first replacement, so a changed alignment cannot alter the
  // roles it was based on.
  for (std::size_t index : outcome.replacements) manager_->replaceAlignedChromatogramWithChromatogram(runs[index]);
  if (outcome.message) {
    // When a script command is running, the message becomes its error, so that the script gets an
    // answer instead of a sheet waiting for a click.
    if (ScriptCommand* command = ScriptCommand::currentCommand()) {
      command->setScriptErrorNumber(ScriptCommand::commandFailed);
      command->setScriptErrorString(std::string(*outcome.message));
    } else {
      tell(*outcome.message);
    }
  }
  return outcome.accepted();
}

// ---- Assistant, menu, tool tips

std::vector<AssistantEntry> ChroGroupAlignment_Display::generateAssistantInfoText() {
  // The entries of the base class come first, followed by the rows of this pane. The call also
  // rebuilds the context menu.
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  for (const AlignmentHelpRow& row : alignmentHelpRows())
    entries.emplace_back(std::string(row.region), std::string(row.action), std::string(row.infoText));
  setAssistantInfo(entries);
  generateContextMenu();
  return entries;
}

void ChroGroupAlignment_Display::generateContextMenu() {
  DisplayPane::generateContextMenu();
  // The menu is made anew on each call, so the former one is deleted; on the first call there is
  // none, and deleting null does nothing.
  delete layerMenu_;
  std::vector<PaneMenuItem> items;
  // The items keep the order of alignmentContextMenuItems(), because the handler below gets only a
  // place and looks the item up there again.
  for (const AlignmentMenuItem& item : alignmentContextMenuItems()) items.push_back({item.title, item.selector});
  QPointer<ChroGroupAlignment_Display> self(this);
  layerMenu_ = makePaneItemMenu(
      *this, items,
      [self](std::size_t place) {
        const AlignmentMenuItem& item = alignmentContextMenuItems()[place];
        if (self == nullptr) return;
        // An item marked toManager redraws through the manager directly; the others go through
        // performAction with their selector.
        if (item.toManager) self->manager_->drawMap();
        else self->performAction(item.selector, nullptr);
      },
      [self](std::string_view selector) { return self != nullptr && self->validateMenuItem(selector); });
}

bool ChroGroupAlignment_Display::validateMenuItem(std::string_view selector) const {
  // The two label actions work on both maps, so one map that has something to label, or a label to
  // remove, is enough to enable them. Missing maps are passed over, and other selectors are always
  // valid.
  const std::vector<Map_Display*> maps{manager_->alignedMapDisplay(), manager_->referenceMapDisplay()};
  if (selector == labelSelectedPeaksSelector)
    return std::any_of(maps.begin(), maps.end(), [](Map_Display* map) {
      return map != nullptr && map->viewOfMapSelection() != nullptr && !map->viewOfMapSelection()->allDrawElements().empty();
    });
  if (selector == removeAllLabelsSelector)
    return std::any_of(maps.begin(), maps.end(), [](Map_Display* map) { return map != nullptr && !map->labels().all().empty(); });
  return true;
}

void ChroGroupAlignment_Display::resetToolTipRects() {
  // The setting governs the tips of the three buttons only: when it is off, they get an empty
  // text, which removes the tip. The shift fields below keep theirs either way.
  const bool shows = UserDefaults::standard().boolForKey("displayInfoMessages");
  const std::pair<int, std::string_view> tips[] = {{createAnchorsControlTag, createAnchorsToolTip},
                                                    {calculateAlignmentControlTag, calculateAlignmentToolTip},
                                                    {deleteAnchorsControlTag, deleteAnchorsToolTip}};
  for (const auto& [tag, tip] : tips)
    if (QWidget* control = findByTag(this, tag)) control->setToolTip(shows ? alignmentText(tip) : QString());
  xField_->setToolTip(alignmentText(xShiftToolTip));
  yField_->setToolTip(alignmentText(yShiftToolTip));
}

CreationInfo ChroGroupAlignment_Display::creationInfo() const {
  CreationInfo info;
  info.dataObject = manager_->representedObject();
  return info;
}

// ---- Layout and looks

void ChroGroupAlignment_Display::addStaticConstraints() {
  DisplayPane::addStaticConstraints();
  // A resize can still arrive after managerGoes, and the layout ends with a call to the manager.
  if (manager_ == nullptr) return;
  const int w = width();
  const int h = height();
  strip_->setGeometry(0, 0, w, stripHeight);
  // The title gets its natural width and 12 pixels more, but at most half the pane so that the
  // buttons keep room. At a width of 600 a title of 400 gets min(412, 300) = 300.
  const int titleWidth = std::min(title_->sizeHint().width() + 12, std::max(w / 2, 0));
  title_->setGeometry(0, 0, titleWidth, stripHeight);
  int x = titleWidth;
  for (const AlignmentControl& control : alignmentControls)
    if (QWidget* button = findByTag(strip_, control.tag)) {
      // The buttons follow the title one by one, each as wide as it asks for, with 4 pixels
      // between them.
      const int buttonWidth = button->sizeHint().width();
      button->setGeometry(x, 1, buttonWidth, stripHeight - 2);
      x += buttonWidth + 4;
    }
  split_->setGeometry(0, stripHeight, w, std::max(h - stripHeight, 0));
  const int half = static_cast<int>(alignmentSplitPosition(split_->height()));
  split_->setSizes({half, std::max(split_->height() - half, 0)});
  // Both layers cover the whole pane, title strip included, and share one geometry, so a point
  // means the same place in each.
  info_->setGeometry(0, 0, w, h);
  selection_->setGeometry(0, 0, w, h);
  const QFontMetrics metrics(xField_->font());
  // The sample text sets the width, so a value with a thousands group and two decimals fits.
  const QSize field(metrics.horizontalAdvance(QStringLiteral("1 000.00")) + 4, metrics.height() + 1);
  const QSize label(metrics.horizontalAdvance(xLabel_->text()) + 1, metrics.height() + 1);
  // The fields end 5 pixels before the right edge: a pane of 800 with a field of 60 puts them at
  // 735. The x row starts at half the height, the y row 2 pixels below it.
  const int fieldX = w - 5 - field.width();
  xField_->setGeometry(fieldX, h / 2, field.width(), field.height());
  yField_->setGeometry(fieldX, h / 2 + field.height() + 2, field.width(), field.height());
  xLabel_->setGeometry(fieldX - 5 - label.width(), h / 2, label.width(), field.height());
  yLabel_->setGeometry(fieldX - 5 - label.width(), h / 2 + field.height() + 2, label.width(), field.height());
  // The stacking order matters: anchors over the maps, the moving curve and frame over the
  // anchors, then labels and fields, and the pane controls on top of all.
  info_->raise();
  selection_->raise();
  for (QWidget* widget : {static_cast<QWidget*>(xLabel_), static_cast<QWidget*>(yLabel_), static_cast<QWidget*>(xField_),
                          static_cast<QWidget*>(yField_)})
    widget->raise();
  if (DrawContainer* controls = paneControls().view()) {
    controls->move(std::max(w - 2 - controls->width(), 0), stripHeight + 2);
    controls->raise();
  }
  // The anchors are drawn where their data points lie in the maps, so a new layout calls for new
  // drawing.
  manager_->composeInfoViewDrawElements();
}

void ChroGroupAlignment_Display::displayTitleOfContent() {
  if (manager_ != nullptr) title_->setText(QString::fromStdString(manager_->titleOfContent()));
}

void ChroGroupAlignment_Display::setBackgroundColor(const QColor& color) {
  if (manager_ != nullptr)
    for (Map_Display* map : {manager_->alignedMapDisplay(), manager_->referenceMapDisplay()})
    if (map != nullptr) map->setBackgroundColor(color);
  if (strip_ != nullptr) {
    QPalette labelPalette = strip_->palette();
    // The strip shows whether the pane is active by comparing the given colour with the active
    // background; any other colour makes it look inactive.
    labelPalette.setColor(QPalette::Window, color == activeBackgroundColor() ? activeLabelColor() : inactiveLabelColor());
    strip_->setPalette(labelPalette);
  }
  DisplayPane::setBackgroundColor(color);
}

// Hides what belongs to working on screen and not in a copy: selections, normalisation slider and
// its fields. Each hidden widget registers its former visibility with the undo manager, so undoing
// brings the pane back as it was.
void ChroGroupAlignment_Display::prepareViewForCopyWithUndo(UndoManager& undo) {
  DisplayPane::prepareViewForCopyWithUndo(undo);
  const auto hideWithUndo = [&undo, this](QWidget* widget) {
    if (widget == nullptr) return;
    QPointer<QWidget> held(widget);
    // The state is captured before the widget is hidden, so one that was already hidden stays
    // hidden after the undo. The guarded pointer covers a widget that is deleted in between.
    undo.registerUndo(this, [held, shown = widget->isVisible()] {
      if (held != nullptr) held->setVisible(shown);
    });
    widget->setVisible(false);
  };
  hideWithUndo(selection_);
  for (Map_Display* map : {manager_->referenceMapDisplay(), manager_->alignedMapDisplay()}) {
    if (map == nullptr) continue;
    hideWithUndo(map->viewOfMapSelection());
    hideWithUndo(map->viewOfFrontSelection());
    if (MapView* view = map->viewOfMap()) {
      hideWithUndo(view->normalizationSlider());
      hideWithUndo(view->upperNormalizationField());
      hideWithUndo(view->lowerNormalizationField());
    }
  }
}

// Asks for visibility relative to the pane, so the answer does not depend on whether the window
// itself is shown. Two widgets stand for the five that setAnchorLayersVisible switches together.
bool ChroGroupAlignment_Display::anchorLayersShown() const { return info_->isVisibleTo(this) && xField_->isVisibleTo(this); }

void ChroGroupAlignment_Display::setAnchorLayersVisible(bool visible) {
  for (QWidget* widget : {static_cast<QWidget*>(info_), static_cast<QWidget*>(xField_), static_cast<QWidget*>(yField_),
                          static_cast<QWidget*>(xLabel_), static_cast<QWidget*>(yLabel_)})
    widget->setVisible(visible);
}

void ChroGroupAlignment_Display::settleAfterResize() {
  if (manager_ == nullptr) return;
  // Stops a pending timer in case this is called directly; the work would otherwise be done twice.
  resizeSettle_.stop();
  // In a pane too low for them the anchor layers stay hidden until a later resize gives enough
  // height.
  if (!anchorLayersShownAtHeight(height())) return;
  setAnchorLayersVisible(true);
  manager_->composeInfoViewDrawElements();
}

void ChroGroupAlignment_Display::resizeEvent(QResizeEvent* event) {
  DisplayPane::resizeEvent(event);
  // While the size changes, the anchors and shift fields are hidden, and settleAfterResize shows
  // them again. Starting the timer below restarts it if it is already running, so a continuous
  // resize keeps postponing that moment.
  setAnchorLayersVisible(false);
  addStaticConstraints();
  resizeSettle_.start();
}

// ---- Responder

bool ChroGroupAlignment_Display::respondsToAction(std::string_view selector) const {
  // These are the selectors performAction handles itself. A new branch there needs its entry here
  // as well, or the pane will not report that it responds to it.
  static constexpr std::string_view own[] = {toggleAnchorPointsCreationModeSelector, deleteAllAnchorPointsSelector,
                                             calculateAxisTransformationsSelector,   zoomPanelSelector,
                                             displayChromatogramPanelSelector,       displaySpectrumPanelSelector,
                                             displayAxisAlignmentSelector,           labelSelectedPeaksSelector,
                                             removeAllLabelsSelector,                cutSelector};
  return std::find(std::begin(own), std::end(own), selector) != std::end(own) || DisplayPane::respondsToAction(selector);
}

bool ChroGroupAlignment_Display::validateAction(std::string_view selector) const {
  if (selector == labelSelectedPeaksSelector || selector == removeAllLabelsSelector) return validateMenuItem(selector);
  // What the pane responds to, including through the base class, is valid without further test.
  // Cut is the exception: whether it is possible is left to DisplayPane, like any selector the
  // pane does not respond to.
  if (respondsToAction(selector) && selector != cutSelector) return true;
  return DisplayPane::validateAction(selector);
}

void ChroGroupAlignment_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == toggleAnchorPointsCreationModeSelector) toggleAnchorPointsCreationMode();
  else if (selector == deleteAllAnchorPointsSelector) deleteAllAnchorPoints();
  else if (selector == calculateAxisTransformationsSelector) calculateAxisTransformationsFromAnchorPonts();
  else if (selector == labelSelectedPeaksSelector) labelSelectedPeaks();
  else if (selector == removeAllLabelsSelector) removeAllLabels();
  else if (selector == displayAxisAlignmentSelector) manager_->displayAxisAlignment();
  else if (selector == cutSelector) cut();
  else if (selector == zoomPanelSelector || selector == displayChromatogramPanelSelector || selector == displaySpectrumPanelSelector) {
    // These act on a single map, the one under the cursor or else the aligned one, and are dropped
    // when there is none.
    if (Map_Display* map = currentMouseViewLocation()) map->performAction(selector, sender);
  } else DisplayPane::performAction(selector, sender);
}

// ---- Events

bool ChroGroupAlignment_Display::eventFilter(QObject* watched, QEvent* event) {
  // Sees the events of the whole application before their receivers do. Returning true keeps an
  // event from its receiver, so each branch first checks that the event concerns this pane or its
  // window.
  if (manager_ == nullptr) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress && !manager_->anchorPointCreationStateIsOff() &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Escape counts anywhere in this window, not only in the pane, but leaves other windows alone.
    if (widget != nullptr && widget->window() == window()) {
      // Finishing without a map cancels the pair, and a picked one goes back to the list.
      // endMaking also leaves the creation mode, so a single Escape ends both.
      if (making_) endMaking(making_->finish(std::nullopt, {}, false));
      else toggleAnchorPointsCreationMode();
      return true;
    }
  }
  // While pairs are being made, no other key equivalent reaches the maps or their fields; the
  // window's menu shortcuts have already had their turn before a key press is delivered.
  if (type == QEvent::KeyPress && !manager_->anchorPointCreationStateIsOff() &&
      static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ControlModifier)) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && (widget == this || isAncestorOf(widget))) return true;
  }
  // Over the maps the pane's own menu opens in place of theirs; the event is stopped before a map
  // sees it.
  if (type == QEvent::ContextMenu && layerMenu_ != nullptr && isOverMaps(watched)) {
    layerMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return DisplayPane::eventFilter(watched, event);
  // The filter also receives events for objects that are no widgets, such as the native window
  // object; for those the cast gives null.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || !widget->isWidgetType()) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const bool shift = mouse->modifiers().testFlag(Qt::ShiftModifier);
  const bool inPane = widget == this || isAncestorOf(widget);
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
    // A click outside the pane gives up the pair but still reaches its target, hence false.
    if (making_ && !inPane) {
      endMaking(making_->finish(std::nullopt, {}, false));
      return false;
    }
    // Without a pair in the making only presses over the maps matter. With one, a press anywhere
    // in the pane ends it, also on the title strip.
    if ((making_ || isOverMaps(widget)) && pressInLayer(layerPointOfGlobal(mouse->globalPosition().toPoint()), shift)) {
      // The map did not get this press, so it must not get the release that follows either.
      swallowRelease_ = true;
      return true;
    }
    return false;
  }
  if (type == QEvent::MouseMove && inPane) {
    // The move is passed on, so the maps keep their own reaction to the mouse while the curve or
    // frame follows.
    mouseInLayer(layerPointOfGlobal(mouse->globalPosition().toPoint()), shift);
    return false;
  }
  if (type == QEvent::MouseButtonRelease && swallowRelease_) {
    swallowRelease_ = false;
    return true;
  }
  return false;
}

bool ChroGroupAlignment_Display::event(QEvent* event) {
  if (manager_ == nullptr) return DisplayPane::event(event);
  // Both drag types are offered; which of them is acceptable is settled in draggingEntered and
  // again in performDragOperation. Nothing is left to do once a drop has ended.
  const PaneDropHandlers handlers{
      .offersPaneType = [](const DragInfo& info) { return offersAlignmentType(info, alignmentMapDropType) || offersAlignmentType(info, alignmentRowsDropType); },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {}};
  if (routePaneDragEvent(*event, *this, handlers)) return true;
  // Serves the parts of the pane outside the maps; over the maps the event filter has already
  // opened the menu.
  if (event->type() == QEvent::ContextMenu && layerMenu_ != nullptr) {
    layerMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return DisplayPane::event(event);
}

}  // namespace tessivane
