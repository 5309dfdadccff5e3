// NormGroup_Display - the normalisation pane's view.
#include "tessivane/displays/ions/NormGroup_Display.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <typeinfo>

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "platform/settings/UserDefaults.h"
#include "platform/text/NumberFormatter.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/NormIonGroup.h"
#include "tessivane/displays/common/RunExportSheets.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/graph/rules/ColumnValuesCoding.h"
#include "tessivane/displays/ions/NormGroup_DisplayManager.h"
#include "tessivane/displays/search/DatabaseSearch_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/PasteboardItems.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

constexpr int panelButtonHeight = 24;
constexpr int countTableHeight = 48;
constexpr int splitHandleHeight = 6;
constexpr int smallFontPixelSize = 11;

// The view's size is passed along, so the text need not end in a null character.
QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Without information the alert keeps its message alone, as after a successful apply or reset.
void showAlert(QWidget* window, Alert::Style style, std::string_view message, std::string_view information) {
  auto* alert = new Alert();
  alert->setAlertStyle(style);
  alert->setMessageText(textOf(message));
  if (!information.empty()) alert->setInformativeText(textOf(information));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// Norm values: at least one integer digit, at most three fraction digits.
const NumberFormatter& normValueFormatter() {
  // Built at the first call and shared by all later ones. With these limits 1.23456 reads 1.235,
  // and 0.5 keeps its leading zero.
  static const NumberFormatter formatter = [] {
    NumberFormatter made;
    made.setMinimumIntegerDigits(1);
    made.setMaximumFractionDigits(3);
    return made;
  }();
  return formatter;
}

// Ion counts and their factors: scientific with the exponent symbol "e".
const NumberFormatter& countFormatter() {
  // Also built once. The cells of the two count tables are written with it, and the typed
  // reference count is read back with it first, so an unchanged cell text can be parsed again.
  static const NumberFormatter formatter = [] {
    NumberFormatter made;
    made.setStyle(NumberFormatter::Style::scientific);
    made.setExponentSymbol("e");
    made.setMinimumFractionDigits(1);
    made.setMaximumFractionDigits(3);
    return made;
  }();
  return formatter;
}

QString formatted(const NumberFormatter& formatter, double value) {
  return QString::fromStdString(formatter.stringFromNumber(value));
}

// Answers the two roles that give the norm tables their look. An invalid QVariant for any other
// role leaves that role to its default.
QVariant centredSmall(int role) {
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
  if (role == Qt::FontRole) {
    QFont font = QApplication::font();
    font.setPixelSize(smallFontPixelSize);
    return font;
  }
  return {};
}

// The delegate has the table as its parent because setItemDelegate does not take ownership; it is
// deleted along with the table.
QTableView* makeNormTable(QWidget* parent, const char* name) {
  auto* table = new QTableView(parent);
  table->setObjectName(QString::fromUtf8(name));
  table->verticalHeader()->hide();
  table->setItemDelegate(new CellDelegate(table));
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  return table;
}

}  // namespace

// Builds the lower half of the pane: the split handle, and a panel with the norm values, the ion
// counts, their factors and the two buttons. The tables have no models yet, those come in
// awakeFromNib, and nothing is placed until addStaticConstraints runs. Only the norm values table
// can be selected in, by whole columns, since its selection decides which runs Apply and Reset
// work on.
NormGroup_Display::NormGroup_Display(QWidget* parent) : IonGroup_Display(parent) {
  splitHandle_ = new QWidget(this);
  splitHandle_->setObjectName(QStringLiteral("normSplitHandle"));
  splitHandle_->setCursor(Qt::SplitVCursor);
  // Dragging the handle is followed in eventFilter, as the handle is a plain QWidget without mouse
  // handling of its own.
  splitHandle_->installEventFilter(this);
  normPanel_ = new QWidget(this);
  normPanel_->setObjectName(QStringLiteral("normPanel"));
  normPanel_->setAutoFillBackground(true);
  normValuesTable_ = makeNormTable(normPanel_, "normValuesTable");
  normValuesTable_->setSelectionBehavior(QAbstractItemView::SelectColumns);
  normValuesTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ticTable_ = makeNormTable(normPanel_, "totalIonCountTable");
  ticTable_->setSelectionMode(QAbstractItemView::NoSelection);
  ticNormTable_ = makeNormTable(normPanel_, "totalIonCountNormTable");
  ticNormTable_->setSelectionMode(QAbstractItemView::NoSelection);
  // Every edit trigger is on, so a single click is enough to open the pop-up cell of the
  // normalisation switch.
  ticNormTable_->setEditTriggers(QAbstractItemView::AllEditTriggers);
  applyButton_ = new QPushButton(QStringLiteral("Apply"), normPanel_);
  applyButton_->setObjectName(QStringLiteral("applyNormValues"));
  setTag(*applyButton_, applyButtonTag);
  setSentAction(*applyButton_, applyNormValuesSelector);
  resetButton_ = new QPushButton(QStringLiteral("Reset"), normPanel_);
  resetButton_->setObjectName(QStringLiteral("resetNormValues"));
  setTag(*resetButton_, resetButtonTag);
  setSentAction(*resetButton_, resetNormValuesSelector);
  QPointer<NormGroup_Display> self(this);
  connect(applyButton_, &QPushButton::clicked, this, [self] {
    if (self != nullptr) self->applyNormValues();
  });
  connect(resetButton_, &QPushButton::clicked, this, [self] {
    if (self != nullptr) self->resetNormValues();
  });
}

