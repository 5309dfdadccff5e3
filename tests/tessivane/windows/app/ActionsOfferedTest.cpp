// Every action that a pane or a window of the application answers is offered to its user: sent by
// an item of the main menu, of the pane's or window's own menus, by a button or by an item of the
// touch strip. The application is started with a collection window that shows one pane of every
// kind the collection's display factory makes, beside the panes of the kinds it makes only inside
// other panes; the library window and the collection's list stand beside them.
//
// What a responder answers is listed by asking it about every selector the application's sources
// name (its respondsToAction is a predicate); what the controls send is read from them: menu items
// and buttons carry their selector (SentAction), strip items name their action. An answered action
// that nothing sends fails, unless the list below names it with its reason; the list may only
// shrink, so an entry whose action is sent, or no longer answered, fails too.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>

#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneArrangement.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/displays/tables/RestorableTableView.h"
#include "tessivane/ui/MainMenu.h"
#include "tessivane/ui/Responder.h"
#include "tessivane/ui/SentAction.h"
#include "tessivane/ui/TouchStrip.h"
#include "tessivane/ui/rules/TouchBarOwner.h"
#include "tessivane/windows/app/RunningApplication.h"
#include "tessivane/windows/collection/DataCollectionWindowController.h"

namespace tessivane {
namespace {

namespace fs = std::filesystem;

// Answered actions that no control the test can see sends, each with its reason: sent by a control
// that exists only in a state the test does not reach (a zoom window, an open side pane, the rows
// of a linked run), a method that another action calls rather than an action, or an action still to
// be wired by the lane named. owners: the pane view classes or window responder classes, blank
// separated; "*" for every one that answers it.
struct Unsent {
  std::string_view owners;
  std::string_view selector;
  std::string_view reason;
};

constexpr std::string_view spectrumPanes = "Spectrum_Display FragSpectrum_Display ChromSpectrum_Display ParallelFragSpectrum_Display";
constexpr std::string_view resultPeptidePanes = "DatabaseSearchPeptide_Display DatabaseSearch_Display";
constexpr std::string_view peptideTablePanes =
    "DatabaseSearchPeptide_Display DatabaseSearch_Display DatabaseSearchJoinPeptide_Display DatabaseSearchJoin_Display "
    "ProteinGroupPeptide_Display ProteinGroup_Display";
constexpr std::string_view groupPeptidePanes =
    "DatabaseSearchJoinPeptide_Display DatabaseSearchJoin_Display ProteinGroupPeptide_Display ProteinGroup_Display";
constexpr std::string_view markerPanes = "MolecularMarker_Display MolecularMarkerSet_Display";
constexpr std::string_view ionPanes = "IonGroup_Display NormGroup_Display";

// This list only shrinks.
constexpr Unsent unsentActions[] = {
    // Controls of a state the test does not reach.
    {"*", "endZoom:", "the strip's zoom item while the zoom window is open, and the release of z"},
    {"DataCollectionWindow", "closeDataCollectionAssistantView:", "the Window menu's assistant item while the assistant is open"},
    {"DataCollectionWindow", "closeHiddenViewsPane:", "the Window menu's hidden views item while that pane is open"},
    {peptideTablePanes, "displayFragmentSpectrumWithPrecursorChromatogram:", "a quantity cell's button and its menu's first two items"},
    {groupPeptidePanes, "displayQuantitativeChromatogram:", "a quantity cell's button and its menu's first two items"},
    {peptideTablePanes, "eliminatePeptideFromQuantityCalculation:", "the menu of a quantity cell"},
    {peptideTablePanes, "includePeptideInQuantityCalculation:", "the menu of a quantity cell"},
    {"IonGroup_Display NormGroup_Display MolecularMarker_Display MolecularMarkerSet_Display", "displayQuantitativePrecursorChromatogram:",
     "a quantity cell's button and its menu's first two items"},
    {markerPanes, "displayQuantitativePrecursorChromatogramChangingTypeOfQuantification:", "an Option-click on a marker quantity cell"},
    {markerPanes, "displayQuantitativeFragmentChromatogram:", "a fragment quantity cell's button and its menu's first two items"},
    {markerPanes, "displayQuantitativeFragmentChromatogramChangingTypeOfQuantification:", "an Option-click on a fragment quantity cell"},
    {markerPanes, "eliminateMarkerFromQuantityCalculation:", "the menu of a marker quantity cell"},
    {markerPanes, "includeMarkerInQuantityCalculation:", "the menu of a marker quantity cell"},
    {markerPanes, "eliminateFragmentFromQuantityCalculation:", "the menu of a fragment quantity cell"},
    {markerPanes, "includeFragmentInQuantityCalculation:", "the menu of a fragment quantity cell"},
    {markerPanes, "overlayFragmentChromatogram:", "the button of a fragment's m/z cell, while the group has runs"},
    {markerPanes, "overlayAllFragmentChromatograms:", "the fragment m/z column's header click, while the group has runs"},
    {markerPanes, "displayCorrelationMarkerChromatogram:", "an Option-click in the marker table; no control has it as its action"},
    {markerPanes, "displayFragmentSpectrum:", "a click on a marker's fragment spectrum cell"},
    {"DatabaseSearchJoin_Display", "displayFragmentSpectrum:", "a click on a peptide's sequence cell"},
    {ionPanes, "zeroOutQuantityOfIon:", "the third item of an ion quantity cell's menu"},
    {"DatabaseSearchJoin_Display", "removeSelectedPeptides", "a method the pane's cut and delete call for its peptide table"},
    // To be wired by the lane that offers the spectrum and search result peptide panes' actions.
    {spectrumPanes, "calibrationFlow:", "spectra lane"},
    {spectrumPanes, "displayFragmentSpectrumForSelectedPrecursor:", "spectra lane"},
    {"Spectrum_Display FragSpectrum_Display ParallelFragSpectrum_Display", "displaySpectrumPanel:", "spectra lane"},
    {"FragSpectrum_Display ChromSpectrum_Display", "displayChromatogramPanel:", "spectra lane"},
    {"FragSpectrum_Display ChromSpectrum_Display", "displayCorrespondingFragmentSpectrum:", "spectra lane"},
    {resultPeptidePanes, "resetDeterminedRetentionTimes:", "spectra lane"},
    // To be wired by the lane that offers the marker and protein group panes' actions.
    {"DatabaseSearchJoin_Display", "zeroOutQuantityOfPeptide:", "groups lane"},
};

std::vector<std::string_view> ownersOf(const Unsent& unsent) {
  std::vector<std::string_view> owners;
  std::string_view rest = unsent.owners;
  while (!rest.empty()) {
    const std::size_t blank = rest.find(' ');
    if (blank != 0) owners.push_back(rest.substr(0, blank));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return owners;
}

std::string className(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string plain = status == 0 && name != nullptr ? std::string(name.get()) : std::string(type.name());
  if (plain.starts_with("tessivane::")) plain.erase(0, std::string_view("tessivane::").size());
  return plain;
}

// Every string the application's sources name that could be a selector: "word" or "word:word:".
const std::set<std::string>& selectorVocabulary() {
  static const std::set<std::string> words = [] {
    std::set<std::string> found;
    const std::regex literal("\"([A-Za-z][A-Za-z0-9_]*(:[A-Za-z0-9_]*)*)\"");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TESSIVANE_APPLICATION_SOURCES)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      const std::string text{std::istreambuf_iterator<char>(in), {}};
      for (auto match = std::sregex_iterator(text.begin(), text.end(), literal); match != std::sregex_iterator(); ++match)
        found.insert((*match)[1].str());
    }
    return found;
  }();
  return words;
}

std::set<std::string> answeredBy(const Responder& responder) {
  std::set<std::string> answered;
  for (const std::string& selector : selectorVocabulary())
    if (responder.respondsToAction(selector)) answered.insert(selector);
  return answered;
}

void addSentBy(const QObject& control, std::set<std::string>& sent) {
  for (std::string selector : {sentAction(control), alternateSentAction(control)})
    if (!selector.empty()) sent.insert(std::move(selector));
}

void addSentByControlsUnder(const QObject& root, std::set<std::string>& sent) {
  for (const QObject* control : root.findChildren<QObject*>()) addSentBy(*control, sent);
}

void addSentByMenu(const QMenu& menu, std::set<std::string>& sent) {
  for (const QAction* item : menu.actions()) {
    if (item->menu() != nullptr) addSentByMenu(*item->menu(), sent);
    addSentBy(*item, sent);
  }
}

void addSentByBar(TouchBarOwner& owner, const TouchBar& bar, std::set<std::string>& sent, int depth = 0) {
  std::set<std::string> identifiers(bar.defaultItemIdentifiers.begin(), bar.defaultItemIdentifiers.end());
  identifiers.insert(bar.customizationAllowedItemIdentifiers.begin(), bar.customizationAllowedItemIdentifiers.end());
  for (const std::string& identifier : identifiers) {
    const std::optional<TouchBarItem> item = owner.touchBarMakeItemForIdentifier(bar, identifier);
    if (!item) continue;
    if (!item->action.empty()) sent.insert(item->action);
    if (item->bar && depth < 4) addSentByBar(owner, *item->bar, sent, depth + 1);
  }
}

void addSentByStrip(TouchBarOwner& owner, std::set<std::string>& sent) {
  if (const std::optional<TouchBar>& bar = owner.touchBar()) addSentByBar(owner, *bar, sent);
}

bool isInside(const QWidget* widget, const QWidget* root) {
  for (; widget != nullptr; widget = widget->parentWidget())
    if (widget == root) return true;
  return false;
}

// The panes among root's widgets (the panes derive from no class that Qt's casts know).
std::vector<DisplayPane*> panesUnder(const QWidget& root) {
  std::vector<DisplayPane*> panes;
  for (QWidget* widget : root.findChildren<QWidget*>())
    if (auto* pane = dynamic_cast<DisplayPane*>(widget)) panes.push_back(pane);
  return panes;
}

// Makes the menus that the tables under root show, as a right click does; a pane's table rebuilds
// the pane's menu, which may delete widgets.
void openTableMenus(const QWidget& root) {
  std::vector<QPointer<QWidget>> tables;
  for (QWidget* widget : root.findChildren<QWidget*>())
    if (dynamic_cast<RestorableTableView*>(widget) != nullptr) tables.emplace_back(widget);
  for (const QPointer<QWidget>& table : tables)
    if (table != nullptr) dynamic_cast<RestorableTableView&>(*table).menuForEvent();
}

// What one pane, or one of a window's own responders, answers and what its user can send it.
struct Offer {
  std::set<std::string> answered;
  std::set<std::string> sent;
};

class ActionsOffered : public testing::RunningApplication {
protected:
  void collectMainMenu() {
    for (QMenu* menu : {gui->mainMenu().fileMenu(), gui->mainMenu().editMenu(), gui->mainMenu().viewMenu(),
                        gui->mainMenu().windowMenu(), gui->mainMenu().helpMenu(), gui->mainMenu().msmsChromatogramMenu()})
      addSentByMenu(*menu, menuSent);
  }

