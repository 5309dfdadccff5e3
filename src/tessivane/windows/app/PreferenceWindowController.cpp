// PreferenceWindowController - the four tabs of settings, their tool tips, revert and actions.
#include "tessivane/windows/app/PreferenceWindowController.h"

#include <tuple>
#include <typeinfo>
#include <utility>

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundations/Color.h"
#include "platform/core/Log.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/observe/Observable.h"
#include "platform/settings/UserDefaults.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/application/PreferenceSettings.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/spectrum/SpectrumGraph_DisplayManager.h"
#include "tessivane/displays/spectrum/Spectrum_DisplayManager.h"
#include "tessivane/ui/Binding.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/app/ColorWell.h"
#include "tessivane/windows/app/RadioCells.h"

namespace tessivane {
namespace {

QString preferenceText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A tool tip's lines, joined by the carriage return of the table, shown as lines here.
QString toolTipText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QChar(PreferenceSettings::lineSeparator), QChar('\n'));
  return shown;
}

// Hands the control back, so that it can be made and tagged in one expression. resetToolTipRects()
// later finds it in the window by this tag.
template <typename Control>
Control* withTag(Control* control, int tag) {
  setTag(*control, tag);
  return control;
}

QDoubleSpinBox* realField(double minimum, double maximum, int decimals) {
  auto* field = new QDoubleSpinBox;
  // The range has to be given, since a QDoubleSpinBox by default ends at 99.99, far below the
  // thresholds entered here.
  field->setRange(minimum, maximum);
  field->setDecimals(decimals);
  // Without keyboard tracking the value changes when the entry is finished, not at each key:
  // typing 250 doesn't pass through 2 and 25. commitEditing() takes care of an entry still open
  // when the window closes.
  field->setKeyboardTracking(false);
  return field;
}

QSpinBox* integerField(int minimum, int maximum) {
  auto* field = new QSpinBox;
  field->setRange(minimum, maximum);
  // Matters most for fields bound with an action, which would otherwise run for each digit typed.
  field->setKeyboardTracking(false);
  return field;
}

// Redraws the centroided spectrum a graph manager shows over its displayed x range.
void redrawIfCentroided(SpectrumGraph_DisplayManager& manager) {
  SpectrumSingle* spectrum = manager.spectrum();
  // A spectrum whose flag was never set counts as not centroided and is left as it is.
  if (spectrum == nullptr || !spectrum->centroided().value_or(false)) return;
  const Rect bounds = manager.displayedDataBounds();
  // The bounds hold a start and a width, the call wants two ends: x 200 with width 300 redraws
  // from 200 to 500, so the user's zoom is kept.
  manager.drawSpectrumFromXToX(bounds.x, bounds.x + bounds.width);
}

}  // namespace

// Tells the controller when its window is about to close.
class PreferenceWindowController::CloseWatcher final : public QObject {
public:
  explicit CloseWatcher(PreferenceWindowController& controller) : controller_(controller) {}
  // Answers what the base class does, false, so the window still closes after the controller has
  // done its saving.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && watched == controller_.preferenceWindow()) controller_.windowWillClose();
    return QObject::eventFilter(watched, event);
  }

private:
  PreferenceWindowController& controller_;
};

// The recalculation is built from environment_, so that member must be declared, and thereby
// initialised, before recalculation_.
PreferenceWindowController::PreferenceWindowController(Environment environment)
    : environment_(std::move(environment)), recalculation_([this] {
        ProteinQuantityRecalculation::Host host = environment_.recalculation;
        // The host is a copy whose reload hook is replaced here. The hook captures the panes by
        // value and so doesn't depend on this controller.
        host.reloadProteinTables = [panes = environment_.panes] { panes.reloadProteinTablesOfQuantities(); };
        return host;
      }()) {
  // Must precede buildWindow(), which hands the function to each colour well as it is made.
  if (!environment_.chooseColor) environment_.chooseColor = ColorWell::chooseWithDialog;
  buildWindow();
}