// The models are members and are destroyed before the child tables, which the QWidget destructor
// deletes later. Detaching them here keeps the tables from referring to models that are going
// away.
NormGroup_Display::~NormGroup_Display() {
  for (QTableView* table : {normValuesTable_, ticTable_, ticNormTable_})
    if (table != nullptr) table->setModel(nullptr);
}

// Null when there is no manager or it is of another kind; the callers below test for that.
NormGroup_DisplayManager* NormGroup_Display::normManager() const {
  return dynamic_cast<NormGroup_DisplayManager*>(ionGroupManager());
}

// Makes the three models, gathers the runs that get columns and builds those columns. The models
// must exist before buildColumns, which returns at once without them. The run keys start empty, so
// keys added before this call are dropped and gathered again from the group and the rows.
void NormGroup_Display::awakeFromNib(NormGroup_DisplayManager& manager) {
  IonGroup_Display::awakeFromNib(manager);
  const NormValueRows& rows = manager.normValues();
  // The row count is read through a reference into the manager, so it follows the rows as they
  // change; the manager's rows object has to stay in place as long as this model is asked. The two
  // count tables have one fixed row each.
  normModel_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.size(); });
  ticModel_ = std::make_unique<ArrayControllerModel>([] { return std::size_t{1}; });
  ticNormModel_ = std::make_unique<ArrayControllerModel>([] { return std::size_t{1}; });
  normValuesTable_->setModel(normModel_.get());
  ticTable_->setModel(ticModel_.get());
  ticNormTable_->setModel(ticNormModel_.get());
  // The runs the group is linked to or quantified in, then any other the rows hold values of.
  runKeys_.clear();
  std::vector<Chromatogram*> runs = linkedRuns();
  if (NormIonGroup* group = manager.normIonGroup())
    for (IonVolumeGroup* volumes : group->ionVolumeGroups())
      if (Chromatogram* run = volumes->chromatogram(); run != nullptr && std::ranges::find(runs, run) == runs.end())
        runs.push_back(run);
  for (Chromatogram* run : runs) runKeys_.push_back(NormGroup_DisplayManager::runKeyOf(*run));
  // Rows can hold values under the key of a run that can no longer be found. Such a key gets no
  // column, though its values stay in the rows.
  for (const std::string& key : normRowRunKeys(manager.normValues()))
    if (std::ranges::find(runKeys_, key) == runKeys_.end() &&
        dynamic_cast<Chromatogram*>(paneEnvironment().objectOfURI(key)) != nullptr)
      runKeys_.push_back(key);
  buildColumns();
  addStaticConstraints();
}

// The group's own run comes first, then the members of its chromatogram group in their sorted
// order, without repeating a run. With own run B and members A, B and C the answer is B, A, C,
// which is also the order of the columns.
std::vector<Chromatogram*> NormGroup_Display::linkedRuns() const {
  std::vector<Chromatogram*> runs;
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  if (group == nullptr) return runs;
  if (Chromatogram* run = group->chromatogram()) runs.push_back(run);
  if (ChromatogramGroup* members = group->chromatogramGroup())
    for (Chromatogram* run : members->sortedChromatograms())
      if (std::ranges::find(runs, run) == runs.end()) runs.push_back(run);
  return runs;
}

// A run that already has columns is left alone, so a repeated call neither doubles a column nor
// rebuilds the tables. All three tables are rebuilt together to keep their run columns matched.
void NormGroup_Display::addRunColumns(Chromatogram& run) {
  const std::string key = NormGroup_DisplayManager::runKeyOf(run);
  if (std::ranges::find(runKeys_, key) != runKeys_.end()) return;
  runKeys_.push_back(key);
  buildColumns();
}

// Takes the key and not the run, so columns can go without the run being looked up. An unknown key
// changes nothing.
void NormGroup_Display::removeRunColumns(const std::string& runKey) {
  const auto found = std::ranges::find(runKeys_, runKey);
  if (found == runKeys_.end()) return;
  runKeys_.erase(found);
  buildColumns();
}

