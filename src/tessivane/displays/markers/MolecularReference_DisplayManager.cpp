/*
 * Supplies the rows, columns, sorting, editing and archiving for a pane that shows one molecular
 * reference group. The group's references are copied as handles into references_, an array
 * controller whose sorted order defines the row numbers used throughout. Column closures turn a
 * row into a reference, read or write the stored object, and ignore rows that no longer exist.
 * Adding and deleting change the store first or alongside the controller and end in
 * readReferenceRows, which reloads from the group, restores the selection and updates the title.
 * residues_ has to be built before the view is made, since the pop-up choices are taken from it at
 * that moment.
 */
#include "tessivane/displays/markers/MolecularReference_DisplayManager.h"

#include <algorithm>
#include <cmath>

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include "exchange/MolecularReferenceExchange.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/MolecularReference.h"
#include "stored/MolecularReferenceGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/markers/MarkerPaneParts.h"
#include "tessivane/displays/markers/MolecularReference_Display.h"
#include "tessivane/displays/markers/rules/MarkerSetPaneRules.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

// A missing text shows as an empty cell.
QString referenceText(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

// The cell's tool tip while "displayInfoMessages" is on.
QVariant infoToolTip(int role, const char* text) {
  // An invalid QVariant means this helper has no answer for the role, while switched-off messages
  // give a valid but empty string. The setting is read at each request, so a change shows at the
  // next tool tip.
  if (role != Qt::ToolTipRole) return {};
  if (!UserDefaults::standard().boolForKey(MarkerPaneParts::displayInfoMessagesKey)) return QString();
  return QString::fromUtf8(text);
}

QPixmap swatchOf(const QColor& colour) {
  QPixmap swatch(MolecularReference_DisplayManager::swatchWidth, MolecularReference_DisplayManager::swatchHeight);
  swatch.fill(colour);
  QPainter painter(&swatch);
  painter.setPen(NamedColors::color(NamedColor::textColor));
  // A one-pixel outline covers one pixel more than the size given to drawRect, so 1 is taken off:
  // for a pixmap 20 wide, 19 draws columns 0 to 19 and keeps the right edge inside.
  painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
  return swatch;
}

// Three-way comparison in which a missing value sorts before a present one: none against 3 gives
// -1, 5 against 3 gives 1, and two missing values are equal.
template <typename Value>
int compareReferenceValues(const std::optional<Value>& a, const std::optional<Value>& b) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  return *a < *b ? -1 : 1;
}

}  // namespace

// The group may be null; the pane is then empty and adds nothing. Residues and rows wait, as they
// need the environment and the view.
MolecularReference_DisplayManager::MolecularReference_DisplayManager(MolecularReferenceGroup* group)
    : DisplayPane_DisplayManager(std::string(viewNib)) {
  setRepresentedObject(RepresentedObject{.storedObject = group});
}

// Without a group buildResidues falls back on the environment's main context, so this cannot be
// done in the constructor. The sort set here holds until a header click replaces it.
void MolecularReference_DisplayManager::awakeInEnvironment() {
  buildResidues();
  sortReferences(std::string(nameColumn), true);
}

// Detaching happens in the destructor body, while references_ still exists and the pane's
// dynamic_cast to this class still succeeds. viewIfLoaded is used so that no view is asked for
// during destruction.
MolecularReference_DisplayManager::~MolecularReference_DisplayManager() {
  if (auto* pane = dynamic_cast<MolecularReference_Display*>(viewIfLoaded())) pane->detachTable();
}

// The pane is set before awakeFromNib, which works through the pane's manager, and the rows are
// read afterwards so that the connected model sees them arrive. Clearing the change flag comes
// last, so filling the pane does not count as an edit.
DisplayPane* MolecularReference_DisplayManager::makeView() {
  auto* pane = new MolecularReference_Display();
  setView(pane);
  pane->awakeFromNib(*this);
  readReferenceRows();
  setHasChanges(false);
  return pane;
}

MolecularReferenceGroup* MolecularReference_DisplayManager::molecularReferenceGroup() const {
  return representedObject().storedObject.as<MolecularReferenceGroup>();
}

MolecularReference_Display* MolecularReference_DisplayManager::referenceDisplay() {
  return dynamic_cast<MolecularReference_Display*>(view());
}