PreferenceWindowController::~PreferenceWindowController() {
  // The order matters: first the filter goes, so that destroying the window saves nothing and
  // tells nobody; then the observations and bindings, whose callbacks refer to controls that still
  // exist at this point.
  if (window_) window_->removeEventFilter(closeWatcher_.get());
  observations_.clear();
  bindings_.clear();
}

// ---- The window ----

void PreferenceWindowController::buildWindow() {
  window_ = std::make_unique<QWidget>(nullptr, Qt::Window);
  window_->setObjectName(preferenceText(nibName));
  window_->setWindowTitle(preferenceText(windowTitle));
  auto* layout = new QVBoxLayout(window_.get());
  tabs_ = new QTabWidget(window_.get());
  tabs_->addTab(makeSpectrumTab(), preferenceText(PreferenceSettings::spectrumTab));
  tabs_->addTab(makeQuantificationTab(), preferenceText(PreferenceSettings::quantificationTab));
  tabs_->addTab(makeNormalisationTab(), preferenceText(PreferenceSettings::normalisationTab));
  tabs_->addTab(makeMiscellaneousTab(), preferenceText(PreferenceSettings::miscellaneousTab));
  layout->addWidget(tabs_);
  layout->addWidget(makeButtons());
  QObject::connect(tabs_, &QTabWidget::currentChanged, window_.get(), [this] { resetToolTipRects(); });
  window_->adjustSize();
  // Fixed only after adjustSize(), when tabs and buttons are in place; fixing it earlier would
  // freeze a size that doesn't fit them.
  window_->setFixedSize(window_->size());  // the window cannot be resized
  closeWatcher_ = std::make_unique<CloseWatcher>(*this);
  window_->installEventFilter(closeWatcher_.get());
  // Needs the finished window, because the controls are searched in it by tag.
  resetToolTipRects();
}

// The groups and controls are made without a parent; putting them into the layouts gives them one,
// and so an owner. Tags are for tool tips: a control without a tag, such as the font size, gets
// none.
QWidget* PreferenceWindowController::makeSpectrumTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);

  auto* colors = new QGroupBox(QStringLiteral("Colours"));
  auto* colorForm = new QFormLayout(colors);
  const std::pair<std::string_view, const char*> colorRows[] = {
      {"ColorOfSpectrum", "Spectra:"},
      {"ColorOfChromatogramSpectrum", "Chromatogram traces:"},
      {"ColorOfOverlay", "Overlays:"},
      {"ColorOfMSMSChromatogram", "MS/MS chromatograms:"}};
  // The key serves twice, as the well's object name and as the setting it shows and writes.
  for (const auto& [key, title] : colorRows) {
    auto* well = new ColorWell(environment_.chooseColor);
    well->setObjectName(preferenceText(key));
    bindColor(*well, key);
    colorForm->addRow(QString::fromUtf8(title), well);
  }
  layout->addWidget(colors);

  auto* labels = new QGroupBox(QStringLiteral("Peak labels"));
  auto* labelForm = new QFormLayout(labels);
  const std::pair<std::string_view, const char*> labelFlags[] = {
      {"AutomaticPeakXLabeling", "Label peaks with their m/z automatically"},
      {"AutomaticPeakYLabeling", "Label peaks with their intensity automatically"},
      {"ManualYLabeling", "Show the intensity in labels placed by hand"}};
  for (const auto& [key, title] : labelFlags) {
    auto* box = new QCheckBox(QString::fromUtf8(title));
    bind(*box, key);
    labelForm->addRow(box);
  }
  // Starts at 1 where the intensity's field starts at 0, so an m/z label can't be set to no
  // fraction digits at all.
  auto* xDigits = withTag(integerField(1, 10), 1);
  bind(*xDigits, "NumberOfXLabelDigits", [this] { massPrecisionValueChanged(); });
  labelForm->addRow(QStringLiteral("m/z fraction digits:"), xDigits);
  auto* yDigits = withTag(integerField(0, 10), 2);
  bind(*yDigits, "NumberOfYLabelDigits");
  labelForm->addRow(QStringLiteral("Intensity fraction digits:"), yDigits);
  auto* fontSize = integerField(4, 72);
  bind(*fontSize, "LabelFontSize");
  labelForm->addRow(QStringLiteral("Label font size:"), fontSize);
  layout->addWidget(labels);

  auto* centroided = new QGroupBox(QStringLiteral("Centroided spectra"));
  auto* centroidedForm = new QFormLayout(centroided);
  auto* expand = withTag(new QCheckBox(QStringLiteral("Show centroided spectra expanded")), 3);
  bind(*expand, "modelSpectrum", [this] { changeSpectrumExpandStatus(); });
  centroidedForm->addRow(expand);
  auto* msThreshold = withTag(realField(0, 1e12, 2), 4);
  bind(*msThreshold, "centroidedPeakIntensityThresholdForMS");
  centroidedForm->addRow(QStringLiteral("Intensity threshold, MS:"), msThreshold);
  auto* msmsThreshold = withTag(realField(0, 1e12, 2), 11);
  bind(*msmsThreshold, "centroidedPeakIntensityThresholdForMSMS");
  centroidedForm->addRow(QStringLiteral("Intensity threshold, MS/MS:"), msmsThreshold);
  // The lower limit keeps the factor above zero.
  auto* widening = withTag(realField(0.01, 100, 2), 16);
  bind(*widening, "mzPeakWideningFactor");
  centroidedForm->addRow(QStringLiteral("m/z peak widening factor:"), widening);
  layout->addWidget(centroided);
  layout->addStretch();
  return tab;
}

