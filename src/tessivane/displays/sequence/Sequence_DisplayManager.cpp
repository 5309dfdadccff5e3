/*
 * Parses typed peptide text into residues, writes the normalised text back to the shown sequence
 * and serves the resulting masses to the pane's table and to linked spectrum panes. New residues
 * mark the masses stale; the next mass getter, or a loaded pane at once, runs calculateMasses,
 * which refills the masses, the ion series and the FragmentIon that later builds labels. Selection
 * changes first recolour the ion columns, then reach the observers. Whenever the shown sequence
 * changes, the represented object is set before the source registration and the name observation
 * are renewed, because the latter reads the sequence back from it.
 */
#include "tessivane/displays/sequence/Sequence_DisplayManager.h"

#include <algorithm>
#include <set>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Sequence.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/StoredObjectURI.h"
#include "tessivane/displays/framework/rules/LinkKinds.h"
#include "tessivane/displays/sequence/Sequence_Display.h"
#include "tessivane/displays/sequence/rules/FragmentIonColumns.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane {
namespace {

constexpr std::string_view sequenceLibraryLoadedNotification = "sequenceLibraryLoaded";

Color textColor() { return Color::named(NamedColor::textColor); }

// The library lives as long as its program; the rows only borrow it.
std::shared_ptr<const ResidueLibrary> borrowed(const ResidueLibrary* library) {
  // The aliasing constructor pairs an empty owner with the raw pointer, so no copy of the result
  // ever deletes the library. A null library gives a null pointer.
  return std::shared_ptr<const ResidueLibrary>(std::shared_ptr<const ResidueLibrary>(), library);
}

}  // namespace

Sequence_DisplayManager::Sequence_DisplayManager(Sequence* sequence)
    : DisplayPane_DisplayManager(std::string(sequenceViewNib)), colorOfSelectedColumns_(textColor()) {
  DisplayPane_DisplayManager::setRepresentedObject(RepresentedObject{.storedObject = sequence});
  registerAsSourceOf(sequence);
  followNameOfSequence();
  // The weak alive_ token expires with this manager, so a notification delivered later returns
  // before it touches this.
  libraryLoaded_ = NotificationCenter::defaultCenter().addObserver(
      std::string(sequenceLibraryLoadedNotification), nullptr,
      [this, alive = std::weak_ptr<const bool>(alive_)](const Notification&) {
        if (!alive.expired()) sequenceLibraryDidLoad();
      });
}

// The subscriptions are cancelled first because the name observer captures this without checking
// alive_. Links and the source registration are then released while the members they use still
// exist.
Sequence_DisplayManager::~Sequence_DisplayManager() {
  libraryLoaded_.cancel();
  nameObservation_.cancel();
  unregisterSequenceLinks();
  FragmentIonLabelSource::unregisterSource(registeredKey_, this);
}

// While this is still a sequence pane, so that the spectrum panes let go of its sequence.
void Sequence_DisplayManager::unregisterSequenceLinks() {
  const std::string kind(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SequenceLink)));
  auto found = viewLinks().find(kind);
  if (found == viewLinks().end()) return;
  // Works on a copy, since unregistering a link may change viewLinks() during the loop; the copy
  // also keeps each link alive through its own call.
  const LinkList links = found->second;
  for (const std::shared_ptr<Link>& link : links) link->unregister();
}

Sequence* Sequence_DisplayManager::sequence() const { return representedObject().storedObject.as<Sequence>(); }

void Sequence_DisplayManager::setSequence(Sequence* sequence) {
  DisplayPane_DisplayManager::setRepresentedObject(RepresentedObject{.storedObject = sequence});
  registerAsSourceOf(sequence);
  followNameOfSequence();
  invalidateState();
}

// The key is kept from registration, so the old entry is removed under the key it was made with,
// even though the represented object has already been replaced. Without a sequence the key becomes
// empty.
void Sequence_DisplayManager::registerAsSourceOf(Sequence* sequence) {
  FragmentIonLabelSource::unregisterSource(registeredKey_, this);
  registeredKey_ = sequence != nullptr ? FragmentIonLabelSource::registerSource(*sequence, this) : std::string();
}

void Sequence_DisplayManager::followNameOfSequence() {
  nameObservation_.cancel();
  if (Sequence* shown = sequence())
    nameObservation_ = shown->observe(std::string(Sequence::Keys::sequenceName), [this](const Change&) { updateViewsTitleOfContent(); });
}

Sequence_Display* Sequence_DisplayManager::sequenceDisplay() { return static_cast<Sequence_Display*>(view()); }

// The view is set before the pane wakes, because reading the stored text comes back to this
// manager, which finds the pane through viewIfLoaded(). Changes are cleared last so that waking
// the pane does not leave it marked as edited.
DisplayPane* Sequence_DisplayManager::makeView() {
  auto* pane = new Sequence_Display();
  setView(pane);
  pane->awakeWithManager();
  setHasChanges(false);
  return pane;
}