// Fills residues_ in pop-up order, with the terminus last. Positions in this list are the indexes
// chooseResidue takes, so residueCodes has to keep the same order.
void MolecularReference_DisplayManager::buildResidues() {
  residues_.clear();
  const MolecularReferenceGroup* group = molecularReferenceGroup();
  const std::optional<ProcessServices> services =
      ProcessServices::of(group != nullptr ? group->managedObjectContext() : environment().mainContext);
  const ResidueLibrary* library = services ? services->delegate().residueLibrary() : nullptr;
  if (library != nullptr) {
    std::vector<MarkerSetPaneRules::ResidueChoice> choices;
    // known and choices grow together and both skip null residues, so an index from
    // residuePopUpOrder fits either list.
    Residues known;
    for (const std::shared_ptr<Residue>& residue : library->residues())
      if (residue != nullptr) {
        known.push_back(residue);
        choices.push_back({.code = residue->code().value_or(std::string()), .monoisotopicMass = residue->monoisotopicMass()});
      }
    for (std::size_t index : MarkerSetPaneRules::residuePopUpOrder(choices)) residues_.push_back(known[index]);
  }
  // Added whether or not a library was found, so the pop-up has at least this entry. It carries a
  // code and nothing else set here.
  auto terminus = std::make_shared<Residue>();
  terminus->setCode(std::string(MarkerSetPaneRules::terminusCode));
  residues_.push_back(std::move(terminus));
}

QStringList MolecularReference_DisplayManager::residueCodes() const {
  QStringList codes;
  for (const std::shared_ptr<Residue>& residue : residues_) codes.push_back(referenceText(residue->code()));
  return codes;
}

// ---- Rows

MolecularReference* MolecularReference_DisplayManager::referenceAtRow(std::size_t row) const {
  // The row counts in the sorted order, not in the group's own order. A row past the end gives
  // nullptr, which the column closures rely on when the table still asks for a row that was
  // removed.
  return row < references_.count() ? references_.objectAtArrangedIndex(row).as<MolecularReference>() : nullptr;
}

// Reloads the rows from the group and keeps the same references selected, although their row
// numbers may change. With A, B, C shown and B selected at row 1, a new reference sorted to the
// front moves the selection to row 2.
void MolecularReference_DisplayManager::readReferenceRows() {
  // These pointers are compared by address and not followed after the reload, so a reference that
  // has left the group simply finds no match.
  std::vector<const ManagedObject*> selected;
  for (std::size_t row : references_.selectionIndexes())
    if (MolecularReference* reference = referenceAtRow(row)) selected.push_back(reference);
  std::vector<ManagedObjectHandle> shown;
  if (const MolecularReferenceGroup* group = molecularReferenceGroup())
    for (MolecularReference* reference : group->molecularReferences()) shown.emplace_back(reference);
  references_.setContent(std::move(shown));
  std::set<std::size_t> rows;
  for (std::size_t row = 0; row < references_.count(); ++row)
    if (std::ranges::find(selected, references_.objectAtArrangedIndex(row).get()) != selected.end()) rows.insert(row);
  references_.setSelectionIndexes(std::move(rows));
  // The title contains the number of references, so it has to be refreshed with the rows.
  showTitle();
}

// Empty for a missing row, a reference without a residue and a residue without a code alike.
QString MolecularReference_DisplayManager::residueCodeAtRow(std::size_t row) const {
  const MolecularReference* reference = referenceAtRow(row);
  if (reference == nullptr) return {};
  const std::shared_ptr<Residue> residue = molecularReferenceResidue(*reference);
  return residue != nullptr ? referenceText(residue->code()) : QString();
}

// index is a position in residues_, not in the library. Returns false and changes nothing when the
// row or the index is out of range.
bool MolecularReference_DisplayManager::chooseResidue(std::size_t row, std::size_t index) {
  MolecularReference* reference = referenceAtRow(row);
  if (reference == nullptr || index >= residues_.size()) {
    logWarning(displaysLogCategory, "A residue was chosen for a molecular reference that is no longer in the table.");
    return false;
  }
  // The reference stores an archived copy of the residue, not a link to the shared object, so
  // later changes to residues_ leave it as it is.
  reference->setResidueBasedUpon(ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(*residues_[index])});
  invalidateState();
  return true;
}

