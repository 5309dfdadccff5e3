// DatabaseSearchPeptide_Display: what both result panes do with their result as a whole: the
// residue replacement, the peptide list and Mascot XML exports, the switch between the peptide pane
// and the search result pane with their links, a protein group pane dropped on the pane, and the
// script commands that show a peptide's spectra.
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>

#include "exchange/PeptideListExport.h"
#include "platform/core/Log.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/FragmentSpectrum.h"
#include "stored/PeptideID.h"
#include "stored/ProteinGroup.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/chromatogram/MapView.h"
#include "tessivane/displays/chromatogram/Map_Display.h"
#include "tessivane/displays/common/GroupRuns.h"
#include "tessivane/displays/common/ProteinGroupRelation.h"
#include "tessivane/displays/framework/ExportActions.h"
#include "tessivane/displays/framework/Link.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneEnvironment.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/framework/PaneRequests.h"
#include "tessivane/displays/framework/PaneSheetOpener.h"
#include "tessivane/displays/framework/WindowServices.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_Display.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/rules/ResultPaneRules.h"
#include "tessivane/displays/spectrum/FragSpectrum_Display.h"
#include "tessivane/displays/spectrum/Spectrum_Display.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/Alert.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/SavePanelWithAccessory.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

// Shows a warning sheet with a single button. An empty informative text is left unset, so a caller
// with no detail to add can pass an empty string.
void showResultPaneWarning(QWidget* window, const QString& message, const QString& informative) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::warning);
  alert->setMessageText(message);
  if (!informative.isEmpty()) alert->setInformativeText(informative);
  alert->addButtonWithTitle(QStringLiteral("Ok"));
  alert->beginSheetModalForWindow(window, nullptr);
}

// The link stores its ends as plain panes, so the kind is settled by the pane's class at run time.
// A kind that has no case here falls out of the switch and counts as no match.
bool isOfPartnerKind(const DisplayPane* pane, PartnerPaneKind kind) {
  switch (kind) {
    case PartnerPaneKind::map:
      return paneIsA<Map_Display>(pane);
    case PartnerPaneKind::spectrum:
      return paneIsA<Spectrum_Display>(pane);
    case PartnerPaneKind::fragmentSpectrum:
      return paneIsA<FragSpectrum_Display>(pane);
  }
  return false;
}

}  // namespace

// ---- Residue replacement and exports

void DatabaseSearchPeptide_Display::exportPeptideList() {
  // Only asks for the file. The writing is left to exportPeptideListTo(), which looks up the
  // result again, because the pane may show another one by the time the sheet ends.
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || manager->searchResult() == nullptr) return;
  auto* panel = new SavePanelWithAccessory(
      window(), QString::fromUtf8(exportPeptidesMessage.data(), static_cast<qsizetype>(exportPeptidesMessage.size())));
  panel->setAllowedFileTypes({QStringLiteral("txt")});
  // The sheet ends long after this method has returned, and by then the panel or the pane may be
  // gone. Both are held by guarded pointers, and each is tested before it is used.
  QPointer<SavePanelWithAccessory> asked(panel);
  QPointer<DatabaseSearchPeptide_Display> self(this);
  SheetQueue::forWindow(window()).enqueue(panel, [asked, self](int resultCode) {
    if (asked == nullptr) return;
    // deleteLater() takes effect only once control is back in the event loop, so the panel can
    // still be asked for its file below. Calling it before the test of the result code covers a
    // cancelled sheet too.
    asked->deleteLater();
    if (self == nullptr || resultCode != QDialog::Accepted) return;
    const std::string file = asked->chosenFile();
    if (!file.empty()) self->exportPeptideListTo(file);
  });
}

// Writes without asking, so it needs a file that has already been chosen. A pane without a result
// does nothing, a failed write is told in an alert with the error's own description, and a success
// is silent.
void DatabaseSearchPeptide_Display::exportPeptideListTo(const std::string& file) {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  if (Expected<void> written = saveIdentifiedPeptides(*result, file); !written)
    showResultPaneWarning(
        window(),
        QString::fromUtf8(peptideListNotSavedMessage.data(), static_cast<qsizetype>(peptideListNotSavedMessage.size())),
        QString::fromStdString(written.error().description()));
}

void DatabaseSearchPeptide_Display::exportMascotXMLFile() {
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  if (result == nullptr) return;
  // The export itself belongs to the environment's ExportActions; where the environment has none,
  // the command does nothing.
  if (ExportActions* actions = paneEnvironment().exportActions)
    actions->exportDatabaseSearchResultInMascotXMLFormat(result);
}

// ---- Switching between the result panes