// Shows the manager's current rows. With 40 rows shown and 40 now, the cells are just read again;
// with 41 now, the columns are set once more so that the model takes up the new row count. The two
// count tables keep their single row and need only a reload.
void NormGroup_Display::reloadNormValues() {
  if (normModel_ == nullptr) return;
  NormGroup_DisplayManager* manager = normManager();
  const std::size_t rows = manager != nullptr ? manager->normValues().size() : 0;
  // The same rows show new values; other rows are laid out anew.
  if (rows == shownNormRows_) normModel_->reloadData();
  else normModel_->setColumns(std::vector<ColumnDescriptor>(normModel_->columns()));
  shownNormRows_ = rows;
  ticModel_->reloadData();
  ticNormModel_->reloadData();
}

// Builds the columns of all three tables in one pass over runKeys_, so that column n stands for
// the same run in each of them. Column 0 is the time, the reference count or the normalisation
// switch. The cells hold no values: their closures look up the manager, the group and the run each
// time they are asked.
void NormGroup_Display::buildColumns() {
  if (normModel_ == nullptr) return;
  QPointer<NormGroup_Display> self(this);
  // The closures are kept by the models, so they reach the pane through a QPointer and get null
  // once it is gone.
  const auto owner = [self]() -> NormGroup_DisplayManager* { return self != nullptr ? self->normManager() : nullptr; };
  const auto group = [owner]() -> NormIonGroup* {
    NormGroup_DisplayManager* manager = owner();
    return manager != nullptr ? manager->normIonGroup() : nullptr;
  };
  // The setting is read whenever a tip is asked for, so switching the info messages needs no
  // rebuilt columns.
  const auto infoTip = [](const char* tip) {
    return [tip] {
      return UserDefaults::standard().boolForKey(IonGroup_Display::displayInfoMessagesKey) ? QString::fromUtf8(tip) : QString();
    };
  };

  std::vector<ColumnDescriptor> norm;
  std::vector<ColumnDescriptor> counts;
  std::vector<ColumnDescriptor> factors;
  norm.push_back(ColumnDescriptor{
      .identifier = std::string(timeColumn),
      .title = QStringLiteral("Time [min]"),
      .value = [owner](std::size_t row) {
        NormGroup_DisplayManager* manager = owner();
        if (manager == nullptr || row >= manager->normValues().size()) return QString();
        return QString::number(manager->normValues()[row].retentionTime, 'f', 2);
      },
      .roleValue = [](std::size_t, int role) { return centredSmall(role); }});
  counts.push_back(ColumnDescriptor{
      .identifier = std::string(totalIonCountColumn),
      .title = QStringLiteral("Reference TIC"),
      .value = [group](std::size_t) {
        NormIonGroup* shown = group();
        const std::optional<double> count = shown != nullptr ? shown->normTotalIonCount() : std::nullopt;
        return count ? formatted(countFormatter(), *count) : QString();
      },
      .setValue = [group](std::size_t, const QString& text) {
        NormIonGroup* shown = group();
        // The typed text is tried as a scientific number first and as a plain decimal second. Text
        // that neither formatter reads, or a number that is not finite, leaves the stored count as
        // it was.
        const std::optional<double> count = countFormatter().numberFromString(text.trimmed().toStdString());
        const std::optional<double> plain = count ? count : normValueFormatter().numberFromString(text.trimmed().toStdString());
        if (shown != nullptr && plain && std::isfinite(*plain)) shown->setNormTotalIonCount(*plain);
      },
      .roleValue = [](std::size_t, int role) { return centredSmall(role); }});
  factors.push_back(ColumnDescriptor{
      .identifier = std::string(totalIonCountNormalizationColumn),
      .title = QStringLiteral("TIC Normalization"),
      .toolTip = infoTip("Switches Total Ion Count Normalization on and off"),
      .value = [group](std::size_t) {
        NormIonGroup* shown = group();
        return textOf(normSwitchText(shown != nullptr && shown->totalIonCountNormalization().value_or(false)));
      },
      .setValue = [group](std::size_t, const QString& text) {
        NormIonGroup* shown = group();
        if (shown == nullptr) return;
        const bool on = normSwitchFromText(text.toStdString());
        // An unset switch counts as off. Choosing the value already in force stores nothing, so
        // picking off on a group without a setting does not change the group.
        if (shown->totalIonCountNormalization().value_or(false) != on) shown->setTotalIonCountNormalization(on);
      },
      .roleValue = [](std::size_t, int role) { return centredSmall(role); },
      .cellKind = [](std::size_t) { return CellKind::popUp; },
      .choices = {textOf(normSwitchOff), textOf(normSwitchOn)}});

  for (const std::string& key : runKeys_) {
    // The title is settled here, so a run renamed later keeps its old title until the columns are
    // built again. A run that cannot be found gets the title of an unnamed one.
    auto* run = dynamic_cast<Chromatogram*>(paneEnvironment().objectOfURI(key));
    const std::string name = run != nullptr ? run->chromatogramName().value_or(std::string()) : std::string();
    const QString title = name.empty() ? textOf(unnamedRunTitle) : QString::fromStdString(name);
    // The run is found by its key on each call and no pointer is kept, so a run that no longer
    // resolves gives an empty cell.
    const auto runOf = [key, context = paneEnvironment().mainContext]() {
      return dynamic_cast<Chromatogram*>(objectOfURI(context, key));
    };
    // A row need not have a value for each run. A missing value stays apart from a value of 0: the
    // first shows an empty cell, the second a number.
    const auto valueAt = [owner, key](std::size_t row) -> std::optional<double> {
      NormGroup_DisplayManager* manager = owner();
      if (manager == nullptr || row >= manager->normValues().size()) return std::nullopt;
      const auto found = manager->normValues()[row].values.find(key);
      return found != manager->normValues()[row].values.end() ? std::optional<double>(found->second) : std::nullopt;
    };
    norm.push_back(ColumnDescriptor{
        .identifier = key,
        .title = title,
        .toolTip = [title] { return title; },
        .value = [valueAt](std::size_t row) {
          const std::optional<double> value = valueAt(row);
          return value ? formatted(normValueFormatter(), *value) : QString();
        },
        .setValue = [owner, key](std::size_t row, const QString& text) {
          NormGroup_DisplayManager* manager = owner();
          bool ok = false;
          const double value = text.trimmed().toDouble(&ok);
          if (manager == nullptr || !ok || !std::isfinite(value) || row >= manager->normValues().size()) return;
          // The edit goes to the manager with the run's key and the row's retention time, as a
          // point of that run's curve; the row is not written here.
          manager->writeBackCurvePoint(key, manager->normValues()[row].retentionTime, value);
        },
        .roleValue = [](std::size_t, int role) { return centredSmall(role); },
        .foreground = [valueAt](std::size_t row) {
          // The sign is tested in single precision: a negative value too small for a float becomes
          // -0 and is not shown in red.
          const std::optional<double> value = valueAt(row);
          return value && static_cast<float>(*value) < 0.0F ? QColor(Qt::red) : QColor();
        }});
    counts.push_back(ColumnDescriptor{
        .identifier = key,
        .title = title,
        .toolTip = [title] { return title; },
        .value = [runOf](std::size_t) {
          Chromatogram* shown = runOf();
          const std::optional<double> count = shown != nullptr ? shown->integratedIonCount() : std::nullopt;
          return count ? formatted(countFormatter(), *count) : QString();
        },
        .roleValue = [](std::size_t, int role) { return centredSmall(role); }});
    factors.push_back(ColumnDescriptor{
        .identifier = key,
        .title = title,
        .toolTip = [title] { return title; },
        .value = [runOf, group](std::size_t) {
          Chromatogram* shown = runOf();
          NormIonGroup* normGroup = group();
          // The factor is worked out with the switch taken as on, so it can be seen before
          // normalisation is switched on.
          if (shown == nullptr || normGroup == nullptr) return QString();
          // The factor the next application would store with the switch on.
          return formatted(countFormatter(), normIonCountFactor(true, normGroup->normTotalIonCount(), shown->integratedIonCount()));
        },
        .roleValue = [](std::size_t, int role) { return centredSmall(role); }});
  }
  normModel_->setColumns(std::move(norm));
  // Remembers how many rows were laid out; reloadNormValues compares against this to choose
  // between a reload and a new layout.
  shownNormRows_ = static_cast<std::size_t>(normModel_->rowCount());
  ticModel_->setColumns(std::move(counts));
  ticNormModel_->setColumns(std::move(factors));
  // The three tables line up their run columns under the time and count columns.
  const int firstWidth = std::max({normValuesTable_->columnWidth(0), 110});
  for (QTableView* table : {normValuesTable_, ticTable_, ticNormTable_}) table->setColumnWidth(0, firstWidth);
  updateGeometry();
}