QWidget* PreferenceWindowController::makeQuantificationTab() {
  auto* tab = new QWidget;
  auto* layout = new QFormLayout(tab);
  auto* method = withTag(new RadioCells({QStringLiteral("Peak matching"), QStringLiteral("Integration")}), 8);
  // The last number names the cell that stands for true: here cell 0, peak matching, so choosing
  // integration stores false.
  bindChoice(*method, "quantifyByPeakMatching", 0);
  layout->addRow(QStringLiteral("Peptide quantities by:"), method);
  auto* proteins = withTag(new RadioCells({QStringLiteral("Average of the three most abundant peptides"),
                                          QStringLiteral("Normalised sum of peptide quantities")}),
                          14);
  // Here cell 1 stands for true, as the key asks about the normalised sum and the average is
  // listed first. Swapping the two texts without changing this number would invert the setting.
  bindChoice(*proteins, "proteinQuantityByNormalizedPeptideSum", 1, [this] { recalculateProteinQuantities(); });
  layout->addRow(QStringLiteral("Protein quantities by:"), proteins);
  auto* relative = new QCheckBox(QStringLiteral("Show reference quantities relative to the reference"));
  bind(*relative, "referenceQuantityDisplayIsRelative", [this] { changeReferenceQuantityDisplayStatus(); });
  layout->addRow(relative);
  auto* byHeight = new QCheckBox(QStringLiteral("Compare reference quantities by peak height"));
  bind(*byHeight, "referenceQuantityByPeakHeightComparison");
  layout->addRow(byHeight);
  auto* isotopes = withTag(new RadioCells({QStringLiteral("First isotope only"), QStringLiteral("Several isotopes")}), 17);
  bindChoice(*isotopes, "multipleIsotopePeptideQuantification", 1);
  layout->addRow(QStringLiteral("Peptide isotopes:"), isotopes);
  auto* markers = new QCheckBox(QStringLiteral("Quantify molecular markers in MS spectra"));
  bind(*markers, "molecularMarkerQuantificationByMS");
  layout->addRow(markers);
  return tab;
}

QWidget* PreferenceWindowController::makeNormalisationTab() {
  auto* tab = new QWidget;
  auto* layout = new QFormLayout(tab);
  // The limit of 0.001 and the three decimals belong together: with two decimals the smallest
  // value would be rounded to zero.
  auto* resolution = withTag(realField(0.001, 1e12, 3), 12);
  bind(*resolution, "normCurveTimeResolution");
  layout->addRow(QStringLiteral("Time resolution of the norm curve (min):"), resolution);
  auto* byTotal = withTag(new QCheckBox(QStringLiteral("Normalise chromatograms by their total ion count")), 13);
  bind(*byTotal, "chromatogramNormalizationByTotalIonCount");
  layout->addRow(byTotal);
  auto* normalised = withTag(new QCheckBox(QStringLiteral("Show normalised protein quantities")), 9);
  bind(*normalised, "displayNormalizedProteinQuantities", [this] { changeProteinNormalizationStatus(); });
  layout->addRow(normalised);
  return tab;
}