DisplayPane* DatabaseSearchPeptide_Display::replaceByPaneOfViewType(std::optional<std::string_view> viewType,
                                                                    bool removeWithoutResult) {
  // Opens the replacement first, then carries the links over, and cuts this pane last, so a failed
  // opening leaves the pane and its links as they were. Without a result or a grid host nothing
  // can be opened: the pane then stays, or goes without a successor if removeWithoutResult is set.
  // A nullptr therefore does not tell by itself whether this pane is still there.
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  PaneGridHost* host = gridHost();
  DisplayPane* made = nullptr;
  if (result != nullptr && host != nullptr) {
    // Read before the replacement is inserted beside this pane, since that may shift the pane.
    // Without a view type the context carries the position alone, and the kind of pane is left to
    // openPane().
    const Point place = viewLocationInWindow();
    Value::Dictionary context{{"position", Value(Value::Array{Value(place.x), Value(place.y)})}};
    if (viewType) context.emplace(std::string(PaneKindRegistry::viewTypeKey), Value(std::string(*viewType)));
    if (auto replacement = paneEnvironment().requests().openPane(
            {.nextTo = this, .dataObject = RepresentedObject{.storedObject = result}, .context = context}))
      made = replacement->view();
    // Covers both a request that gave nothing and a replacement that has no view. Returning here
    // skips the cut, so the user does not lose the pane.
    if (made == nullptr) {
      logWarning(displaysLogCategory, "No pane could be made in place of a pane of the database search \"" +
                                          result->databaseSearchResultName() + "\"; the pane stays.");
      return nullptr;
    }
    // Has to come before cut(), because the links are read from this pane's own lists.
    transferLinksTo(*made);
  } else if (!removeWithoutResult) {
    return nullptr;
  }
  // Reached in two ways: after a replacement has taken over the links, or with nothing to open and
  // removeWithoutResult set. In the second case made is still nullptr.
  cut();
  return made;
}

void DatabaseSearchPeptide_Display::transferLinksTo(DisplayPane& pane) { transferLinks(*this, pane, carriedLinkKinds); }

// For each carried kind, finds the end of each link that is the partner, such as a map, and
// registers a new link from it to the manager of the other pane. The links of the pane they come
// from are not removed here. If the target has no manager or the source has no link lists, nothing
// is done.
void DatabaseSearchPeptide_Display::transferLinks(DisplayPane& from, DisplayPane& to, std::span<const CarriedLinkKind> kinds) {
  DisplayPane_DisplayManager* target = to.displayManager();
  ViewLinks* own = from.links();
  if (target == nullptr || own == nullptr) return;
  for (const CarriedLinkKind& kind : kinds) {
    auto found = own->find(kind.name);
    if (found == own->end()) continue;
    const LinkList carried = found->second;  // registration below may change the lists
    const std::int64_t kindNumber = Link::typeOfLinkageFromString(kind.name);
    for (const std::shared_ptr<Link>& link : carried) {
      // Only the source end is tested by its kind; partnerEndOfLink() turns the answer into the
      // end to read. In this way a link gives its partner whichever of the two panes it was
      // started from.
      const bool sourceIsPartner = isOfPartnerKind(link->sourceOfLink(), kind.partner);
      DisplayPane_DisplayManager* partner = partnerEndOfLink(sourceIsPartner) == LinkEnd::source
                                                ? link->sourceOfLinkManager()
                                                : link->targetOfLinkManager();
      // Left out are an end without a manager, a link whose supposed partner is the old pane
      // itself, and one that already ends at the new pane, which would otherwise be linked to
      // itself.
      if (partner == nullptr || partner == from.displayManager() || partner == target) continue;
      // The partner is always the source of the new link, whichever way the old one ran. A link
      // that cannot be registered is logged, and the loop goes on with the rest.
      if (!Link::make(partner, target)->registerForLink(kindNumber, true))
        logWarning(displaysLogCategory, "A link of kind " + std::string(kind.name) + " was not taken by the new pane.");
    }
  }
}

// ---- A protein group pane dropped on the pane

ProteinGroup* DatabaseSearchPeptide_Display::droppedProteinGroup(const DragInfo& info) const {
  // The drag names nothing itself: the group is read from the dragged pane, which only a drag
  // within this window can give.
  if (info.mimeData == nullptr || !info.mimeData->hasFormat(pasteboardType(proteinGroupLinkageTypeName)))
    return nullptr;
  // Without a source pane, with this pane as its own source, or with a pane of another window,
  // there is no group to take.
  const DisplayPane* source = sourcePaneOf(info);
  if (source == nullptr || source == this || source->window() != window()) return nullptr;
  const DisplayPane_DisplayManager* manager = source->displayManager();
  // The format on the drag only says what is claimed; the object the dragged pane represents
  // decides. Anything but a protein group gives nullptr, and the drop is refused.
  return manager != nullptr ? manager->representedObject().storedObject.as<ProteinGroup>() : nullptr;
}