  // A collection window with a pane for an object of every entity (and view type) that the
  // collection's display factory shows.
  DataCollectionWindowController* collectionWindowWithEveryPane() {
    const std::pair<const char*, const char*> shown[] = {
        {"Spectrum", ""},
        {"Spectrum", "ParallelFrag_SpectrumView"},
        {"ChromatogramSpectrum", ""},
        {"FragmentSpectrum", ""},
        {"FragmentSpectrum", "ParallelFrag_FragSpectrumView"},
        {"DatabaseSearchResult", "DatabaseSearchPeptideView"},
        {"DatabaseSearchResult", ""},
        {"Chromatogram", ""},
        {"Chromatogram", "TextView"},
        {"Chromatogram", "PrecursorView"},
        {"IonGroup", ""},
        {"NormIonGroup", ""},
        {"Sequence", ""},
        {"ChromatogramGroup", ""},
        {"DataCollection", "TextView"},
        {"ChromatogramAlignment", ""},
        {"MolecularReferenceGroup", ""},
        {"MarkerFragmentGroup", ""},
        {"ProteinGroup", "ProteinGroupPeptideView"},
        {"ProteinGroup", ""},
        {"MolecularMarkerGroup", "MolecularMarkerSetView"},
        {"MolecularMarkerGroup", ""},
        {"DatabaseSearchJoin", "DatabaseSearchJoinPeptideView"},
        {"DatabaseSearchJoin", ""},
        {"PrecursorListGroup", ""},
    };
    for (const auto& [entity, viewType] : shown)
      EXPECT_NE(showInCollectionWindow(*insert<StoredObject>(entity), viewType), nullptr) << entity << " " << viewType;
    return window;
  }