// Describes the columns in display order. The closures capture this manager, so a model that holds
// them must be released before it is destroyed. value gives the text shown, objectValue the typed
// number behind it, and sortKey has to be one of the keys sortReferences knows; the colour column
// sets none.
std::vector<ColumnDescriptor> MolecularReference_DisplayManager::referenceColumns() {
  const auto referenceAt = [this](std::size_t row) { return referenceAtRow(row); };
  ColumnDescriptor name{.identifier = std::string(nameColumn), .title = QStringLiteral("Name")};
  name.value = [referenceAt](std::size_t row) {
    const MolecularReference* reference = referenceAt(row);
    return reference != nullptr ? referenceText(reference->name()) : QString();
  };
  name.setValue = [referenceAt](std::size_t row, const QString& text) {
    if (MolecularReference* reference = referenceAt(row)) reference->setName(text.toStdString());
  };
  name.sortKey = std::string(nameColumn);

  ColumnDescriptor basedUpon{.identifier = std::string(basedUponColumn), .title = QStringLiteral("Residue")};
  basedUpon.cellKind = [](std::size_t) { return CellKind::popUp; };
  // A snapshot: calling buildResidues later changes residues_ but not the choices already given to
  // the table.
  basedUpon.choices = residueCodes();
  basedUpon.value = [this](std::size_t row) { return residueCodeAtRow(row); };
  // The pop-up hands back the code as text, so it is turned into an index again. If two residues
  // share a code the first one is taken, and an unknown code leaves the reference unchanged.
  basedUpon.setValue = [this](std::size_t row, const QString& code) {
    const QStringList codes = residueCodes();
    const qsizetype index = codes.indexOf(code);
    if (index >= 0) chooseResidue(row, static_cast<std::size_t>(index));
  };
  basedUpon.roleValue = [](std::size_t, int role) { return infoToolTip(role, "The amino acid that carries the molecular label"); };
  basedUpon.sortKey = std::string(basedUponColumn);

  ColumnDescriptor neutrons{.identifier = std::string(neutronsColumn), .title = QStringLiteral("Neutrons")};
  // A missing number shows as an empty cell, which keeps it distinct from a stored 0.
  neutrons.value = [referenceAt](std::size_t row) {
    const MolecularReference* reference = referenceAt(row);
    return reference != nullptr && reference->numberOfNeutrons() ? QString::number(*reference->numberOfNeutrons()) : QString();
  };
  neutrons.objectValue = [referenceAt](std::size_t row) {
    const MolecularReference* reference = referenceAt(row);
    return reference != nullptr && reference->numberOfNeutrons() ? CellValue::ofNumber(*reference->numberOfNeutrons())
                                                                 : CellValue::nil();
  };
  // Surrounding spaces are accepted, so " 2 " stores 2. "2.5" and an empty text are refused and
  // the old value stays; clearing the cell therefore does not remove the number.
  neutrons.setValue = [referenceAt](std::size_t row, const QString& text) {
    bool isNumber = false;
    const int value = text.trimmed().toInt(&isNumber);
    MolecularReference* reference = referenceAt(row);
    if (reference == nullptr) return;
    if (!isNumber) {
      logInfo(displaysLogCategory, "\"" + text.toStdString() + "\" is no whole number of neutrons; the value stays.");
      return;
    }
    reference->setNumberOfNeutrons(value);
  };
  neutrons.roleValue = [](std::size_t, int role) -> QVariant {
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return infoToolTip(role, "Number of additional neutrons when using isotopic labelling");
  };
  neutrons.sortKey = std::string(neutronsColumn);

  ColumnDescriptor deltaMass{.identifier = std::string(deltaMassColumn), .title = QStringLiteral("Mass Shift")};
  // Four decimals are for display: 6.02013 shows as 6.0201, while objectValue passes on the full
  // value.
  deltaMass.value = [referenceAt](std::size_t row) {
    const MolecularReference* reference = referenceAt(row);
    return reference != nullptr && reference->deltaMass() ? QString::number(*reference->deltaMass(), 'f', 4) : QString();
  };
  deltaMass.objectValue = [referenceAt](std::size_t row) {
    const MolecularReference* reference = referenceAt(row);
    return reference != nullptr && reference->deltaMass() ? CellValue::ofNumber(*reference->deltaMass()) : CellValue::nil();
  };
  deltaMass.setValue = [referenceAt](std::size_t row, const QString& text) {
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    MolecularReference* reference = referenceAt(row);
    if (reference == nullptr) return;
    if (!isNumber || !std::isfinite(value)) {
      logInfo(displaysLogCategory, "\"" + text.toStdString() + "\" is no mass shift; the value stays.");
      return;
    }
    reference->setDeltaMass(value);
  };
  deltaMass.roleValue = [](std::size_t, int role) -> QVariant {
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return infoToolTip(role, "The total additional mass of the label");
  };
  deltaMass.sortKey = std::string(deltaMassColumn);

  // The colour shows as a swatch beside its name (#rrggbb), which is edited as text.
  ColumnDescriptor colour{.identifier = std::string(colorColumn), .title = QStringLiteral("Color")};
  colour.value = [referenceAt](std::size_t row) {
    const MolecularReference* reference = referenceAt(row);
    return reference != nullptr ? NamedColors::resolve(reference->color()).name() : QString();
  };
  // Takes what QColor can parse, a name such as "red" as well as "#ff8000", which becomes red 1.0,
  // green about 0.5 and blue 0.0 with full alpha. An alpha part is stored too, though the text
  // shown in the cell leaves it out.
  colour.setValue = [referenceAt](std::size_t row, const QString& text) {
    MolecularReference* reference = referenceAt(row);
    if (reference == nullptr) return;
    const QColor chosen = QColor::fromString(text.trimmed());
    if (!chosen.isValid()) {
      logInfo(displaysLogCategory, "\"" + text.toStdString() + "\" names no colour; the colour stays.");
      return;
    }
    reference->setColor(Color::sRGB(chosen.redF(), chosen.greenF(), chosen.blueF(), chosen.alphaF()));
  };
  // The decoration is the swatch; the remaining roles go to the tool tip helper, which answers for
  // the tool tip alone.
  colour.roleValue = [referenceAt](std::size_t row, int role) -> QVariant {
    if (role == Qt::DecorationRole) {
      const MolecularReference* reference = referenceAt(row);
      if (reference == nullptr) return {};
      // The same swatch on a selected row: its colour is what it shows.
      QIcon swatch(swatchOf(NamedColors::resolve(reference->color())));
      swatch.addPixmap(swatchOf(NamedColors::resolve(reference->color())), QIcon::Selected);
      return swatch;
    }
    return infoToolTip(role, "Symbolic color for the reference ion");
  };
  return {std::move(name), std::move(basedUpon), std::move(neutrons), std::move(deltaMass), std::move(colour)};
}