// Answers the run keys of the selected columns in model order. The time column is left out,
// because it belongs to no run and can be neither applied nor reset.
std::vector<std::string> NormGroup_Display::selectedNormValueColumns() const {
  std::vector<std::string> selected;
  if (normValuesTable_->selectionModel() == nullptr || normModel_ == nullptr) return selected;
  std::set<int> columns;
  // Selected cells and fully selected columns are merged in one set. Two columns of 50 selected
  // rows give 100 indexes but only two entries.
  for (const QModelIndex& index : normValuesTable_->selectionModel()->selectedIndexes()) columns.insert(index.column());
  for (const QModelIndex& index : normValuesTable_->selectionModel()->selectedColumns()) columns.insert(index.column());
  for (int column : columns) {
    if (column < 0 || static_cast<std::size_t>(column) >= normModel_->columns().size()) continue;
    const std::string& identifier = normModel_->columns()[static_cast<std::size_t>(column)].identifier;
    if (identifier != timeColumn && !identifier.empty()) selected.push_back(identifier);
  }
  return selected;
}

void NormGroup_Display::applyNormValues() { applyOrReset(true); }
void NormGroup_Display::resetNormValues() { applyOrReset(false); }

// The common path of Apply and Reset: the selected columns name the runs, and each run is handed
// to the manager in turn. Nothing is changed without a selected run column; the user gets a
// warning then. The normalised chromatogram group is passed on as it is, also when the group has
// none.
void NormGroup_Display::applyOrReset(bool apply) {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  if (group == nullptr) return;
  const std::vector<std::string> columns = selectedNormValueColumns();
  if (columns.empty()) {
    showAlert(window(), Alert::Style::warning, apply ? noValuesAppliedMessage : noneResetMessage,
              apply ? noValuesAppliedInfo : noneResetInfo);
    return;
  }
  ChromatogramGroup* normalized = group->normalizedChromatogramGroup();
  for (const std::string& key : columns) {
    auto* run = dynamic_cast<Chromatogram*>(paneEnvironment().objectOfURI(key));
    // A key whose run cannot be found is passed over and the remaining runs are still handled.
    if (run == nullptr) continue;
    const Expected<void> done = apply ? manager->applyNormValuesForChromatogram(run, normalized)
                                      : manager->resetNormValuesForChromatogram(run, normalized);
    if (!done) {
      // The first failure ends the loop. Runs done before it are not taken back here, so the other
      // panes have to reload on this path too.
      manager->presentError(done.error());
      reloadQuantityColumnsOfOtherPanes();
      return;
    }
  }
  reloadQuantityColumnsOfOtherPanes();
  showAlert(window(), Alert::Style::informational, apply ? appliedMessage : resetMessage, {});
}