QWidget* PreferenceWindowController::makeMiscellaneousTab() {
  auto* tab = new QWidget;
  auto* layout = new QFormLayout(tab);
  auto* width = withTag(realField(0, 1e12, 2), 7);
  bind(*width, "widthOfChromatogram");
  layout->addRow(QStringLiteral("Time range of chromatograms (min):"), width);
  auto* infos = withTag(new QCheckBox(QStringLiteral("Show help tips")), 5);
  // The tips change at once, while the window is open, and not only at its next opening.
  bind(*infos, displayInfoMessagesKey, [this] { changeDisplayInfosStatus(); });
  layout->addRow(infos);
  const std::tuple<std::string_view, int, const char*> flags[] = {
      {"modifiedAAInSequencesWhileImporting", 15, "Insert modified amino acids into imported sequences"},
      {"closesAppleScriptInitiatedPanels", 18, "Close panels opened by scripts after 5 seconds"},
      {"threeDIcons", 19, "Three-dimensional icons"}};
  for (const auto& [key, tag, title] : flags) {
    auto* box = withTag(new QCheckBox(QString::fromUtf8(title)), tag);
    bind(*box, key);
    layout->addRow(box);
  }
  auto* fixed = withTag(new QCheckBox(QStringLiteral("Fix the appearance")), 20);
  // This box and the choice beside it run the same action, since either one can change the look
  // that results.
  bind(*fixed, "fixDisplayMode", [this] { appearanceSettingChanged(); });
  auto* look = new RadioCells({QStringLiteral("Light"), QStringLiteral("Dark")});
  look->setObjectName(QStringLiteral("fixLightMode"));
  // Light, cell 0, stands for true.
  bindChoice(*look, "fixLightMode", 0, [this] { appearanceSettingChanged(); });
  layout->addRow(fixed, look);
  auto* postpone = withTag(new QCheckBox(QStringLiteral("Postpone large deletions until the program ends")), 21);
  bind(*postpone, "postPoneDeleteOperations");
  layout->addRow(postpone);
  auto* dialogs = withTag(new QPushButton(QStringLiteral("Show All Dialogs Again")), 10);
  QObject::connect(dialogs, &QPushButton::clicked, dialogs, [this] { resetDialogs(); });
  layout->addRow(dialogs);
  return tab;
}

QWidget* PreferenceWindowController::makeButtons() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  // The outer layout has margins already; further ones would set the buttons in from the tabs'
  // edges.
  layout->setContentsMargins(0, 0, 0, 0);
  auto* revert = new QPushButton(QStringLiteral("Revert to Defaults"));
  revert->setObjectName(QStringLiteral("revertToDefault"));
  QObject::connect(revert, &QPushButton::clicked, revert, [this] { revertToDefault(); });
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cancelSettings"));
  QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { cancelSettings(); });
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("applySettings"));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, ok, [this] { applySettings(); });
  layout->addWidget(revert);
  layout->addStretch();
  layout->addWidget(cancel);
  layout->addWidget(ok);
  return row;
}

// ---- Bindings ----

std::optional<Value> PreferenceWindowController::readableValue(std::string_view key) const {
  // A key the settings table doesn't know is answered as stored. For a known one the table
  // decides, given both the stored and the initial value.
  const PreferenceSetting* setting = PreferenceSettings::setting(key);
  std::optional<Value> stored = environment_.defaultsController->value(key);
  if (setting == nullptr) return stored;
  return PreferenceSettings::readableValue(*setting, stored, environment_.defaultsController->initialValue(key));
}

