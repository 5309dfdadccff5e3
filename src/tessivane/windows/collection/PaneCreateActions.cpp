/*
 * Carries out the menu commands that create or reveal panes in a collection's grid. perform first
 * runs validateMenuItem, which checks the command against the shown collection and the active
 * pane. Commands that need a new stored object go through insert, which creates it in the main
 * context and lets a callback join it to the collection; show then hands the object to the grid,
 * with a context dictionary that may choose a view type or a position. The grid comes from
 * setGrid, and without it there is neither a collection nor an active pane, so the commands do
 * nothing.
 */
#include "tessivane/windows/collection/PaneCreateActions.h"

#include <fmt/format.h>

#include <algorithm>

#include <QtWidgets/QWidget>

#include "foundations/ProcessServices.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramAlignment.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DataCollection.h"
#include "stored/DataLibraryChanged.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/IonGroup.h"
#include "stored/MolecularMarkerGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/ProteinGroup.h"
#include "stored/Sequence.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/framework/ChromatogramPaneAccess.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/SpectrumPaneAccess.h"
#include "tessivane/drawing/DataGraphObject.h"
#include "tessivane/drawing/DataGraphObjectsContainer.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/collection/DataCollectionGraphicsView.h"
#include "tessivane/windows/collection/DataCollectionGraphicsViewController.h"