// The main context is used only when there is no sequence. A sequence without a context gives no
// library rather than falling back to the main one.
ResidueLibrary* Sequence_DisplayManager::residueLibrary() const {
  const Sequence* shown = sequence();
  ManagedObjectContext* context = shown != nullptr ? shown->managedObjectContext() : environment().mainContext;
  if (context == nullptr) return nullptr;
  const std::optional<ProcessServices> services = ProcessServices::of(context);
  return services ? services->delegate().residueLibrary() : nullptr;
}

// ---- Parsing

TypedSequence Sequence_DisplayManager::typedSequence(std::string_view text) {
  // This guard exists only here: generateResiduesFromSequence has none, so handing it empty text
  // directly parses that text and replaces the residues.
  if (text.empty()) return {};
  return generateResiduesFromSequence(text);
}

// More than formatting: it goes through typedSequence, so a non-empty text also replaces the
// residues, updates the stored sequence and recalculates a loaded pane.
AttributedText Sequence_DisplayManager::formattSequence(std::string_view text) {
  AttributedText formatted;
  const QColor red = NamedColors::resolve(Color::named(NamedColor::systemRed)).toRgb();
  TextAttributes unknown;
  unknown.color = TextColor{red.redF(), red.greenF(), red.blueF(), red.alphaF()};
  for (const TypedSequence::Run& run : typedSequence(text).runs) formatted.append(run.text, run.unknown ? unknown : TextAttributes{});
  return formatted;
}

void Sequence_DisplayManager::residueLibraryDidChange() {
  if (auto* pane = static_cast<Sequence_Display*>(viewIfLoaded())) pane->rebuildTableWithLinks();
}

TypedSequence Sequence_DisplayManager::generateResiduesFromSequence(std::string_view text) {
  const ResidueLibrary* library = residueLibrary();
  if (library == nullptr) {
    logWarning(displaysLogCategory, "A sequence pane cannot read its sequence: there is no residue library; nothing was changed.");
    // The whole text comes back as one run not marked unknown, so the entry keeps what was typed,
    // without red.
    return TypedSequence{.residues = {}, .runs = {{std::string(text), false}}};
  }
  TypedSequence parsed = parseTypedSequence(text, *library->snapshot());
  auto* pane = static_cast<Sequence_Display*>(viewIfLoaded());
  // The selection has to be read before the residues are replaced, because they determine the
  // number of rows. kept holds a value exactly when pane is not null, which the dereference below
  // relies on.
  const std::optional<Sequence_Display::TableSelection> kept =
      pane != nullptr ? std::optional(pane->tableSelection()) : std::nullopt;
  setSequenceOfResidues(parsed.residues);
  if (pane != nullptr) pane->calculateMasses(*kept);
  return parsed;
}

void Sequence_DisplayManager::setSequenceOfResidues(Residues residues) {
  residues_ = std::move(residues);
  invalidateState();
  // The text is rebuilt from the residues, so it can differ from what was typed. Without a library
  // the residues are still kept, but the sequence's value stays as it was.
  if (Sequence* shown = sequence(); shown != nullptr && residueLibrary() != nullptr)
    shown->setValue(ResidueLibrary::sequenceFromResidues(residues_));
  requiresRecalculation_ = true;
}

// ---- Masses

void Sequence_DisplayManager::calculateMasses() {
  // Without a library the terminal masses fall back to default values. The getters call this only
  // after new residues or a decode; a changed charge default or terminal group does not set the
  // stale flag, so such a change needs a direct call.
  const ResidueLibrary* library = residueLibrary();
  nTerminalMass_ = library != nullptr ? library->activeNTerminalMass() : MassValue{};
  cTerminalMass_ = library != nullptr ? library->activeCTerminalMass() : MassValue{};
  probe_ = std::make_unique<FragmentIon>(UserDefaults::standard(), borrowed(library));
  probe_->setSequenceOfResidues(residues_);
  residueMass_ = probe_->residueMass();
  const std::int64_t charge = UserDefaults::standard().integerForKey(chargeStateDefault);
  // A charge of 0 counts as 1; other values pass unchanged, so 2 stays 2.
  series_ = probe_->fragmentIonSeriesForChargeState(charge == 0 ? 1 : charge);
  requiresRecalculation_ = false;
}

MassValue Sequence_DisplayManager::nTerminalMass() {
  if (requiresRecalculation_) calculateMasses();
  return nTerminalMass_;
}

MassValue Sequence_DisplayManager::cTerminalMass() {
  if (requiresRecalculation_) calculateMasses();
  return cTerminalMass_;
}

