/*
 * Builds the strip of filter controls above the precursor table and turns what the user enters
 * into filters for the table's manager. The strip widget makes only the controls of its kind; the
 * controller derives that kind from a nib name and connects them. Return in a field copies the
 * fields into the controller's stored values, and a filter method then builds the filter from
 * these and hands it to the manager. The manager is looked up as the controller's QObject parent,
 * so a parent must be set before filtering has an effect. The setters store and show a value but
 * do not filter. The strip is a child widget of the pane, and the controller holds both through
 * pointers that clear themselves on destruction.
 */
#include "tessivane/displays/markers/Precursor_DisplayFilter.h"

#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberParsing.h"
#include "stored/Chromatogram.h"
#include "stored/MarkerFragmentGroup.h"
#include "stored/PrecursorSelection.h"
#include "stored/quantification/ChromatogramPrecursorLookup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/Precursor_Display.h"
#include "tessivane/displays/markers/Precursor_DisplayManager.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

// The height leaves room for the layout's margins of 1 above and below: 22 - 2 = 20.
QPushButton* smallButton(const QString& title, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setFixedHeight(Precursor_DisplayFilter::stripHeight - 2);
  button->setFlat(false);
  return button;
}

QLineEdit* numberField(const char* name, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setFixedHeight(Precursor_DisplayFilter::stripHeight - 2);
  field->setFixedWidth(110);
  field->setAutoFillBackground(true);
  return field;
}

// The number of a field: none for an empty field, and for text that is no number (told once).
std::optional<double> numberOf(const QLineEdit* field) {
  // Trimming makes a field of blanks count as empty, so it gives no value and no log entry.
  const std::string text = field->text().trimmed().toStdString();
  if (text.empty()) return std::nullopt;
  Expected<double> parsed = parseDouble(text);
  if (!parsed) {
    logInfo(displaysLogCategory, "The filter field holds no number: " + parsed.error().message());
    return std::nullopt;
  }
  return *parsed;
}

// Zero is shown like no value, as an empty field, so setting 0.0 serves to clear a field. Other
// values get up to 12 significant digits: 445.12 gives "445.12", while 1e12 gives "1e+12".
QString fieldText(std::optional<double> value) {
  if (!value || *value == 0.0) return QString();
  return QString::number(*value, 'g', 12);
}

}  // namespace

// ---- The strip

Precursor_DisplayFilter::Precursor_DisplayFilter(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  setObjectName(QStringLiteral("precursorFilterStrip"));
  setFixedHeight(stripHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 1, 6, 1);
  layout->setSpacing(6);
  // Pointers to controls of the other kinds stay null, so users of the getters must test them.
  // Each case has to make identifiedButton_, which is used without a test after the switch.
  switch (kind) {
    case Kind::intensity: {
      layout->addWidget(new QLabel(QStringLiteral("Intensity beyond precursor"), this));
      qualityButton_ = new QComboBox(this);
      qualityButton_->setObjectName(QStringLiteral("thresholdQualityButton"));
      // The item data equals the item's index, 0 or 1. setThresholdQuality selects by index and
      // readFields reads the data, so both must stay in step.
      qualityButton_->addItem(QStringLiteral("<"), 0);
      qualityButton_->addItem(QStringLiteral("≥"), 1);
      qualityButton_->setFixedHeight(stripHeight - 2);
      layout->addWidget(qualityButton_);
      intensityField_ = numberField("intensityThresholdField", this);
      setTag(*intensityField_, firstFieldTag);
      layout->addWidget(intensityField_);
      identifiedButton_ = smallButton(QStringLiteral("Identified"), this);
      break;
    }
    case Kind::precursorSelection:
      layout->addWidget(new QLabel(QStringLiteral("Precursor m/z"), this));
      precursorField_ = numberField("precursorSelectionField", this);
      setTag(*precursorField_, firstFieldTag);
      layout->addWidget(precursorField_);
      identifiedButton_ = smallButton(QStringLiteral("All"), this);
      break;
    case Kind::fragments:
      groupLabel_ = new QLabel(this);
      groupLabel_->setObjectName(QStringLiteral("fragmentGroupLabel"));
      layout->addWidget(groupLabel_);
      identifiedButton_ = smallButton(QStringLiteral("All"), this);
      break;
  }
  identifiedButton_->setObjectName(QStringLiteral("identifiedButton"));
  layout->addWidget(identifiedButton_);
  layout->addStretch(1);
  doneButton_ = smallButton(QStringLiteral("Done"), this);
  doneButton_->setObjectName(QStringLiteral("doneButton"));
  layout->addWidget(doneButton_);
  // Comes last because it picks the texts by which controls exist and sets them on those controls.
  resetToolTipRects();
}