// Has the other panes read their quantity cells again after normalisations were applied or reset,
// hidden panes included. Only the quantity columns are reloaded, the rest of each table is left
// alone. A pane outside a grid has no neighbours to tell.
void NormGroup_Display::reloadQuantityColumnsOfOtherPanes() {
  PaneGridHost* host = gridHost();
  if (host == nullptr) return;
  const PaneArrangement& arrangement = host->arrangement();
  std::vector<PaneArrangement::Manager> managers;
  for (const PaneArrangement::Row& row : arrangement.visibleViewControllers()) managers.insert(managers.end(), row.begin(), row.end());
  managers.insert(managers.end(), arrangement.hiddenViewControllers().begin(), arrangement.hiddenViewControllers().end());
  const auto reload = [](ArrayControllerModel* model, const std::vector<int>& columns) {
    if (model == nullptr) return;
    for (int column : columns) model->reloadColumn(column);
  };
  for (const PaneArrangement::Manager& manager : managers) {
    // A manager whose view has not been made is skipped, so this does not cause panes to be built.
    // This pane skips itself.
    DisplayPane* pane = manager != nullptr ? manager->viewIfLoaded() : nullptr;
    if (pane == nullptr || pane == this) continue;
    // Only the plain panes: a normalisation pane's quantities are its own measured ones.
    if (typeid(*pane) == typeid(IonGroup_Display)) {
      // The exact type was compared just before, which is what makes the static_cast valid.
      // Classes derived from these panes do not match and are not reloaded.
      auto* ions = static_cast<IonGroup_Display*>(pane);
      reload(ions->tableModel(), ions->indexSetOfColumnsWithQuantityValuesOfTableView());
    } else if (typeid(*pane) == typeid(DatabaseSearch_Display)) {
      auto* search = static_cast<DatabaseSearch_Display*>(pane);
      reload(search->tableModel(), search->indexSetOfColumnsWithQuantityValues());
      reload(search->proteinTableModel(), search->indexSetOfProteinColumnsWithQuantityValues());
    }
  }
}

// Works out the norm values anew for each run of the chromatogram group, or for the group's own
// run when there is no chromatogram group. Without an own run nothing happens, even if a
// chromatogram group is linked.
void NormGroup_Display::recalculateNormValues() {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  if (group == nullptr || group->chromatogram() == nullptr) return;
  if (ChromatogramGroup* members = group->chromatogramGroup())
    for (Chromatogram* run : members->chromatograms()) manager->updateNormValuesForChromatogram(run);
  else
    manager->updateNormValuesForChromatogram(group->chromatogram());
}