void PreferenceWindowController::setValue(std::string_view key, Value value) {
  // A failure is logged and not returned, so callers such as revertToDefault() go on with the next
  // key.
  if (Expected<void> written = environment_.defaultsController->setValue(std::string(key), std::move(value)); !written)
    logError(windowsLogCategory, "The setting \"" + std::string(key) + "\" could not be kept: " + written.error().description());
}

void PreferenceWindowController::bind(QWidget& control, std::string_view key, std::function<void()> action) {
  Binding::Key bound = environment_.defaultsController->bindingKey(std::string(key));
  // Replaces the key's own getter, so that the control shows the value as readableValue() gives
  // it. The name is copied because the view passed in may not live as long as the binding.
  bound.get = [this, name = std::string(key)] { return readableValue(name); };
  bindings_.push_back(std::make_unique<Binding>(control, std::move(bound)));
  if (!action) return;
  // After the binding's own connection, so that the action finds the new value in the defaults;
  // values the controls take from the defaults (a revert) send no action.
  auto act = [this, action = std::move(action)] {
    if (!reverting_) action();
  };
  // A check box emits clicked for the user's clicks but not for setChecked(), whereas a spin box
  // emits valueChanged for values set in code as well; that is where reverting_ is needed. Other
  // kinds of control, real number fields among them, get no action here even if one is passed.
  if (auto* box = qobject_cast<QCheckBox*>(&control))
    QObject::connect(box, &QCheckBox::clicked, box, act);
  else if (auto* spin = qobject_cast<QSpinBox*>(&control))
    QObject::connect(spin, &QSpinBox::valueChanged, spin, act);
}

void PreferenceWindowController::bindChoice(RadioCells& cells, std::string_view key, int cellOfTrue,
                                            std::function<void()> action) {
  // Binds a yes-or-no setting to two cells tagged 0 and 1. With cellOfTrue 1, true selects cell 1
  // and false cell 1 - 1 = 0; with cellOfTrue 0, true selects cell 0 and false cell 1. A third
  // cell could not be reached this way.
  const std::string name(key);
  auto show = [this, &cells, name, cellOfTrue] {
    std::optional<Value> value = readableValue(name);
    // A missing value, or one that can't be read as a boolean, leaves the selection as it is.
    if (!value || !value->boolValue()) return;
    cells.selectCellWithTag(*value->boolValue() ? cellOfTrue : 1 - cellOfTrue);
  };
  show();
  // The observer keeps a reference to the cells, so it must be dropped before they are; the
  // destructor clears the observations while the window still stands.
  observations_.push_back(environment_.defaultsController->observe(name, [show](const Change&) { show(); }));
  cells.setClickHandler([this, name, cellOfTrue, action = std::move(action)](int cellTag) {
    // Stored before the action runs, because a recalculation or a change of appearance has to find
    // the new choice.
    setValue(name, Value(cellTag == cellOfTrue));
    if (action && !reverting_) action();
  });
}

void PreferenceWindowController::bindColor(ColorWell& well, std::string_view key) {
  const std::string name(key);
  // Reads the colour from its archived form. No value, a value that is not data or an archive that
  // can't be decoded leaves the well's colour unchanged.
  auto show = [this, &well, name] {
    std::optional<Value> value = readableValue(name);
    const Data* archive = value ? value->dataValue() : nullptr;
    if (archive == nullptr) return;
    if (Expected<Color> color = Color::fromArchivedData(*archive)) well.setColor(NamedColors::resolve(*color, false));
  };
  show();
  observations_.push_back(environment_.defaultsController->observe(name, [show](const Change&) { show(); }));
  well.setPickHandler([this, name](const QColor& picked) {
    // A picked colour is kept as sRGB components with its opacity, in the same archived form that
    // show reads back.
    setValue(name, Value(Color::sRGB(picked.redF(), picked.greenF(), picked.blueF(), picked.alphaF()).archivedData()));
  });
}

// ---- Actions ----