MassValue Sequence_DisplayManager::residueMass() {
  if (requiresRecalculation_) calculateMasses();
  return residueMass_;
}

std::optional<double> Sequence_DisplayManager::fragmentIonMass(std::string_view key, std::size_t row) {
  if (requiresRecalculation_) calculateMasses();
  auto found = series_.find(key);
  // Rows count from 0: a series of four masses answers rows 0 to 3, and row 4 gives none.
  if (found == series_.end() || row >= found->second.size()) return std::nullopt;
  return found->second[row];
}

std::string Sequence_DisplayManager::codeOfResidue(std::size_t row) const {
  return row < residues_.size() ? residues_[row]->code().value_or(std::string()) : std::string();
}

std::optional<double> Sequence_DisplayManager::massOfResidue(std::size_t row) const {
  if (row >= residues_.size()) return std::nullopt;
  const Residue& residue = *residues_[row];
  // The default is read on each call, so switching between average and monoisotopic masses shows
  // at the next read without a recalculation.
  return UserDefaults::standard().boolForKey(averageMassDefault) ? residue.averageMass() : residue.monoisotopicMass();
}

// ---- Colours and selection

Color Sequence_DisplayManager::colorOfColumn(std::string_view identifier) const {
  auto found = columnColors_.find(identifier);
  return found != columnColors_.end() ? found->second : textColor();
}

void Sequence_DisplayManager::setColorOfColumn(std::string_view identifier, const Color& color) {
  // Colours are kept by identifier, not position, so they survive a rebuild of the columns and are
  // remembered even while no pane is loaded.
  columnColors_.insert_or_assign(std::string(identifier), color);
  if (auto* pane = static_cast<Sequence_Display*>(viewIfLoaded())) pane->redrawColumn(identifier);
}

bool Sequence_DisplayManager::hasSequenceLinks() const {
  const ViewLinks& links = viewLinks();
  auto found = links.find(std::string(LinkKinds::stringFromTypeOfLinkage(LinkKinds::value(LinkKind::SequenceLink))));
  return found != links.end() && !found->second.empty();
}

// Without a link the colours stay as they are. With one, each ion column is set either to the
// selection colour or back to the text colour, replacing a colour given to it earlier; the fixed
// leading columns are skipped.
void Sequence_DisplayManager::tableViewSelectionDidChange() {
  auto* pane = static_cast<Sequence_Display*>(viewIfLoaded());
  if (pane != nullptr && hasSequenceLinks()) {
    const std::vector<std::string> columns = pane->columnIdentifiers();
    const std::set<std::size_t> selectedColumns = pane->selectedColumns();
    const bool anyRow = !pane->selectedRows().empty();
    for (std::size_t column = FragmentIonColumns::fixedColumnCount; column < columns.size(); ++column)
      setColorOfColumn(columns[column],
                       FragmentIonColumns::takesSelectedColour(column, columns.size(), selectedColumns, anyRow)
                           ? colorOfSelectedColumns_
                           : textColor());
  }
  // Announced last, so that observers asking for colours or labels meet the updated state, and
  // announced even without a link or a pane.
  announceSelection();
}

std::vector<FragmentIonLabelSource::Label> Sequence_DisplayManager::selectedFragmentIonLabels() {
  std::vector<Label> labels;
  auto* pane = static_cast<Sequence_Display*>(viewIfLoaded());
  if (pane == nullptr || residues_.empty()) return labels;
  // Also guarantees that probe_ exists before the loop below uses it: it is null until the first
  // calculation, and the stale flag starts out true.
  if (requiresRecalculation_) calculateMasses();
  const std::vector<std::string> columns = pane->columnIdentifiers();
  struct Entry {
    float mass;
    std::size_t row;
    // Points into columns, which must therefore stay unchanged while the entries are in use.
    const std::string* key;
  };
  std::vector<Entry> entries;
  for (const FragmentIonColumns::IonCell& cell :
       FragmentIonColumns::labelledIonCells(pane->selectedColumns(), pane->selectedRows(), columns.size(), residues_.size()))
    if (std::optional<double> mass = fragmentIonMass(columns[cell.column], cell.row))
      entries.push_back({static_cast<float>(*mass), cell.row, &columns[cell.column]});
  // Masses are compared as floats, so 1000.00001 and 1000.00002 tie at 1000, and the stable sort
  // keeps such cells in their original order. The label itself takes the full double value again.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.mass < b.mass; });
  for (const Entry& entry : entries) {
    // Rows count from 0 and residues from 1, so row 4 asks for the label of the ion with five
    // residues.
    probe_->setNumberOfResidues(static_cast<std::int64_t>(entry.row) + 1);
    AttributedText text;
    const AttributedText label = probe_->fragmentIonLabelForKey(*entry.key);
    for (AttributedText::Run run : label.runs()) {
      // A colour that yields no components leaves the run with the colour it already had.
      if (std::optional<ColorComponents> rgb = colorOfSelectedColumns_.components())
        run.attributes.color = TextColor{rgb->red, rgb->green, rgb->blue, rgb->alpha};
      text.append(run.text, run.attributes);
    }
    labels.push_back({*fragmentIonMass(*entry.key, entry.row), std::move(text)});
  }
  return labels;
}