namespace tessivane {
namespace {

// isMenuAction searches this same table. A new command also needs a branch in perform, or choosing
// it does nothing, and one in validateMenuItem if it needs more than a shown collection.
constexpr PaneCreateActions::MenuEntry entries[] = {
    {PaneCreateActions::showAllViews, "Show All Views"},
    {PaneCreateActions::createSequenceView, "New Sequence View"},
    {PaneCreateActions::createPrecursorView, "New Precursor View"},
    {PaneCreateActions::createChromatogramMapView, "New Chromatogram Map View"},
    {PaneCreateActions::createChromatogramAlignmentView, "New Chromatogram Alignment View"},
    {PaneCreateActions::createNormalizationGroupView, "New Normalization Group View"},
    {PaneCreateActions::createIonGroupView, "New Ion Group View"},
    {PaneCreateActions::createChromatogramGroupView, "New Chromatogram Group View"},
    {PaneCreateActions::createTextView, "New Text View"},
    {PaneCreateActions::createDataGraphView, "New Data Graph View"},
    {PaneCreateActions::createMolecularReferenceView, "New Molecular Reference View"},
    {PaneCreateActions::createFragmentIonView, "New Fragment Ion View"},
    {PaneCreateActions::createProteinGroupView, "New Protein Group View"},
    {PaneCreateActions::createMolecularMarkerView, "New Molecular Marker View"},
    {PaneCreateActions::createDatabaseGroupView, "New Database Search Group View"},
};

// Values for "typeOfView" in the context given to show. They tell apart views of one object: the
// map command shows a run without the key, the precursor command shows a run with this value.
constexpr std::string_view precursorViewType = "PrecursorView";
constexpr std::string_view textViewType = "TextView";

Value locationValue(Point location) { return Value(Value::Array{Value(location.x), Value(location.y)}); }

bool hasFragmentSpectra(const Chromatogram* run) { return run != nullptr && !run->fragmentSpectrum().empty(); }

// When this is the result of a fill callback, false makes insert delete the new object again, so a
// refused member does not linger in the context.
template <typename T>
bool joins(RelationshipSet relationship, T& member) {
  if (Expected<void> added = relationship.insert(&member); !added) {
    logWarning(windowsLogCategory, fmt::format("A new object does not join its collection. Reason: {}", added.error().description()));
    return false;
  }
  return true;
}

}  // namespace

std::span<const PaneCreateActions::MenuEntry> PaneCreateActions::menuEntries() { return entries; }

// Walks from the widget up through its parents, itself included, and refuses as soon as one is a
// DisplayPane, so a text field inside a pane is refused. A responder that is no widget skips the
// walk and is accepted, unless it is a DisplayPane_DisplayManager.
bool PaneCreateActions::takesMenuActions(const Responder& responder) {
  if (dynamic_cast<const DisplayPane_DisplayManager*>(&responder) != nullptr) return false;
  for (const auto* widget = dynamic_cast<const QWidget*>(&responder); widget != nullptr; widget = widget->parentWidget())
    if (dynamic_cast<const DisplayPane*>(widget) != nullptr) return false;
  return true;
}

// The default services look up grid_ when they are called, so they can be set up before setGrid
// has run and they follow a later change of grid. They capture this, so they must not be used
// beyond this object's life.
PaneCreateActions::PaneCreateActions() {
  services_.mainContext = [this]() -> ManagedObjectContext* {
    return grid_ != nullptr ? grid_->arrangement().environment().mainContext : nullptr;
  };
  services_.announceInsertedObjects = [this](const std::vector<ManagedObjectID>& inserted) {
    postDataLibraryChanged(ProcessServices::dataLibraryOf(services_.mainContext ? services_.mainContext() : nullptr),
                           inserted, PostingStyle::whenIdle);
  };
  services_.showAlert = [this](std::string_view message, std::string_view information) {
    auto* alert = new Alert();
    alert->setAlertStyle(Alert::Style::warning);
    alert->setMessageText(QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
    alert->setInformativeText(QString::fromUtf8(information.data(), static_cast<qsizetype>(information.size())));
    alert->addButtonWithTitle(QStringLiteral("OK"));
    // The grid's view is asked for only once it is loaded; before that the alert gets no window.
    // The callback is empty because OK is the only answer.
    alert->beginSheetModalForWindow(grid_ != nullptr && grid_->isViewLoaded() ? grid_->view() : nullptr, [](int) {});
  };
}

PaneCreateActions::~PaneCreateActions() = default;

void PaneCreateActions::setGrid(DataCollectionGraphicsViewController* grid) { grid_ = grid; }

DataCollection* PaneCreateActions::collection() const { return grid_ != nullptr ? grid_->representedCollection() : nullptr; }

// Stricter than services_.mainContext: a context whose coordinator is missing or has no persistent
// store counts as none, so insert creates nothing in it.
ManagedObjectContext* PaneCreateActions::storeContext() const {
  ManagedObjectContext* context = services_.mainContext ? services_.mainContext() : nullptr;
  if (context == nullptr || context->persistentStoreCoordinator() == nullptr || context->persistentStoreCoordinator()->persistentStore() == nullptr)
    return nullptr;
  return context;
}

DisplayPane* PaneCreateActions::activePane() const { return grid_ != nullptr ? grid_->activeView() : nullptr; }

bool PaneCreateActions::isMenuAction(std::string_view selector) {
  return std::any_of(std::begin(entries), std::end(entries), [selector](const MenuEntry& entry) { return entry.selector == selector; });
}

// ---- Reading the active pane

Chromatogram* PaneCreateActions::runOfActivePane() const {
  DisplayPane* pane = activePane();
  // Spectrum panes are asked first and lead to the run of their spectrum. A spectrum that is not a
  // stored SpectrumSingle, or has no run, gives nullptr without trying the pane as a run pane.
  if (const auto* spectrumPane = spectrumPaneAccessOf(pane)) {
    const auto* spectrum = spectrumPane->shownSpectrum().storedObject.as<SpectrumSingle>();
    return spectrum != nullptr ? spectrum->chromatogram() : nullptr;
  }
  if (const auto* runPane = dynamic_cast<const ChromatogramPaneAccess*>(pane)) return runPane->paneChromatogram();
  return nullptr;
}

// atActivePane must point to a bool: it is written before anything else and becomes true only when
// the run comes from the active pane.
Chromatogram* PaneCreateActions::precursorRun(bool* atActivePane) const {
  *atActivePane = false;
  DisplayPane* pane = activePane();
  const auto* runPane = dynamic_cast<const ChromatogramPaneAccess*>(pane);
  // Of the run panes only a map counts here, so an active pane of another chromatogram kind falls
  // through to the collection's runs.
  const bool spectrumOrMap = spectrumPaneAccessOf(pane) != nullptr ||
                             (runPane != nullptr && runPane->chromatogramPaneKind() == ChromatogramPaneAccess::Kind::chromatogramMap);
  if (Chromatogram* run = spectrumOrMap ? runOfActivePane() : nullptr; hasFragmentSpectra(run)) {
    *atActivePane = true;
    return run;
  }
  // The fallback takes the first run with fragment spectra: if run A has none and runs B and C
  // have some, B is returned and atActivePane stays false.
  if (DataCollection* shown = collection())
    for (Chromatogram* run : shown->chromatograms())
      if (hasFragmentSpectra(run)) return run;
  return nullptr;
}

ChromatogramAlignment* PaneCreateActions::alignmentOfActivePane(bool performing) const {
  const auto* pane = dynamic_cast<const ChromatogramPaneAccess*>(activePane());
  if (pane == nullptr) return nullptr;
  if (pane->chromatogramPaneKind() == ChromatogramPaneAccess::Kind::chromatogramGroup) {
    const ChromatogramGroup* group = pane->paneChromatogramGroup();
    if (group == nullptr || group->chromatograms().size() < 2) return nullptr;
    return performing ? pane->alignmentForNewAlignmentDisplay() : nullptr;
  }
  if (pane->chromatogramPaneKind() != ChromatogramPaneAccess::Kind::chromatogramMap) return nullptr;
  Chromatogram* run = pane->paneChromatogram();
  if (run == nullptr) return nullptr;
  const std::vector<ChromatogramGroup*> groups = run->chromatogramGroup();
  // Only the run's first group is looked at, here and in validateMenuItem: if it holds a single
  // run, there is no alignment even when a later group holds more.
  if (groups.empty() || groups.front()->chromatograms().size() < 2) return nullptr;
  if (!performing) return nullptr;
  const std::vector<ChromatogramAlignment*> alignments = run->myChromatogramAlignments();
  // An existing alignment of the run is reused, the first one if there are several; only without
  // one is the group asked for an alignment over its runs.
  if (!alignments.empty()) return alignments.front();
  return groups.front()->alignmentForNewAlignmentDisplayConsideringChromatograms(groups.front()->chromatograms());
}

// ---- Validation

bool PaneCreateActions::validateMenuItem(std::string_view selector) const {
  // Selectors that are not handled here are left enabled; perform turns them away by itself.
  if (!respondsTo(selector)) return true;
  if (collection() == nullptr) return false;
  if (selector == showAllViews) return !grid_->hiddenViewControllers().empty();
  if (selector == createPrecursorView) {
    bool atActivePane = false;
    return precursorRun(&atActivePane) != nullptr;
  }
  if (selector == createChromatogramMapView) return runOfActivePane() != nullptr;
  // Repeats the conditions of alignmentOfActivePane without asking for an alignment, so validating
  // the menu does not request a new one.
  if (selector == createChromatogramAlignmentView) {
    const auto* pane = dynamic_cast<const ChromatogramPaneAccess*>(activePane());
    if (pane == nullptr) return false;
    if (pane->chromatogramPaneKind() == ChromatogramPaneAccess::Kind::chromatogramGroup)
      return pane->paneChromatogramGroup() != nullptr && pane->paneChromatogramGroup()->chromatograms().size() > 1;
    if (pane->chromatogramPaneKind() != ChromatogramPaneAccess::Kind::chromatogramMap || pane->paneChromatogram() == nullptr) return false;
    const std::vector<ChromatogramGroup*> groups = pane->paneChromatogram()->chromatogramGroup();
    return !groups.empty() && groups.front()->chromatograms().size() > 1;
  }
  return true;
}

// ---- Performing

void PaneCreateActions::perform(std::string_view selector) {
  // Checked again at the moment of acting, since the active pane or collection may have changed
  // since the menu was validated. showAllHiddenViews relies on this, as it uses grid_ without a
  // check.
  if (!respondsTo(selector) || !validateMenuItem(selector)) return;
  const auto fillNothing = [](ManagedObject&, DataCollection&) { return true; };
  if (selector == showAllViews) {
    showAllHiddenViews();
  } else if (selector == createSequenceView) {
    if (ManagedObject* sequence = insert(Sequence::entityName, fillNothing)) show(RepresentedObject{.storedObject = sequence}, {{"position", locationValue(Point{0.0, -1.0})}});
  } else if (selector == createPrecursorView) {
    showPrecursorTable();
  } else if (selector == createChromatogramMapView) {
    if (Chromatogram* run = runOfActivePane()) show(RepresentedObject{.storedObject = run});
  } else if (selector == createChromatogramAlignmentView) {
    if (ChromatogramAlignment* alignment = alignmentOfActivePane(true)) show(RepresentedObject{.storedObject = alignment});
  } else if (selector == createNormalizationGroupView) {
    ManagedObject* group = insert("NormIonGroup", [](ManagedObject& made, DataCollection& shown) {
      // The reference casts in these callbacks throw std::bad_cast on a mismatch, so the entity
      // name given to insert must belong to the class named in the cast.
      auto& normalization = dynamic_cast<NormIonGroup&>(made);
      normalization.setIonGroupName(std::string(normalizationGroupName));
      // The setting is copied into the group when it is made, so a later change of the default
      // does not reach the group through this code.
      normalization.setTotalIonCountNormalization(UserDefaults::standard().boolForKey(normalizationByTotalIonCountKey));
      return joins(shown.mutableNormIonGroups(), normalization);
    });
    if (group != nullptr) show(RepresentedObject{.storedObject = group});
  } else if (selector == createIonGroupView) {
    insertIonGroup();
  } else if (selector == createChromatogramGroupView) {
    insertChromatogramGroup();
  } else if (selector == createTextView) {
    show(RepresentedObject{.storedObject = collection()}, {{"typeOfView", Value(std::string(textViewType))}});
  } else if (selector == createDataGraphView) {
    // A data graph starts from an empty container that is a plain model, not a stored object, so
    // insert is not involved.
    show(RepresentedObject::ofModel(std::make_shared<DataGraphObjectsContainer>()));
  } else if (selector == createMolecularReferenceView) {
    if (ManagedObject* group = insert("MolecularReferenceGroup", [](ManagedObject& made, DataCollection& shown) {
          return joins(shown.mutableMolecularReferenceGroups(), made);
        }))
      show(RepresentedObject{.storedObject = group});
  } else if (selector == createFragmentIonView) {
    if (ManagedObject* group = insert("MarkerFragmentGroup", [](ManagedObject& made, DataCollection& shown) {
          return joins(shown.mutableMarkerFragmentGroups(), made);
        }))
      show(RepresentedObject{.storedObject = group});
  } else if (selector == createProteinGroupView) {
    if (ManagedObject* group = insert(ProteinGroup::entityName, [](ManagedObject& made, DataCollection& shown) {
          dynamic_cast<ProteinGroup&>(made).setName(std::string(proteinGroupName));
          return joins(shown.mutableProteinGroups(), made);
        }))
      show(RepresentedObject{.storedObject = group});
  } else if (selector == createMolecularMarkerView) {
    if (ManagedObject* group = insert("MolecularMarkerGroup", [](ManagedObject& made, DataCollection& shown) {
          dynamic_cast<MolecularMarkerGroup&>(made).setName(std::string(markerGroupName));
          return joins(shown.mutableMolecularMarkerGroups(), made);
        }))
      show(RepresentedObject{.storedObject = group});
  } else if (selector == createDatabaseGroupView) {
    if (ManagedObject* join = insert(DatabaseSearchJoin::entityName, [](ManagedObject& made, DataCollection& shown) {
          dynamic_cast<DatabaseSearchJoin&>(made).setName(std::string(searchGroupName));
          return joins(shown.mutableDatabaseSearchJoins(), made);
        }))
      show(RepresentedObject{.storedObject = join});
  }
}

// Returns the new object, or nullptr when there is no collection or store, creation fails, or fill
// refuses. fill runs on the fresh object before a pane is requested for it, and its false result
// undoes the insertion. Nothing is saved here.
ManagedObject* PaneCreateActions::insert(std::string_view entityName, const std::function<bool(ManagedObject&, DataCollection&)>& fill) const {
  DataCollection* shown = collection();
  ManagedObjectContext* context = storeContext();
  if (shown == nullptr || context == nullptr) {
    logWarning(windowsLogCategory, fmt::format("No {} is created: there is no collection or no store", entityName));
    return nullptr;
  }
  Expected<ManagedObject*> made = context->insertNewObjectForEntityForName(entityName);
  if (!made) {
    logWarning(windowsLogCategory, fmt::format("No {} is created. Reason: {}", entityName, made.error().description()));
    return nullptr;
  }
  if (!fill(**made, *shown)) {
    if (Expected<void> removed = context->deleteObject(*made); !removed)
      logWarning(windowsLogCategory, fmt::format("A new {} that joined no collection stays. Reason: {}", entityName, removed.error().description()));
    return nullptr;
  }
  return *made;
}

void PaneCreateActions::show(const RepresentedObject& object, Value::Dictionary context) const {
  if (grid_ != nullptr && !object.isNil()) grid_->addViewForDataObject(object, context);
}

void PaneCreateActions::showPrecursorTable() const {
  bool atActivePane = false;
  Chromatogram* run = precursorRun(&atActivePane);
  if (run == nullptr) return;
  Value::Dictionary context{{"typeOfView", Value(std::string(precursorViewType))}};
  // A position is passed on only for a run found at the active pane, and the origin counts as no
  // location: at (2, 1) the table is given [2, 1], at (0, 0) no position at all.
  if (atActivePane) {
    const Point location = grid_->viewLocation(*activePane());
    if (location != Point{0.0, 0.0}) context.emplace("position", locationValue(location));
  }
  show(RepresentedObject{.storedObject = run}, std::move(context));
}

void PaneCreateActions::insertIonGroup() const {
  ManagedObject* group = insert("IonGroup", [](ManagedObject& made, DataCollection& shown) { return joins(shown.mutableIonGroups(), made); });
  if (group == nullptr) return;
  show(RepresentedObject{.storedObject = group});
  // Announced once the pane has been requested; a group that could not be inserted has already
  // returned above.
  if (services_.announceInsertedObjects) services_.announceInsertedObjects({group->objectID()});
}

void PaneCreateActions::insertChromatogramGroup() const {
  // Checked before insert so that the user gets an alert; insert alone would only log the lack of
  // a store.
  if (storeContext() == nullptr) {
    if (services_.showAlert) services_.showAlert(noChromatogramGroupMessage, noChromatogramGroupInformation);
    return;
  }
  // The group joins the collection once its pane is shown.
  ManagedObject* group = insert("ChromatogramGroup", [](ManagedObject&, DataCollection&) { return true; });
  if (group == nullptr) return;
  show(RepresentedObject{.storedObject = group});
  if (DataCollection* shown = collection()) joins(shown->mutableChromatogramGroups(), *group);
}

void PaneCreateActions::showAllHiddenViews() const {
  std::vector<DisplayPane*> hidden = grid_->hiddenViews();
  grid_->unhideViews(hidden);
}

// This path does not go through perform, so it checks for a collection itself. An empty list opens
// no pane, unlike the menu command, which starts with an empty container.
void PaneCreateActions::addDataGraphViewForData(const std::vector<std::shared_ptr<DataGraphObject>>& objects) {
  if (objects.empty() || collection() == nullptr) return;
  show(RepresentedObject::ofModel(std::make_shared<DataGraphObjectsContainer>(DataGraphObjectsContainer::Content(objects))));
}

}  // namespace tessivane