  // The offers of every pane of window and of the window's own responders, by owner. What the
  // window's own controls send (its strip, the hidden views pane) reaches its panes too.
  void addOffersOf(QWidget& window) {
    std::vector<DisplayPane*> panes;
    for (DisplayPane* pane : panesUnder(window))
      if (pane->tessivaneViewerDisplayPane() == pane) panes.push_back(pane);
    const auto inAPane = [&panes](const QWidget* widget) {
      return std::any_of(panes.begin(), panes.end(), [widget](DisplayPane* pane) { return isInside(widget, pane); });
    };
    openTableMenus(window);
    std::set<std::string> sent = menuSent;
    std::vector<Responder*> responders;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
      if (inAPane(widget)) continue;
      addSentBy(*widget, sent);
      for (const QAction* item : widget->actions()) addSentBy(*item, sent);
      if (auto* menu = qobject_cast<QMenu*>(widget)) addSentByMenu(*menu, sent);
      for (Responder* responder : responderChain(widget)) {
        const auto* asWidget = dynamic_cast<QWidget*>(responder);
        const bool ownsPane = dynamic_cast<DisplayPane_DisplayManager*>(responder) != nullptr;
        if (!ownsPane && (asWidget == nullptr || !inAPane(asWidget)) &&
            std::find(responders.begin(), responders.end(), responder) == responders.end())
          responders.push_back(responder);
      }
    }
    for (Responder* responder : responders) {
      Offer& offer = offers[className(typeid(*responder))];
      offer.answered.merge(answeredBy(*responder));
      offer.sent.insert(sent.begin(), sent.end());
    }
    for (DisplayPane* pane : panes) addOfferOfPane(*pane, sent);
    aroundPanes.insert(sent.begin(), sent.end());
  }