void PreferenceWindowController::resetToolTipRects() {
  // The flag is read afresh at each call, which is why toggling the help setting merely has to
  // call this again. Tags without a control are skipped, and an empty text takes away a tip set
  // before.
  const bool show = environment_.defaults->boolForKey(displayInfoMessagesKey);
  for (int tag = PreferenceSettings::firstTag; tag <= PreferenceSettings::lastTag; ++tag) {
    QWidget* control = findByTag(window_.get(), tag);
    if (control == nullptr) continue;
    auto* cells = dynamic_cast<RadioCells*>(control);
    // In a group of radio buttons each cell explains its own choice, looked up by group tag and
    // cell tag; the group as a whole has its tip cleared.
    if (cells != nullptr) {
      // Tag 17 has its texts on its first two cells, and only when it has two.
      const bool hasCellTexts = tag != 17 || cells->cells().size() >= 2;
      for (QRadioButton* cell : cells->cells()) {
        const int cellTag = cell->property(RadioCells::cellTagPropertyName).toInt();
        std::optional<std::string> text = PreferenceSettings::toolTip(tag, cellTag);
        cell->setToolTip(show && hasCellTexts && text ? toolTipText(*text) : QString());
      }
      control->setToolTip(QString());
      continue;
    }
    std::optional<std::string> text = PreferenceSettings::toolTip(tag);
    control->setToolTip(show && text ? toolTipText(*text) : QString());
  }
}

// Closing is enough: the close event reaches windowWillClose(), which commits the open entry and
// saves.
void PreferenceWindowController::applySettings() { window_->close(); }

void PreferenceWindowController::cancelSettings() {
  // Must come before close(), since windowWillClose() saves whatever changes are still unsaved by
  // then.
  environment_.defaultsController->revert();
  window_->close();
}

void PreferenceWindowController::revertToDefault() {
  // Works on the tab in view alone. Its title is what the table of keys is asked with, so the
  // titles shown and those in PreferenceSettings have to stay the same.
  const QString label = tabs_->tabText(tabs_->currentIndex());
  const std::vector<std::string> keys = PreferenceSettings::keysOfTab(label.toStdString());
  // A title without keys changes nothing and saves nothing.
  if (keys.empty()) return;
  UserDefaultsController& controller = *environment_.defaultsController;
  // Keeps the actions quiet while the controls take over the initial values; a spin box would
  // otherwise report each one like an entry by the user.
  reverting_ = true;
  for (const std::string& key : keys) {
    std::optional<Value> initial = controller.initialValue(key);
    // A setting without an initial value keeps what it has.
    if (!initial) continue;
    setValue(key, *initial);
  }
  // Saved right here instead of at the closing of the window.
  if (controller.hasUnsavedChanges())
    if (Expected<void> saved = controller.save(); !saved)
      logError(windowsLogCategory, "The reverted settings could not be saved: " + saved.error().description());
  reverting_ = false;
}

void PreferenceWindowController::resetDialogs() {
  // Written to the defaults directly, not through the controller, so these two don't wait for the
  // window's save. The values are opposites because one key turns a window on and the other turns
  // a warning off: true shows the introduction again, false lets the warning appear again.
  UserDefaults& defaults = *environment_.defaults;
  for (auto [key, value] : {std::pair{showIntroductoryWindowKey, true}, std::pair{deleteWarningSuppressionKey, false}})
    if (Expected<void> written = defaults.setObject(std::string(key), Value(value)); !written)
      logError(windowsLogCategory, "The setting \"" + std::string(key) + "\" could not be kept: " + written.error().description());
}

void PreferenceWindowController::massPrecisionValueChanged() {
  // Sent after the new number of digits is stored, as bind() connects the action behind the
  // binding.
  environment_.notifications->post(std::string(massPrecisionChangedNotification));
}

void PreferenceWindowController::changeSpectrumExpandStatus() {
  for (const std::shared_ptr<DisplayPane_DisplayManager>& manager : environment_.panes.managers()) {
    if (manager == nullptr) continue;
    DisplayPane_DisplayManager& pane = *manager;
    // Compares the exact type, so panes of derived classes are passed over, unlike in
    // windowWillClose(), where the dynamic_cast admits them. After this test the static_cast below
    // is certain to fit.
    if (typeid(pane) != typeid(Spectrum_DisplayManager)) continue;
    auto& spectrumPane = static_cast<Spectrum_DisplayManager&>(pane);
    redrawIfCentroided(spectrumPane);
    // The overlay is a graph with a spectrum of its own, so it is tested and redrawn separately;
    // there may be none.
    if (const std::shared_ptr<SpectrumGraph_DisplayManager>& overlay = spectrumPane.movableOverlay())
      redrawIfCentroided(*overlay);
  }
}