// Hands the controller one comparison for the chosen column. It is written for ascending order,
// and the direction travels separately in the descriptor. The key is captured by value because the
// comparison outlives this call.
void MolecularReference_DisplayManager::sortReferences(const std::string& key, bool ascending) {
  std::function<int(const ManagedObjectHandle&, const ManagedObjectHandle&)> compare =
      [key](const ManagedObjectHandle& left, const ManagedObjectHandle& right) {
        const auto* a = left.as<MolecularReference>();
        const auto* b = right.as<MolecularReference>();
        // Orders handles that hold no reference first: a null a and a valid b give 0 - 1 = -1, and
        // two nulls give 0.
        if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
        if (key == neutronsColumn) return compareReferenceValues(a->numberOfNeutrons(), b->numberOfNeutrons());
        if (key == deltaMassColumn) return compareReferenceValues(a->deltaMass(), b->deltaMass());
        if (key == basedUponColumn) {
          const std::shared_ptr<Residue> residueA = molecularReferenceResidue(*a);
          const std::shared_ptr<Residue> residueB = molecularReferenceResidue(*b);
          return compareReferenceValues(residueA != nullptr ? residueA->code() : std::nullopt,
                                 residueB != nullptr ? residueB->code() : std::nullopt);
        }
        // Also the fallback for a key not matched above. Texts compare by character code, so "Z"
        // comes before "a".
        return compareReferenceValues(a->name(), b->name());
      };
  references_.setSortDescriptors({ReferenceRows::SortDescriptor{.key = key, .ascending = ascending, .compare = std::move(compare)}});
}

// ---- Editing

MolecularReference* MolecularReference_DisplayManager::addNewMolecularReference() {
  // Returns the new reference, or nullptr when there is no group, the group has no context or the
  // insert fails. The selection stays on the references selected before; the new one is not
  // selected here.
  MolecularReferenceGroup* group = molecularReferenceGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) {
    logInfo(displaysLogCategory, "A molecular reference pane without a group adds no reference.");
    return nullptr;
  }
  Expected<MolecularReference*> made = context->insertNewObject<MolecularReference>("MolecularReference");
  if (!made || *made == nullptr) {
    logWarning(displaysLogCategory, "A new molecular reference could not be made: " + (made ? std::string() : made.error().message()));
    return nullptr;
  }
  (*made)->setMolecularReferenceGroup(group);
  // The rows are read from the group, so the new reference has to be linked to it before this call
  // to appear.
  readReferenceRows();
  return *made;
}