// The group's name, or the default name when it is missing or empty.
QString NormGroup_Display::proposedExportName() const {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  const std::string name = group != nullptr ? group->ionGroupName().value_or(std::string()) : std::string();
  return QString::fromStdString(name.empty() ? std::string(defaultExportName) : name);
}

// The save panel is a sheet and needs a window around the pane; a pane that is its own window is
// refused. The file is chosen later, so the callback checks that the pane still exists.
void NormGroup_Display::exportNormIons() {
  if (normManager() == nullptr || window() == nullptr || window() == this) return;
  QFileDialog* panel = RunExportSheets::makeSavePanel(window(), textOf(exportMessage), QStringLiteral("txt"), proposedExportName());
  QPointer<NormGroup_Display> self(this);
  RunExportSheets::runSavePanel(window(), panel, [self](const std::filesystem::path& file) {
    if (self != nullptr) self->exportNormIonsTo(file);
  });
}

// True only when the manager reports the quantities as written. A failure is told in a warning
// with its reason; a plain false from the manager is passed on without one.
bool NormGroup_Display::exportNormIonsTo(const std::filesystem::path& file) {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  if (group == nullptr) return false;
  const std::optional<ProcessServices> services = ProcessServices::of(group->managedObjectContext());
  // Numbers are written as the process's delegate formats them; without process services for the
  // group's context the standard formatters take their place.
  const NormIonExportFormatters formatters = normIonExportFormatters(
      services ? services->delegate().xValueFormatter() : ProcessDelegateProtocol::standardXValueFormatter(),
      services ? services->delegate().yValueFormatter() : ProcessDelegateProtocol::standardYValueFormatter());
  const Expected<bool> written = manager->saveIonQuantitations(file, formatters);
  if (!written) {
    showAlert(window(), Alert::Style::warning, normIonsNotSavedMessage, "Reason: " + written.error().description());
    return false;
  }
  return *written;
}

// The focus decides what is pasted: column values into the norm table when it or one of its
// children has the focus, ions through the inherited paste otherwise. The group's member count is
// refreshed after both.
void NormGroup_Display::paste(const QMimeData* data) {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  if (group == nullptr || data == nullptr) return;
  // The window's focus widget: the first responder even while another window is active.
  QWidget* focused = window() != nullptr ? window()->focusWidget() : nullptr;
  // While a cell is being edited the focus is on the editor inside the table, so descendants count
  // as the table.
  const bool normValuesFocused = focused != nullptr && (focused == normValuesTable_ || normValuesTable_->isAncestorOf(focused));
  if (!normValuesFocused) {
    IonGroup_Display::paste(data);
    group->refreshMembersCount();
    return;
  }
  const PasteboardItems items(data);
  const QString columnType = pasteboardType(columnValuesPasteboardName);
  std::vector<std::optional<std::vector<double>>> values;
  // An item that cannot be read stays in the list as an empty entry, so the items after it keep
  // their places and still match their columns.
  for (const QByteArray& bytes : items.allOfType(columnType))
    values.push_back(columnValuesFromData(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))));
  // The selected columns in the order the table shows them, the time column included.
  std::vector<std::pair<int, std::string>> columns;
  if (normValuesTable_->selectionModel() != nullptr) {
    std::set<int> selected;
    for (const QModelIndex& index : normValuesTable_->selectionModel()->selectedIndexes()) selected.insert(index.column());
    for (const QModelIndex& index : normValuesTable_->selectionModel()->selectedColumns()) selected.insert(index.column());
    for (int column : selected)
      if (column >= 0 && static_cast<std::size_t>(column) < normModel_->columns().size())
        columns.emplace_back(normValuesTable_->horizontalHeader()->visualIndex(column),
                             normModel_->columns()[static_cast<std::size_t>(column)].identifier);
  }
  // Items are matched to columns by position, so the columns are put in the order seen on screen.
  // Model columns 1 and 3 shown at places 4 and 2 are filled as 3 first, then 1.
  std::ranges::sort(columns);
  std::vector<std::string> inOrder;
  for (auto& [visual, identifier] : columns) inOrder.push_back(std::move(identifier));
  // Needs a selected column and a first item that could be read; otherwise the rows stay as they
  // are.
  if (!inOrder.empty() && !values.empty() && values.front()) manager->replaceNormValuesAtColumns(inOrder, values);
  group->refreshMembersCount();
}

// The split is kept as a share of the height, so it moves along when the pane is resized.
// normSplitPosition has the last word on the place for the current height.
int NormGroup_Display::splitPosition() const {
  return static_cast<int>(std::lround(normSplitPosition(splitFraction_ * height(), height())));
}