// Only stores the colour; the columns take it at the next tableViewSelectionDidChange.
void Sequence_DisplayManager::setColorOfSelectedColumns(const Color& color) { colorOfSelectedColumns_ = color; }

void Sequence_DisplayManager::setColorOfTable(const Color& color) {
  auto* pane = static_cast<Sequence_Display*>(viewIfLoaded());
  if (pane == nullptr) return;
  // Covers the fixed columns too, unlike the recolouring after a selection change.
  for (const std::string& identifier : pane->columnIdentifiers()) setColorOfColumn(identifier, color);
}

Subscription Sequence_DisplayManager::observeSelection(std::function<void()> changed) {
  const std::uint64_t id = nextObserver_++;
  selectionObservers_.emplace(id, std::move(changed));
  // Ids only count upwards, so a late cancel cannot remove another observer. If the manager is
  // already gone, cancelling does nothing.
  return Subscription([this, id, alive = std::weak_ptr<const bool>(alive_)] {
    if (!alive.expired()) selectionObservers_.erase(id);
  });
}

void Sequence_DisplayManager::announceSelection() {
  // Calls copies, because an observer may subscribe or cancel while it runs and so change the map.
  // One cancelled during the round is still called in that round.
  std::vector<std::function<void()>> observers;
  for (const auto& [id, observer] : selectionObservers_) observers.push_back(observer);
  for (const auto& observer : observers) observer();
}

void Sequence_DisplayManager::sequenceLibraryDidLoad() {
  Sequence* shown = sequence();
  auto* pane = static_cast<Sequence_Display*>(viewIfLoaded());
  if (shown == nullptr || pane == nullptr || !shown->value()) return;
  // The entry must be filled first, since the next call parses whatever text it holds. The
  // selection is handled last, once rows and masses match the stored text.
  pane->setEntryText(*shown->value());
  pane->displaySequenceIonsAfterInsertion();
  pane->labelTermini();
  tableViewSelectionDidChange();
}

// ---- Title, archive, pasteboard

std::string Sequence_DisplayManager::titleOfContent() const {
  const Sequence* shown = sequence();
  return shown != nullptr ? shown->sequenceName().value_or(std::string()) : std::string();
}

std::string Sequence_DisplayManager::objectName() const { return titleOfContent(); }

void Sequence_DisplayManager::encodeState(KeyedArchiver& archiver) const {
  DisplayPane_DisplayManager::encodeState(archiver);
  if (const Sequence* shown = sequence()) archiver.encodeUrl(representedObjectURIKey, Url{uriOfObject(*shown)});
}

// A missing key restores a pane without a sequence, and an unreadable URI returns its error before
// the represented object is touched. A URI that leads to no Sequence is logged and flagged, yet
// decoding still succeeds with an empty pane.
Expected<void> Sequence_DisplayManager::decodeState(KeyedUnarchiver& unarchiver) {
  if (Expected<void> base = DisplayPane_DisplayManager::decodeState(unarchiver); !base) return base;
  Sequence* shown = nullptr;
  if (unarchiver.containsValueForKey(representedObjectURIKey)) {
    Expected<Url> uri = unarchiver.decodeUrl(representedObjectURIKey);
    if (!uri) return unexpected(uri.error());
    shown = dynamic_cast<Sequence*>(environment().objectOfURI(uri->absoluteString));
    if (shown == nullptr) {
      logWarning(displaysLogCategory, "A sequence pane names \"" + uri->absoluteString +
                                          "\", which is no sequence of this store; it was not restored.");
      setCouldNotBeRestored(true);
    }
  }
  // The same steps as setSequence but without invalidateState, since restoring is not an edit.
  DisplayPane_DisplayManager::setRepresentedObject(RepresentedObject{.storedObject = shown});
  registerAsSourceOf(shown);
  followNameOfSequence();
  colorOfSelectedColumns_ = textColor();
  requiresRecalculation_ = true;
  setHasChanges(false);
  return {};
}

// Uses the same key as encodeState but leaves out the base class's state.
Data Sequence_DisplayManager::pasteboardData() const {
  KeyedArchiver archiver;
  if (const Sequence* shown = sequence()) archiver.encodeUrl(representedObjectURIKey, Url{uriOfObject(*shown)});
  return archiver.encodedData();
}

}  // namespace tessivane