// The user default is read on every call, so a change shows only after calling this again. When it
// is off, empty strings take away tips set earlier.
void Precursor_DisplayFilter::resetToolTipRects() {
  const bool tips = UserDefaults::standard().boolForKey("displayInfoMessages");
  const auto tip = [tips](QWidget* control, const char* text) {
    if (control != nullptr) control->setToolTip(tips ? QString::fromUtf8(text) : QString());
  };
  if (precursorField_ != nullptr) {
    tip(precursorField_, "Precursor selection m/z value to show.");
    tip(identifiedButton_, "Display all precursor selections.");
    tip(doneButton_, "Remove the filter and display all precursor selections.");
    return;
  }
  tip(intensityField_, "Total ion intensity in the fragments spectrum beyond the precursor's m/z value.");
  tip(qualityButton_, "Filter quality for the intensity threshold filter.");
  tip(identifiedButton_, "Display precursor values of identified fragment spectra only.");
  tip(doneButton_, "Remove the filter and display precursor values of all fragment spectra.");
}

void Precursor_DisplayFilter::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Button));
}

// ---- The controller

Precursor_DisplayFilterManager::Precursor_DisplayFilterManager(std::string_view nib, Precursor_Display& pane)
    : nib_(nib == parallelNib ? parallelNib : (nib == fragmentsNib ? fragmentsNib : intensityNib)), pane_(&pane) {
  // nib_ is a view, so the initializer stores one of the class constants rather than the caller's
  // view, whose characters might not live as long. A name that matches neither parallelNib nor
  // fragmentsNib gives the intensity strip.
  const Precursor_DisplayFilter::Kind kind = nib_ == parallelNib    ? Precursor_DisplayFilter::Kind::precursorSelection
                                             : nib_ == fragmentsNib ? Precursor_DisplayFilter::Kind::fragments
                                                                    : Precursor_DisplayFilter::Kind::intensity;
  // The pane owns the strip through Qt's parent link. It starts hidden, and showing it is left to
  // others.
  view_ = new Precursor_DisplayFilter(kind, &pane);
  view_->hide();
  if (QLineEdit* field = view_->intensityThresholdField())
    connect(field, &QLineEdit::returnPressed, this, [this] {
      // The filter methods work from the stored values, not from the field text, so the fields
      // must be read first.
      readFields();
      filterForIntensityThreshold();
    });
  if (QComboBox* quality = view_->thresholdQualityButton())
    connect(quality, &QComboBox::activated, this,
            [this](int index) { thresholdQuality_ = view_->thresholdQualityButton()->itemData(index).toLongLong(); });
  if (QLineEdit* field = view_->precursorSelectionField())
    connect(field, &QLineEdit::returnPressed, this, [this] {
      readFields();
      filterForPrecursorSelection();
    });
  // Only the intensity strip uses this button as a toggle; on the other two it drops the filter
  // and leaves the strip open.
  connect(view_->identifiedButton(), &QPushButton::clicked, this, [this] {
    if (nib_ == parallelNib)
      resetFilterForPrecursorSelections();
    else if (nib_ == fragmentsNib)
      resetFilterForFragments();
    else if (identifiedOn_)
      filterForAll();
    else
      filterForIdentifiedPrecursors();
  });
  // Each branch removes the filter before closing the strip, so no filter stays on without its
  // controls.
  connect(view_->doneButton(), &QPushButton::clicked, this, [this] {
    if (nib_ == parallelNib)
      removePrecursorSelectionFilter();
    else if (nib_ == fragmentsNib)
      removeFragmentFilter();
    else
      removeFilterView();
  });
}

// The strip is the pane's child and would outlive this controller. It is left alone while it is
// still the pane's current strip, and when the pane is already gone. deleteLater lets an event
// handler of the strip that is still running finish first.
Precursor_DisplayFilterManager::~Precursor_DisplayFilterManager() {
  // A strip replaced by another goes with its controller.
  if (view_ != nullptr && pane_ != nullptr && pane_->filterView() != view_.data()) view_->deleteLater();
}