// Stores the share and lays the pane out at once. If normSplitPosition answers 450 at a height of
// 600, the share is 0.75, and at a height of 800 splitPosition starts from 600. The height test
// avoids a division by zero before the pane has a size.
void NormGroup_Display::moveSplitTo(int y) {
  if (height() <= 0) return;
  splitFraction_ = normSplitPosition(y, height()) / height();
  addStaticConstraints();
}

// Qt keeps sending moves to the widget where the button was pressed, so a drag goes on after the
// pointer has left the 6 pixel handle. Moves over the handle are consumed even without the button;
// other events go to the base class.
bool NormGroup_Display::eventFilter(QObject* watched, QEvent* event) {
  if (watched == splitHandle_ && event->type() == QEvent::MouseMove) {
    auto* move = static_cast<QMouseEvent*>(event);
    // The event's position is relative to the handle, which itself moves during the drag, so it is
    // mapped to the pane first. With the handle at 450 and the pointer 10 below its top, the split
    // goes to 460.
    if (move->buttons() & Qt::LeftButton) moveSplitTo(splitHandle_->mapTo(this, move->position().toPoint()).y());
    return true;
  }
  return IonGroup_Display::eventFilter(watched, event);
}

std::vector<AssistantEntry> NormGroup_Display::generateAssistantInfoText() {
  std::vector<AssistantEntry> entries = IonGroup_Display::generateAssistantInfoText();
  // The linker's entries of this pane follow the first run of the inherited ones.
  const std::string linker = "View Linker";
  // Stops behind the first unbroken run of linker entries: with regions A, linker, linker, B the
  // new ones go before B. Without a linker entry the search ends at the end of the list, and they
  // are appended there.
  auto place = std::ranges::find(entries, linker, &AssistantEntry::region);
  while (place != entries.end() && place->region == linker) ++place;
  // An insertion can move the vector's storage, so the iterator it returns replaces the old one;
  // the second entry is placed by it.
  place = entries.insert(place, AssistantEntry(linker, "Click-drag",
                                               "Determination of ion quantities is accompanied by calculating norm-values."));
  entries.insert(place + 1, AssistantEntry(linker, "Click-drag",
                                           "Dragging onto a data graph view displays all normalization factors and the "
                                           "calculated normalization function. The normalization values (y-values) of "
                                           "the normalization curve are editable."));
  const std::string table = "Norm-values Table";
  entries.emplace_back(table, "Selecting norm-value columns and clicking the \"Apply\" button",
                       "Applies the normalization curves to the selected chromatograms.");
  entries.emplace_back(table, "Selecting norm-value columns and clicking the \"Reset\" button",
                       "Deletes the normalizations applied to the selected chromatograms.");
  entries.emplace_back(table, "Total Ion Count Normalization selector ",
                       "Toggles whether total ion counts normalization is used for the next application of "
                       "chromatogram normalizations.");
  setAssistantInfo(entries);
  return entries;
}

// Sets the tips of the norm panel after the inherited ones. Empty texts remove them when the info
// messages are switched off, so this has to run again after that setting changes.
void NormGroup_Display::resetToolTipRects() {
  IonGroup_Display::resetToolTipRects();
  if (applyButton_ == nullptr) return;
  const bool tips = UserDefaults::standard().boolForKey(displayInfoMessagesKey);
  applyButton_->setToolTip(tips ? QStringLiteral("Applies the selected norm-values.") : QString());
  resetButton_->setToolTip(tips ? QStringLiteral("Deletes the normalizations for the selected chromatograms.") : QString());
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  // The table's tip is shown only when the group's own run has a column in it. columnIndex answers
  // a negative number for an unknown key.
  const bool ownRunShown = group != nullptr && group->chromatogram() != nullptr && normModel_ != nullptr &&
                           normModel_->columnIndex(NormGroup_DisplayManager::runKeyOf(*group->chromatogram())) >= 0;
  normValuesTable_->setToolTip(tips && ownRunShown ? QString::fromStdString(composeInfoTextForRegion("Norm-values Table")) : QString());
}

// The base class fills the menu first, and the recalculation is then put ahead of its entries.
void NormGroup_Display::generateContextMenu() {
  IonGroup_Display::generateContextMenu();
  QMenu* menu = contextMenu();
  if (menu == nullptr) return;
  auto* recalculate = new QAction(textOf(recalculateTitle), menu);
  setSentAction(*recalculate, recalculateNormValuesSelector);
  QPointer<NormGroup_Display> self(this);
  connect(recalculate, &QAction::triggered, this, [self] {
    if (self != nullptr) self->recalculateNormValues();
  });
  // insertAction with a null action appends, which covers a menu that is still empty.
  menu->insertAction(menu->actions().isEmpty() ? nullptr : menu->actions().front(), recalculate);
}