// Tests the same two things as performDragOperation(), a shown result and a protein group, so the
// popover does not announce a drop that would then be refused.
std::uint32_t DatabaseSearchPeptide_Display::draggingEntered(const DragInfo& info) {
  const DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  if (manager == nullptr || manager->searchResult() == nullptr || droppedProteinGroup(info) == nullptr) {
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(
      QString::fromUtf8(relateProteinGroupText.data(), static_cast<qsizetype>(relateProteinGroupText.size())));
  return DragOperation::link;
}

// Looks up the result and the group again instead of keeping them from draggingEntered(). The
// returned true means that the drop was taken, not that the user went on to confirm the relation.
bool DatabaseSearchPeptide_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  ProteinGroup* group = droppedProteinGroup(info);
  if (result == nullptr || group == nullptr) return false;
  // With Option the group's charges and times are cleared first, but only once the user has
  // answered the relation's question without cancelling it.
  relateDroppedProteinGroup(*group, result, info.sourceOperationMask == DragOperation::copy, info.sourcePane);
  return true;
}

// ---- Script commands

DisplayPane* DatabaseSearchPeptide_Display::showPeptideFragmentSpectrum(ManagedObject* peptideObject,
                                                                        std::string& error) {
  // The cast gives nullptr for a null object as well as for one of another class, so both share
  // one message.
  auto* peptide = dynamic_cast<PeptideID*>(peptideObject);
  if (peptide == nullptr) {
    error = "No peptide fragment spectrum could be displayed since no peptide has been indicated.";
    return nullptr;
  }
  const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
  if (spectra.empty()) {
    error = "No peptide fragment spectrum could be displayed since the peptide " + peptide->sequence().value_or("") +
            " is not linked to a fragment spectrum.";
    return nullptr;
  }
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  // A peptide with several spectra is shown with the first one in the order of fragmentSpectrum();
  // the test above makes front() valid.
  return manager != nullptr ? manager->fragments().display(*spectra.front(), *peptide) : nullptr;
}

DisplayPane* DatabaseSearchPeptide_Display::showPeptideQuantificationChromatogram(ManagedObject* ion,
                                                                                  ManagedObject* chromatogramObject,
                                                                                  std::string& error) {
  // Tested before the cast, because a missing object and an object of the wrong class get
  // different messages here, unlike in showPeptideFragmentSpectrum().
  if (ion == nullptr) {
    error = "No peptide quantification spectrum could be displayed since no peptide has been indicated.";
    return nullptr;
  }
  auto* peptide = dynamic_cast<PeptideID*>(ion);
  if (peptide == nullptr) {
    error =
        "No peptide quantification spectrum could be displayed since the object whose quantity should be shown is "
        "not an identified peptide.";
    return nullptr;
  }
  auto* chromatogram = dynamic_cast<Chromatogram*>(chromatogramObject);
  if (chromatogram == nullptr) {
    error = "No peptide quantification spectrum could be displayed since no chromatogram has been indicated.";
    return nullptr;
  }
  const std::vector<FragmentSpectrum*> spectra = peptide->fragmentSpectrum();
  if (spectra.empty()) {
    error = "No peptide quantification spectrum could be displayed since the peptide " +
            peptide->sequence().value_or("") + " is not linked to a fragment spectrum.";
    return nullptr;
  }
  DatabaseSearchPeptide_DisplayManager* manager = peptideDisplayManager();
  DatabaseSearchResult* result = manager != nullptr ? manager->searchResult() : nullptr;
  // The chromatogram has to belong to the result, judged by its own chromatogram and its
  // chromatogram group together. A pane without a result ends in the same message, and the test of
  // result comes first because it is dereferenced right after.
  if (result == nullptr || !isGroupRun(result->chromatogram(), result->chromatogramGroup(), chromatogram)) {
    error =
        "No peptide quantification spectrum could be displayed since the database search  is not linked to the "
        "chromatogram \"" +
        chromatogram->chromatogramName().value_or("") +
        "\". Link the database search first to the chromatogram you want to display a quantity from.";
    return nullptr;
  }
  // Takes the first spectrum as showPeptideFragmentSpectrum() does, but passes the chromatogram
  // along as well. The manager is not null here, since a result was obtained from it.
  return manager->fragments().display(*spectra.front(), *peptide, chromatogram);
}

}  // namespace tessivane