// Null while there is no parent or the parent is of another type; the filter methods then leave
// the table untouched.
Precursor_DisplayManager* Precursor_DisplayFilterManager::parentManager() const {
  return dynamic_cast<Precursor_DisplayManager*>(parent());
}

// The stored value and the field can differ: after 0.0 the member holds 0.0 but the field is
// empty, and the next readFields turns the member into no value.
void Precursor_DisplayFilterManager::setIntensityThreshold(std::optional<double> threshold) {
  intensityThreshold_ = threshold;
  if (view_ != nullptr && view_->intensityThresholdField() != nullptr)
    view_->intensityThresholdField()->setText(fieldText(threshold));
}

// Only 1 selects "≥"; any other value shows "<". Setting the index from code does not emit
// activated, so the connected handler does not run.
void Precursor_DisplayFilterManager::setThresholdQuality(std::int64_t quality) {
  thresholdQuality_ = quality;
  if (view_ == nullptr || view_->thresholdQualityButton() == nullptr) return;
  QComboBox* button = view_->thresholdQualityButton();
  button->setCurrentIndex(quality == 1 ? 1 : 0);
}

void Precursor_DisplayFilterManager::setPrecursorMZ(std::optional<double> mz) {
  precursorMZ_ = mz;
  if (view_ != nullptr && view_->precursorSelectionField() != nullptr)
    view_->precursorSelectionField()->setText(fieldText(mz));
}

MarkerFragmentGroup* Precursor_DisplayFilterManager::fragmentFilterGroup() const {
  return fragmentGroup_.as<MarkerFragmentGroup>();
}

// The label takes the group's name as it is now and does not follow a later renaming. A null group
// empties it.
void Precursor_DisplayFilterManager::setFragmentFilterGroup(MarkerFragmentGroup* group) {
  fragmentGroup_ = ManagedObjectHandle(group);
  if (view_ != nullptr && view_->groupLabel() != nullptr)
    view_->groupLabel()->setText(group != nullptr ? QStringLiteral("Spectra holding every fragment of ") +
                                                        QString::fromStdString(group->objectName())
                                                  : QString());
}

// Overwrites only the values whose control this strip has. An empty or unreadable number field
// sets its value to none instead of keeping the old one.
void Precursor_DisplayFilterManager::readFields() {
  if (view_ == nullptr) return;
  if (QLineEdit* field = view_->intensityThresholdField()) intensityThreshold_ = numberOf(field);
  if (QComboBox* quality = view_->thresholdQualityButton()) thresholdQuality_ = quality->currentData().toLongLong();
  if (QLineEdit* field = view_->precursorSelectionField()) precursorMZ_ = numberOf(field);
}

// The identified toggle is switched off because the threshold filter takes over; the button then
// offers "Identified" again.
void Precursor_DisplayFilterManager::filterForIntensityThreshold() {
  Precursor_DisplayManager* manager = parentManager();
  if (manager == nullptr) return;
  showIdentifiedState(false);
  manager->setFragmentSpectrumFilter(PrecursorTableRules::intensityFilter(intensityThreshold_, thresholdQuality_));
}

// The title names what the next press does, not the present state: with on true it reads "All",
// and that press calls filterForAll. The other strips keep their fixed title.
void Precursor_DisplayFilterManager::showIdentifiedState(bool on) {
  identifiedOn_ = on;
  if (view_ == nullptr || nib_ != intensityNib) return;
  view_->identifiedButton()->setText(on ? QStringLiteral("All") : QStringLiteral("Identified"));
}

// Focus moves to the button, and so out of the threshold field, if the button's policy admits
// focus. The closing 0.0 empties that field, as the threshold no longer applies.
void Precursor_DisplayFilterManager::filterForIdentifiedPrecursors() {
  Precursor_DisplayManager* manager = parentManager();
  if (manager == nullptr) return;
  if (view_ != nullptr && view_->identifiedButton()->focusPolicy() != Qt::NoFocus)
    view_->identifiedButton()->setFocus();
  manager->setFragmentSpectrumFilter(PrecursorTableRules::FragmentSpectrumFilter::identified());
  showIdentifiedState(true);
  setIntensityThreshold(0.0);
}

