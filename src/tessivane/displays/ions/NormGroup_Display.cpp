// NormGroup_Display - the normalisation pane's view.
#include "tessivane/displays/ions/NormGroup_Display.h"

#include <algorithm>
#include <set>

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/NormIonGroup.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/ions/NormGroup_DisplayManager.h"
#include "tessivane/displays/spectrum/RunExportSheets.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/FindByTag.h"

namespace tessivane {
namespace {

constexpr int panelButtonHeight = 24;

QString textOf(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void showAlert(QWidget* window, Alert::Style style, std::string_view message, std::string_view information) {
  auto* alert = new Alert();
  alert->setAlertStyle(style);
  alert->setMessageText(textOf(message));
  if (!information.empty()) alert->setInformativeText(textOf(information));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace

NormGroup_Display::NormGroup_Display(QWidget* parent) : IonGroup_Display(parent) {
  normPanel_ = new QWidget(this);
  normPanel_->setObjectName(QStringLiteral("normPanel"));
  normPanel_->setAutoFillBackground(true);
  normValuesTable_ = new QTableView(normPanel_);
  normValuesTable_->setObjectName(QStringLiteral("normValuesTable"));
  normValuesTable_->verticalHeader()->hide();
  normValuesTable_->setSelectionBehavior(QAbstractItemView::SelectColumns);
  normValuesTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  applyButton_ = new QPushButton(QStringLiteral("Apply"), normPanel_);
  applyButton_->setObjectName(QStringLiteral("applyNormValues"));
  setTag(*applyButton_, applyButtonTag);
  resetButton_ = new QPushButton(QStringLiteral("Reset"), normPanel_);
  resetButton_->setObjectName(QStringLiteral("resetNormValues"));
  setTag(*resetButton_, resetButtonTag);
  ticSwitch_ = new QComboBox(normPanel_);
  ticSwitch_->setObjectName(QStringLiteral("totalIonCountNormalization"));
  ticSwitch_->addItems({textOf(normSwitchOff), textOf(normSwitchOn)});
  ticSwitch_->setToolTip(QStringLiteral("Switches Total Ion Count Normalization on and off"));
  ticLabel_ = new QLabel(QStringLiteral("Total Ion Count Normalization"), normPanel_);
  QPointer<NormGroup_Display> self(this);
  connect(applyButton_, &QPushButton::clicked, this, [self] {
    if (self != nullptr) self->applyNormValues();
  });
  connect(resetButton_, &QPushButton::clicked, this, [self] {
    if (self != nullptr) self->resetNormValues();
  });
  connect(ticSwitch_, &QComboBox::currentTextChanged, this, [self](const QString& text) {
    NormGroup_DisplayManager* manager = self != nullptr ? self->normManager() : nullptr;
    NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
    if (group == nullptr) return;
    const bool on = normSwitchFromText(text.toStdString());
    if (group->totalIonCountNormalization().value_or(false) != on) group->setTotalIonCountNormalization(on);
  });
}

NormGroup_Display::~NormGroup_Display() {
  if (normValuesTable_ != nullptr) normValuesTable_->setModel(nullptr);
}

NormGroup_DisplayManager* NormGroup_Display::normManager() const {
  return dynamic_cast<NormGroup_DisplayManager*>(ionGroupManager());
}

void NormGroup_Display::awakeFromNib(NormGroup_DisplayManager& manager) {
  IonGroup_Display::awakeFromNib(manager);
  const NormValueRows& rows = manager.normValues();
  normModel_ = std::make_unique<ArrayControllerModel>([&rows] { return rows.size(); });
  normValuesTable_->setModel(normModel_.get());
  reloadNormValues();
  addStaticConstraints();
}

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

void NormGroup_Display::reloadNormValues() {
  NormGroup_DisplayManager* manager = normManager();
  if (manager == nullptr || normModel_ == nullptr) return;
  if (NormIonGroup* group = manager->normIonGroup()) {
    const QSignalBlocker quiet(ticSwitch_);
    ticSwitch_->setCurrentText(textOf(normSwitchText(group->totalIonCountNormalization().value_or(false))));
  }
  // Every run once: the linked ones in their order, then any other the rows hold values of.
  runKeys_.clear();
  std::vector<std::pair<std::string, QString>> runs;
  for (Chromatogram* run : linkedRuns()) {
    runKeys_.push_back(NormGroup_DisplayManager::runKeyOf(*run));
    runs.emplace_back(runKeys_.back(), QString::fromStdString(run->chromatogramName().value_or(std::string())));
  }
  for (const std::string& key : normRowRunKeys(manager->normValues())) {
    if (std::ranges::find(runKeys_, key) != runKeys_.end()) continue;
    auto* run = dynamic_cast<Chromatogram*>(objectOfURI(key));
    if (run == nullptr) continue;
    runKeys_.push_back(key);
    runs.emplace_back(key, QString::fromStdString(run->chromatogramName().value_or(std::string())));
  }
  std::vector<ColumnDescriptor> columns;
  QPointer<NormGroup_Display> self(this);
  const auto rowsOf = [self]() -> const NormValueRows* {
    NormGroup_DisplayManager* owner = self != nullptr ? self->normManager() : nullptr;
    return owner != nullptr ? &owner->normValues() : nullptr;
  };
  columns.push_back(ColumnDescriptor{
      .identifier = std::string(timeColumn),
      .title = QStringLiteral("Time [min]"),
      .value = [rowsOf](std::size_t row) {
        const NormValueRows* rows = rowsOf();
        return rows != nullptr && row < rows->size() ? QString::number((*rows)[row].retentionTime, 'f', 2) : QString();
      }});
  for (const auto& [key, title] : runs) {
    columns.push_back(ColumnDescriptor{
        .identifier = key,
        .title = title,
        .value =
            [rowsOf, key](std::size_t row) {
              const NormValueRows* rows = rowsOf();
              if (rows == nullptr || row >= rows->size()) return QString();
              const auto found = (*rows)[row].values.find(key);
              return found != (*rows)[row].values.end() ? QString::number(found->second, 'g', 5) : QString();
            },
        .setValue =
            [self, key](std::size_t row, const QString& text) {
              NormGroup_DisplayManager* owner = self != nullptr ? self->normManager() : nullptr;
              bool ok = false;
              const double value = text.trimmed().toDouble(&ok);
              if (owner == nullptr || !ok || row >= owner->normValues().size()) return;
              owner->writeBackCurvePoint(key, owner->normValues()[row].retentionTime, value);
            }});
  }
  normModel_->setColumns(std::move(columns));
}

std::vector<std::string> NormGroup_Display::selectedNormValueColumns() const {
  std::vector<std::string> selected;
  if (normValuesTable_->selectionModel() == nullptr || normModel_ == nullptr) return selected;
  std::set<int> columns;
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
    auto* run = dynamic_cast<Chromatogram*>(objectOfURI(key));
    if (run == nullptr) continue;
    const Expected<void> done = apply ? manager->applyNormValuesForChromatogram(run, normalized)
                                      : manager->resetNormValuesForChromatogram(run, normalized);
    if (!done) {
      manager->presentError(done.error());
      return;
    }
  }
  showAlert(window(), Alert::Style::informational, apply ? appliedMessage : resetMessage, {});
}

void NormGroup_Display::recalculateNormValues() {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  if (group == nullptr || group->chromatogram() == nullptr) return;
  if (ChromatogramGroup* members = group->chromatogramGroup())
    for (Chromatogram* run : members->chromatograms()) manager->updateNormValuesForChromatogram(run);
  else
    manager->updateNormValuesForChromatogram(group->chromatogram());
}

QString NormGroup_Display::proposedExportName() const {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  const std::string name = group != nullptr ? group->ionGroupName().value_or(std::string()) : std::string();
  return QString::fromStdString(name.empty() ? std::string(defaultExportName) : name);
}

void NormGroup_Display::exportNormIons() {
  if (normManager() == nullptr || window() == nullptr || window() == this) return;
  QFileDialog* panel = RunExportSheets::makeSavePanel(window(), textOf(exportMessage), QStringLiteral("txt"), proposedExportName());
  QPointer<NormGroup_Display> self(this);
  RunExportSheets::runSavePanel(window(), panel, [self](const std::filesystem::path& file) {
    if (self != nullptr) self->exportNormIonsTo(file);
  });
}

bool NormGroup_Display::exportNormIonsTo(const std::filesystem::path& file) {
  NormGroup_DisplayManager* manager = normManager();
  NormIonGroup* group = manager != nullptr ? manager->normIonGroup() : nullptr;
  if (group == nullptr) return false;
  const std::optional<ProcessServices> services = ProcessServices::of(group->managedObjectContext());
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

bool NormGroup_Display::respondsToAction(std::string_view selector) const {
  return selector == recalculateNormValuesSelector || selector == applyNormValuesSelector ||
         selector == resetNormValuesSelector || IonGroup_Display::respondsToAction(selector);
}

void NormGroup_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == recalculateNormValuesSelector) recalculateNormValues();
  else if (selector == applyNormValuesSelector) applyNormValues();
  else if (selector == resetNormValuesSelector) resetNormValues();
  else if (selector == exportChromatographicIonsSelector) exportNormIons();
  else IonGroup_Display::performAction(selector, sender);
}

void NormGroup_Display::addStaticConstraints() {
  IonGroup_Display::addStaticConstraints();
  if (normPanel_ == nullptr || ionTable() == nullptr) return;
  // The ion table keeps the upper part (with its button strip under it), the norm values the rest.
  const int ionPart = std::clamp(height() * 6 / 10, height() * 3 / 10, height() * 7 / 10);
  const int tableHeight = std::max(ionPart - titleHeight - buttonStripHeight, 0);
  ionTable()->setGeometry(0, titleHeight, width(), tableHeight);
  if (QWidget* strip = findChild<QWidget*>(QStringLiteral("ionButtons"), Qt::FindDirectChildrenOnly))
    strip->setGeometry(0, titleHeight + tableHeight, width(), buttonStripHeight);
  const int panelTop = titleHeight + tableHeight + buttonStripHeight;
  const int panelHeight = std::max(height() - panelTop, 0);
  normPanel_->setGeometry(0, panelTop, width(), panelHeight);
  normValuesTable_->setGeometry(0, 0, width(), std::max(panelHeight - panelButtonHeight - 4, 0));
  const int buttonsTop = std::max(panelHeight - panelButtonHeight - 2, 0);
  applyButton_->setGeometry(4, buttonsTop, 70, panelButtonHeight);
  resetButton_->setGeometry(78, buttonsTop, 70, panelButtonHeight);
  ticLabel_->setGeometry(160, buttonsTop, 190, panelButtonHeight);
  ticSwitch_->setGeometry(354, buttonsTop, 70, panelButtonHeight);
}

void NormGroup_Display::setBackgroundColor(const QColor& color) {
  if (normPanel_ != nullptr) {
    QPalette palette = normPanel_->palette();
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Base, color);
    normPanel_->setPalette(palette);
  }
  IonGroup_Display::setBackgroundColor(color);
}

}  // namespace tessivane