std::vector<MenuCommand> NormGroup_Display::paneCommands() const { return menuCommands(); }

// The pane's own commands lead, followed by those of the ion group pane. Their selectors are the
// ones performAction carries out.
std::vector<MenuCommand> NormGroup_Display::menuCommands() {
  std::vector<MenuCommand> commands{{"Recalculate Norm Values", recalculateNormValuesSelector},
                                    {"Apply Norm Values", applyNormValuesSelector},
                                    {"Reset Norm Values", resetNormValuesSelector}};
  commands.insert(commands.end(), ionGroupCommands().begin(), ionGroupCommands().end());
  return commands;
}

bool NormGroup_Display::respondsToAction(std::string_view selector) const {
  return selector == recalculateNormValuesSelector || selector == applyNormValuesSelector ||
         selector == resetNormValuesSelector || IonGroup_Display::respondsToAction(selector);
}

// Export and paste are caught before the inherited handling, so that this pane's own versions run.
// Any other selector is left to the base class.
void NormGroup_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == recalculateNormValuesSelector) recalculateNormValues();
  else if (selector == applyNormValuesSelector) applyNormValues();
  else if (selector == resetNormValuesSelector) resetNormValues();
  else if (selector == exportChromatographicIonsSelector) exportNormIons();
  else if (selector == pasteSelector) paste(QGuiApplication::clipboard()->mimeData());
  else IonGroup_Display::performAction(selector, sender);
}

// Divides the pane at splitPosition(): title, ion table and button strip above, handle and norm
// panel below. The base layout runs first and the places of the ion table and its strip are then
// set over it. The left-over heights are kept from going below 0, as a low pane may not have room
// for everything.
void NormGroup_Display::addStaticConstraints() {
  IonGroup_Display::addStaticConstraints();
  if (normPanel_ == nullptr || ionTable() == nullptr) return;
  // The ion table keeps the upper part (with its button strip under it), the norm tables the rest.
  const int ionPart = splitPosition();
  // The title and the strip are taken off the upper part, so with enough room the handle's top
  // lies exactly at the split position.
  const int tableHeight = std::max(ionPart - titleHeight - buttonStripHeight, 0);
  ionTable()->setGeometry(0, titleHeight, width(), tableHeight);
  if (QWidget* strip = findChild<QWidget*>(QStringLiteral("ionButtons"), Qt::FindDirectChildrenOnly))
    strip->setGeometry(0, titleHeight + tableHeight, width(), buttonStripHeight);
  const int handleTop = titleHeight + tableHeight + buttonStripHeight;
  splitHandle_->setGeometry(0, handleTop, width(), splitHandleHeight);
  const int panelTop = handleTop + splitHandleHeight;
  const int panelHeight = std::max(height() - panelTop, 0);
  normPanel_->setGeometry(0, panelTop, width(), panelHeight);
  // The panel is filled from the bottom up, and the norm values get what is left. At a panel
  // height of 200 the buttons start at 174, the factors at 124 and the counts at 76, so the norm
  // values are 76 high and each count table 48.
  const int buttonsTop = std::max(panelHeight - panelButtonHeight - 2, 0);
  const int factorsTop = std::max(buttonsTop - countTableHeight - 2, 0);
  const int countsTop = std::max(factorsTop - countTableHeight, 0);
  normValuesTable_->setGeometry(0, 0, width(), std::max(countsTop, 0));
  ticTable_->setGeometry(0, countsTop, width(), factorsTop - countsTop);
  ticNormTable_->setGeometry(0, factorsTop, width(), buttonsTop - 2 - factorsTop);
  applyButton_->setGeometry(4, buttonsTop, 70, panelButtonHeight);
  resetButton_->setGeometry(78, buttonsTop, 70, panelButtonHeight);
}

// Colours the norm panel, the handle and the three tables, then the inherited part. The handle
// needs autoFillBackground, as a plain child widget does not paint its palette's window colour
// without it.
void NormGroup_Display::setBackgroundColor(const QColor& color) {
  if (normPanel_ != nullptr) {
    QPalette palette = normPanel_->palette();
    palette.setColor(QPalette::Window, color);
    normPanel_->setPalette(palette);
    splitHandle_->setAutoFillBackground(true);
    splitHandle_->setPalette(palette);
    colourTable(*normValuesTable_, color);
    for (QTableView* table : {ticTable_, ticNormTable_}) colourTableBackground(*table, color);
  }
  IonGroup_Display::setBackgroundColor(color);
}

}  // namespace tessivane