// A default-made filter stands for no filter. The toggle and the threshold field are reset with
// it, so the strip matches the unfiltered table.
void Precursor_DisplayFilterManager::filterForAll() {
  Precursor_DisplayManager* manager = parentManager();
  if (manager == nullptr) return;
  if (view_ != nullptr && view_->identifiedButton()->focusPolicy() != Qt::NoFocus)
    view_->identifiedButton()->setFocus();
  manager->setFragmentSpectrumFilter({});
  showIdentifiedState(false);
  setIntensityThreshold(0.0);
}

// Without a manager filterForAll does nothing, yet the strip still closes.
void Precursor_DisplayFilterManager::removeFilterView() {
  filterForAll();
  closeStrip();
}

// Return in an emptied m/z field removes the filter. Otherwise the value only serves to find the
// closest selection of the run, so it need not match one exactly. With no run or no selection
// found, the previous filter remains.
void Precursor_DisplayFilterManager::filterForPrecursorSelection() {
  Precursor_DisplayManager* manager = parentManager();
  if (manager == nullptr) return;
  if (!precursorMZ_) {
    manager->setFragmentSpectrumFilter({});
    return;
  }
  Chromatogram* run = manager->chromatogram();
  PrecursorSelection* nearest = run != nullptr ? closestPrecursorTo(*run, *precursorMZ_) : nullptr;
  if (nearest == nullptr) {
    logInfo(displaysLogCategory, "The run holds no precursor selection; the filter stays as it was.");
    return;
  }
  // The filter gets the selection's URI, not a pointer to the object.
  manager->setFragmentSpectrumFilter(
      PrecursorTableRules::FragmentSpectrumFilter::precursorSelection(uriOfObject(*nearest)));
}

// The stored m/z and its field are cleared even without a manager.
void Precursor_DisplayFilterManager::resetFilterForPrecursorSelections() {
  if (Precursor_DisplayManager* manager = parentManager()) manager->setFragmentSpectrumFilter({});
  setPrecursorMZ(std::nullopt);
}

void Precursor_DisplayFilterManager::removePrecursorSelectionFilter() {
  resetFilterForPrecursorSelections();
  closeStrip();
}

// Needs a group set through setFragmentFilterGroup beforehand; without one, or without a manager,
// nothing happens.
void Precursor_DisplayFilterManager::filterForFragments() {
  Precursor_DisplayManager* manager = parentManager();
  MarkerFragmentGroup* group = fragmentFilterGroup();
  if (manager == nullptr || group == nullptr) return;
  std::string message;
  // The manager reports failure by returning false and filling message. A group without any m/z
  // values is only logged; a failure for a group that has values also brings up an alert. The pane
  // is tested here because the alert needs its window.
  if (!manager->setMarkerFragmentFilter(*group, &message) && pane_ != nullptr) {
    logInfo(displaysLogCategory, message);
    if (group->markerFragmentsMZValues().empty()) return;
    // No model at all: the user is told, the table stays as it was.
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QStringLiteral("The fragment spectra cannot be filtered for the marker fragments."));
    alert->setInformativeText(QString::fromStdString(message));
    alert->beginSheetModalForWindow(pane_->window(), nullptr);
  }
}

// Forgets the group as well, so a later filterForFragments does nothing until a group is set
// again.
void Precursor_DisplayFilterManager::resetFilterForFragments() {
  if (Precursor_DisplayManager* manager = parentManager()) manager->setFragmentSpectrumFilter({});
  setFragmentFilterGroup(nullptr);
}

void Precursor_DisplayFilterManager::removeFragmentFilter() {
  resetFilterForFragments();
  closeStrip();
}

void Precursor_DisplayFilterManager::startActivityIndicator() {
  if (pane_ != nullptr) pane_->startActivityIndicator();
}

void Precursor_DisplayFilterManager::stopActivityIndicator() {
  if (pane_ != nullptr) pane_->stopActivityIndicator();
}

// The strip is hidden, not deleted, so it can be shown again with its controller. It is hidden
// before the pane is told, so the pane reacts with the strip already out of sight.
void Precursor_DisplayFilterManager::closeStrip() {
  if (view_ != nullptr) view_->hide();
  if (pane_ != nullptr) pane_->filterViewClosed();
}

}  // namespace tessivane