// Row numbers that no longer exist are skipped: with three rows, {1, 5} deletes row 1. The
// references are collected before anything is removed, because removal renumbers the rows and may
// change the selection that cut passes in as indexes.
void MolecularReference_DisplayManager::deleteArrangedMolecularReferences(const std::set<std::size_t>& indexes) {
  MolecularReferenceGroup* group = molecularReferenceGroup();
  ManagedObjectContext* context = group != nullptr ? group->managedObjectContext() : nullptr;
  if (context == nullptr) return;
  std::vector<MolecularReference*> removed;
  std::set<std::size_t> rows;
  for (std::size_t row : indexes)
    if (MolecularReference* reference = referenceAtRow(row)) {
      removed.push_back(reference);
      rows.insert(row);
    }
  if (removed.empty()) return;
  // The controller drops the rows before the objects are deleted, so the table is not left showing
  // deleted references.
  references_.removeObjectsAtArrangedObjectIndexes(rows);
  for (MolecularReference* reference : removed)
    ignoreResult(context->deleteObject(reference), "a reference of the group's own context is always deletable");
  // Pending deletions are processed before the rows are read from the group again; otherwise the
  // group might still list the deleted references.
  ignoreResult(context->processPendingChanges(), "pending deletions of references break no delete rule");
  readReferenceRows();
}

// Makes this pane the active one on a press in its table. The comparison avoids setting it again
// at every further click.
void MolecularReference_DisplayManager::mouseClickedInTable() {
  DisplayPane* pane = viewIfLoaded();
  PaneGridHost* host = parentViewController();
  if (pane != nullptr && host != nullptr && host->activeView() != pane) host->setActiveView(pane);
}

// ---- Descriptions, archive and pasteboard

void MolecularReference_DisplayManager::showTitle() { updateViewsTitleOfContent(); }

// Empty without a group, whereas kindOfObject falls back on a general name.
std::string MolecularReference_DisplayManager::titleOfContent() const {
  const MolecularReferenceGroup* group = molecularReferenceGroup();
  if (group == nullptr) return {};
  return MarkerSetPaneRules::referencePaneTitle(group->kindOfObject(), group->numberOfReferences());
}

std::string MolecularReference_DisplayManager::kindOfObject() const {
  const MolecularReferenceGroup* group = molecularReferenceGroup();
  return group != nullptr ? group->kindOfObject() : std::string("Molecular References");
}

std::string MolecularReference_DisplayManager::objectName() const {
  const MolecularReferenceGroup* group = molecularReferenceGroup();
  return group != nullptr ? group->objectName() : std::string();
}

// The archive holds the group's URI, not its references, so decoding finds the same stored group
// again. Without a group the key is left out.
void MolecularReference_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  // IDs are permanent from insert on, so an unsaved group is named as it will be found later.
  if (const MolecularReferenceGroup* group = molecularReferenceGroup()) archiver.encodeUrl(groupURIKey, Url{uriOfObject(*group)});
}

// A failure in the base class is returned before anything here is touched. A group that cannot be
// found is not an error for the caller: the call succeeds and the pane is flagged instead.
Expected<void> MolecularReference_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  // A URI that names no reference group of this store (a deleted group, another store) leaves the
  // pane not restored.
  MolecularReferenceGroup* group = nullptr;
  // A missing key means the pane was archived without a group, which gives no warning and no flag.
  if (unarchiver.containsValueForKey(groupURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(groupURIKey);
    if (uri) group = dynamic_cast<MolecularReferenceGroup*>(environment().objectOfURI(uri->absoluteString));
    // A deleted group may still be found by its URI, so it is treated like one that is not there.
    if (group != nullptr && group->isDeleted()) group = nullptr;
    if (group == nullptr) {
      logWarning(displaysLogCategory, "A molecular reference pane names no reference group of this store; the pane was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  // Has to come before buildResidues, which looks up the library through the group's context. The
  // rows are not read here; makeView does that.
  setRepresentedObject(RepresentedObject{.storedObject = group});
  buildResidues();
  setHasChanges(false);
  return {};
}

// Uses the same encoding as the saved state, so the pasteboard carries a reference to the group
// and not a copy of its contents.
Data MolecularReference_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  encodeState(archiver);
  return archiver.encodedData();
}

// Types other than the linkage type get empty data.
Data MolecularReference_DisplayManager::pasteboardPropertyListForType(std::string_view type) const {
  return type == linkageType() ? pasteboardData() : Data();
}

}  // namespace tessivane