  void addOfferOfPane(DisplayPane& pane, const std::set<std::string>& sentAround) {
    pane.generateContextMenu();
    Offer& offer = offers[className(typeid(pane))];
    offer.sent.insert(sentAround.begin(), sentAround.end());
    std::vector<DisplayPane*> parts{&pane};
    for (DisplayPane* inner : panesUnder(pane)) parts.push_back(inner);
    openTableMenus(pane);
    addSentByControlsUnder(pane, offer.sent);
    for (DisplayPane* part : parts) {
      addSentByStrip(*part, offer.sent);
      offer.answered.merge(answeredBy(*part));
      if (DisplayPane_DisplayManager* manager = part->displayManager()) offer.answered.merge(answeredBy(*manager));
    }
    for (QWidget* widget : pane.findChildren<QWidget*>())
      if (auto* responder = dynamic_cast<Responder*>(widget); responder != nullptr && dynamic_cast<DisplayPane*>(widget) == nullptr)
        offer.answered.merge(answeredBy(*responder));
  }

  // The kinds that no pane of the collection window showed, each as an empty pane of its own,
  // offered what a collection window offers its panes.
  void addOffersOfKindsNotShown() {
    for (const std::string& tag : PaneKindRegistry::shared().tags()) {
      std::shared_ptr<DisplayPane_DisplayManager> manager = PaneKindRegistry::shared().kind(tag)->makeEmpty(gui->paneEnvironment());
      DisplayPane* pane = manager != nullptr ? manager->view() : nullptr;
      if (pane == nullptr || offers.contains(className(typeid(*pane)))) continue;
      addOfferOfPane(*pane, aroundPanes);
      standalone.push_back(std::move(manager));
    }
  }

  std::set<std::string> menuSent;
  std::set<std::string> aroundPanes;
  std::map<std::string, Offer> offers;
  std::vector<std::shared_ptr<DisplayPane_DisplayManager>> standalone;
};

TEST_F(ActionsOffered, EveryActionThatAPaneOrWindowAnswersIsSentByAControl) {
  ASSERT_GT(selectorVocabulary().size(), 500u) << "the application's sources are read from " << TESSIVANE_APPLICATION_SOURCES;
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  collectMainMenu();
  ASSERT_NE(collectionWindowWithEveryPane(), nullptr);
  // A pane hidden, so that the hidden views pane shows it and offers its actions.
  DisplayPane* hiddenPane = showInCollectionWindow(*insert<StoredObject>("Sequence"));
  ASSERT_NE(hiddenPane, nullptr);
  hiddenPane->performAction(DisplayPane::hideViewSelector, nullptr);
  EXPECT_TRUE(sendAction(MainMenu::openHiddenViewsPaneSelector, nullptr, nullptr, window->window()));
  window->touchStrip()->rebuild();
  QTest::qWait(50);
  addOffersOf(*window->window());
  addOffersOf(*gui->libraryWindowController()->window());
  addOffersOfKindsNotShown();
  ASSERT_GT(offers.size(), 30u) << "panes of every kind and the windows' responders";

  // What the list excuses, and whether each entry still excuses something.
  std::map<std::pair<std::string, std::string>, const Unsent*> excused;
  std::map<const Unsent*, bool> needed;
  for (const Unsent& unsent : unsentActions) {
    needed[&unsent] = false;
    for (const auto& [owner, offer] : offers)
      for (std::string_view named : ownersOf(unsent))
        if (named == "*" || named == owner) excused.emplace(std::pair{owner, std::string(unsent.selector)}, &unsent);
  }
  for (const auto& [owner, offer] : offers)
    for (const std::string& selector : offer.answered) {
      if (offer.sent.contains(selector)) continue;
      const auto found = excused.find({owner, selector});
      if (found == excused.end()) ADD_FAILURE() << owner << " answers " << selector << " but no control sends it";
      else needed[found->second] = true;
    }
  for (const Unsent& unsent : unsentActions) {
    EXPECT_TRUE(needed[&unsent]) << unsent.selector << " of " << unsent.owners
                                 << " is sent now, or no longer answered: take it off the list";
    for (std::string_view named : ownersOf(unsent)) {
      if (named == "*") continue;
      const auto found = offers.find(std::string(named));
      EXPECT_TRUE(found != offers.end() && found->second.answered.contains(std::string(unsent.selector)) &&
                  !found->second.sent.contains(std::string(unsent.selector)))
          << unsent.selector << " of " << named << " is sent now, or no longer answered: take it off the list";
    }
  }
}

}  // namespace
}  // namespace tessivane