void PreferenceWindowController::changeProteinNormalizationStatus() {
  const CurrentCollectionPanes& panes = environment_.panes;
  // The tables are only reloaded: the setting picks which quantities are displayed, and nothing is
  // calculated again.
  panes.reloadTables(CurrentCollectionPanes::databaseSearchClass, CurrentCollectionPanes::proteinIDTable);
  panes.reloadTables(CurrentCollectionPanes::proteinGroupClass, CurrentCollectionPanes::proteinTable);
}

void PreferenceWindowController::changeReferenceQuantityDisplayStatus() {
  // The recalculation has its own hook for reloading the protein tables, so the calls below name
  // just the tables of peptides.
  recalculateProteinQuantities();
  const CurrentCollectionPanes& panes = environment_.panes;
  panes.reloadTables(CurrentCollectionPanes::databaseSearchClass, CurrentCollectionPanes::peptideIDTable);
  panes.reloadTables(CurrentCollectionPanes::databaseSearchPeptideClass, CurrentCollectionPanes::peptideIDTable);
  panes.reloadTables(CurrentCollectionPanes::proteinGroupClass, CurrentCollectionPanes::peptideTable);
  panes.reloadTables(CurrentCollectionPanes::proteinGroupPeptideClass, CurrentCollectionPanes::peptideTable);
}

void PreferenceWindowController::recalculateProteinQuantities() {
  // Without a delegate or a main queue nothing is started. The callers aren't told, and
  // changeReferenceQuantityDisplayStatus() reloads its tables all the same.
  if (environment_.recalculation.delegate == nullptr || environment_.recalculation.mainQueue == nullptr) return;
  recalculation_.start();
}

void PreferenceWindowController::appearanceSettingChanged() {
  if (environment_.applyAppearance) environment_.applyAppearance();
}

void PreferenceWindowController::changeDisplayInfosStatus() { resetToolTipRects(); }

// Takes over an entry the user typed but didn't finish, which the fields hold back because their
// keyboard tracking is off. With no control in focus there is nothing to commit.
void PreferenceWindowController::commitEditing() {
  QWidget* focused = window_->focusWidget();
  if (focused == nullptr) return;
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(focused)) {
    // Turns the typed text into the value and emits valueChanged if it differs, so binding and
    // action run as after a finished entry.
    spin->interpretText();
  } else if (auto* line = qobject_cast<QLineEdit*>(focused)) {
    // A line edit has its text already; what is missing is the signal that editing ended, so it is
    // sent by hand.
    emit line->editingFinished();
  }
  focused->clearFocus();
}

void PreferenceWindowController::windowWillClose() {
  // Guards against a second close event arriving while the steps below are still running.
  if (closing_) return;
  closing_ = true;
  // Has to come before the test for unsaved changes, or the last number typed would be missed.
  commitEditing();
  UserDefaultsController& controller = *environment_.defaultsController;
  // A failed save is logged and doesn't keep the window open.
  if (controller.hasUnsavedChanges())
    if (Expected<void> saved = controller.save(); !saved)
      logError(windowsLogCategory, "The settings could not be saved: " + saved.error().description());
  // Redraws the spectrum panes so that changes of colours, labels or thresholds show. A null
  // manager passes through the cast as null and is skipped.
  for (const std::shared_ptr<DisplayPane_DisplayManager>& manager : environment_.panes.managers())
    if (auto* spectrumPane = dynamic_cast<Spectrum_DisplayManager*>(manager.get())) spectrumPane->redrawSpectrum();
  closing_ = false;
  // Comes last, with the state reset, because nothing here touches the controller after the owner
  // has been told.
  if (environment_.windowWillClose) environment_.windowWillClose();
}

}  // namespace tessivane
