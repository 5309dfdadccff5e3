// Tests of links between displays: axis links that make each side follow the other and stop at
// unregister, filing through the managers and their link administrator, a delegate's refusal, the
// pane icons, colours, the kinds' wiring and replacement registered from outside, restoration data
// and bad archives, restoring a collection's links, removing all links with Undo, copies, and the
// links of a regenerated pane.
#include <limits>

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/UndoManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectID.h"
#include "support/gui/GuiTestSupport.h"
#include "tessivane/displays/framework/DisplayPaneDelegateProtocol.h"
#include "tessivane/displays/framework/LinkWiring.h"
#include "tessivane/displays/framework/PaneTestWorld.h"
#include "tessivane/drawing/ColorManager.h"
#include "tessivane/drawing/DrawElement.h"
#include "tessivane/drawing/DrawPrimitive.h"
#include "tessivane/drawing/MutableDrawElementSet.h"
#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/NamedColors.h"

namespace tessivane::testing {
namespace {

// Two displays in one arrangement, first at (0,0) and second at (1,0), are linked and the effects
// read back from both managers. A Link does nothing until registerForLink, which asks a delegate,
// files the link in the managers' lists and holds the wiring for its kind; unregister undoes the
// filing and the wiring. For the axis kinds the source follows the target, and the target follows
// the source when the link is bilateral. Restoration data depends on where the panes stand,
// because it names the ends by their places.
constexpr std::int64_t xAxis = LinkKinds::value(LinkKind::XAxis);
constexpr std::int64_t xyAxis = LinkKinds::value(LinkKind::XYAxis);
constexpr std::int64_t fragSpec = LinkKinds::value(LinkKind::FragSpec);
constexpr std::int64_t ionChromatogram = LinkKinds::value(LinkKind::IonChromatogram);

// A display that embeds another and keeps its links: the embedded display's link administrator.
class AdministratorPane_DisplayManager : public NotePane_DisplayManager, public DisplayPaneDelegateProtocol {
public:
  static constexpr std::string_view className = "AdministratorPane_DisplayManager";

  std::string_view archiveTag() const override { return className; }
  // Each question is noted before it is answered, so a test can see that a refused link was asked
  // about, and how often.
  bool allowLinkToView(std::int64_t kind, DisplayPane* view) override {
    asked.emplace_back(kind, view);
    return allowing;
  }
  DisplayPane_DisplayManager* linkAdminstrator() override { return this; }
  DisplayPane_DisplayManager* linkedDisplayManager() override { return embedded.get(); }

  std::shared_ptr<NotePane_DisplayManager> embedded;
  bool allowing = true;
  std::vector<std::pair<std::int64_t, DisplayPane*>> asked;
};

// A drawn control has some graphic; std::monostate stands for none, which is how a hidden unlinker
// icon shows itself.
bool unlinkerShown(DisplayPane& pane) {
  return !std::holds_alternative<std::monostate>(pane.paneControls().drawingSource()->controlElement(PaneControlDrawingSource::unlinkerKey)->graphic());
}

class LinkTest : public PaneTestWorld {
protected:
  // A refusal fails the test but still returns the link. Callers may drop the result, because the
  // managers' lists keep a filed link alive until it is unregistered.
  std::shared_ptr<Link> linked(DisplayPane_DisplayManager& source, DisplayPane_DisplayManager& target, std::int64_t kind, bool bilateral) {
    std::shared_ptr<Link> link = Link::make(&source, &target);
    EXPECT_TRUE(link->registerForLink(kind, bilateral));
    return link;
  }

  // The embedded display is not inserted into the arrangement itself; the administrator is, and
  // after first and second it lands at (2,0). The embedded display's delegate is set before a link
  // is made, since registering asks it.
  std::shared_ptr<AdministratorPane_DisplayManager> addAdministrator() {
    auto administrator = makeManager<AdministratorPane_DisplayManager>(paneEnvironment);
    administrator->embedded = makeManager<NotePane_DisplayManager>(paneEnvironment);
    administrator->embedded->setDelegate(administrator.get());
    arrangement->insertViewController(administrator, std::nullopt);
    return administrator;
  }

  // Restoration data of first -> second ("XAxis", bilateral) with the given entries replaced, or
  // left out where the value is none.
  Data restorationData(const std::map<std::string, std::optional<ArchiveValue>>& changes = {}) {
    // These values fit the panes the fixture has set up, so a test that changes one entry knows
    // that this entry alone makes the difference.
    std::map<std::string, std::optional<ArchiveValue>> entries{
        {"sourceManagerClassName", ArchiveValue("NotePane_DisplayManager")},
        {"sourceManagerPosition", ArchiveValue(ArchiveValue::Array{ArchiveValue(0.0), ArchiveValue(0.0)})},
        {"targetManagerClassName", ArchiveValue("NotePane_DisplayManager")},
        {"targetManagerPosition", ArchiveValue(ArchiveValue::Array{ArchiveValue(1.0), ArchiveValue(0.0)})},
        {"bilateral", ArchiveValue(true)},
        {"typeOfLink", ArchiveValue(0)},
        {"contextInfo", ArchiveValue(ArchiveValue::Dictionary{})},
        {"dataCollectionURI", ArchiveValue(Url{collection->objectID().uriRepresentation()})},
    };
    // A change with no value overwrites the entry with none, and the encoding loop then leaves the
    // key out; a key not listed above, such as sourceLinkAdministratorClassName, is added.
    for (const auto& [key, value] : changes) entries[key] = value;
    KeyedArchiver archiver;
    for (const auto& [key, value] : entries)
      if (value) archiver.encodeValue(key, *value);
    return archiver.encodedData();
  }
};

TEST_F(LinkTest, AxisLinksMakeEachSideFollowTheOtherUntilUnregistered) {
  first->setDisplayedDataBounds(Rect{0.0, 0.0, 100.0, 10.0});
  second->setDisplayedDataBounds(Rect{50.0, 5.0, 20.0, 1.0});
  const int firstLayouts = first->notePane()->layoutsAsked;
  const int secondLayouts = second->notePane()->layoutsAsked;
  std::shared_ptr<Link> link = linked(*first, *second, xAxis, true);
  EXPECT_EQ(link->typeOfLink(), xAxis);
  EXPECT_TRUE(link->bilateral());
  EXPECT_EQ(link->sourceOfLink(), &paneOf(first));
  EXPECT_EQ(link->targetOfLink(), &paneOf(second));
  EXPECT_EQ(link->heldWiringCount(), 2u);
  EXPECT_EQ(first->notePane()->layoutsAsked - firstLayouts, 1);  // each observed side lays out again
  EXPECT_EQ(second->notePane()->layoutsAsked - secondLayouts, 1);

  // The new x and width, 10 and 30, reach first, which keeps its own y 0 and height 10. The change
  // in first below goes the other way, and second keeps y 5 and height 1.
  second->setDisplayedDataBounds(Rect{10.0, 5.0, 30.0, 1.0});
  EXPECT_EQ(first->displayedDataBounds(), (Rect{10.0, 0.0, 30.0, 10.0}));  // the x range only
  first->setDisplayedDataBounds(Rect{12.0, 0.0, 3.0, 10.0});
  EXPECT_EQ(second->displayedDataBounds(), (Rect{12.0, 5.0, 3.0, 1.0}));

  link->unregister();
  EXPECT_FALSE(link->isRegistered());
  EXPECT_EQ(link->heldWiringCount(), 0u);
  EXPECT_EQ(first->numberOfLinks() + second->numberOfLinks(), 0u);
  // followed counts the changes a display has taken over from a linked one, so an unchanged count
  // shows that the wiring is gone.
  const int followed = first->followed;
  second->setDisplayedDataBounds(Rect{0.0, 0.0, 1.0, 1.0});
  EXPECT_EQ(first->followed, followed);
  link->unregister();  // twice: nothing more

  ASSERT_TRUE(link->registerForLink(xyAxis, false));  // the same link again, of another kind
  EXPECT_EQ(first->viewLinks().at("XYAxis").size(), 1u);
  EXPECT_EQ(second->numberOfLinks(), 0u);
  // In a one-way link it is the source that follows: first takes over second's rectangle, and
  // second, which has no link filed, ignores a change in first.
  second->setDisplayedDataBounds(Rect{7.0, 8.0, 9.0, 10.0});
  EXPECT_EQ(first->displayedDataBounds(), (Rect{7.0, 8.0, 9.0, 10.0}));  // the whole rectangle
  first->setDisplayedDataBounds(Rect{1.0, 1.0, 1.0, 1.0});
  EXPECT_EQ(second->displayedDataBounds(), (Rect{7.0, 8.0, 9.0, 10.0}));  // not bilateral: one way
}

TEST_F(LinkTest, ASecondRegistrationBetweenTheSameDisplaysFilesAndWiresNothing) {
  std::shared_ptr<Link> link = linked(*first, *second, xAxis, true);
  // The ends are swapped, yet it counts as the same pair: registering succeeds and adds neither an
  // entry nor a wiring.
  std::shared_ptr<Link> again = linked(*second, *first, xAxis, true);
  EXPECT_TRUE(again->isRegistered());
  EXPECT_EQ(again->heldWiringCount(), 0u);
  EXPECT_EQ(first->viewLinks().at("XAxis"), LinkList{link});
  EXPECT_EQ(second->viewLinks().at("XAxis"), LinkList{link});
  second->setDisplayedDataBounds(Rect{1.0, 0.0, 2.0, 0.0});
  // One change is followed once; wiring from both links would have made it two.
  EXPECT_EQ(first->followed, 1);
  again->unregister();  // filed nowhere: the filed link stays
  EXPECT_EQ(first->viewLinks().at("XAxis"), LinkList{link});
}

TEST_F(LinkTest, OnlyTheSourceStateIsInvalidatedAndANonBilateralLinkIsFiledWithTheSource) {
  linked(*first, *second, fragSpec, false);
  EXPECT_TRUE(first->hasChanges());
  EXPECT_FALSE(second->hasChanges());
  EXPECT_EQ(first->viewLinks().at("FragSpec").size(), 1u);
  EXPECT_EQ(second->numberOfLinks(), 0u);
  // The icon depends on the links filed with a pane's own manager, so the target of a one-way link
  // shows none although it is linked.
  EXPECT_TRUE(unlinkerShown(paneOf(first)));
  EXPECT_FALSE(unlinkerShown(paneOf(second)));
}

TEST_F(LinkTest, TheUnlinkerAndUnlinkingByKindTakeLinksAwayAndTheIconsFollow) {
  linked(*first, *second, xAxis, true);
  // The other kind makes this a second link; with the same kind the swapped ends would count as a
  // repeat.
  linked(*second, *first, fragSpec, true);
  EXPECT_TRUE(unlinkerShown(paneOf(second)));
  // MapMap has no link here and is passed over. The emptied XAxis list stays under its key, so
  // at() below finds it, and the icon stays for the FragSpec link that is left.
  paneOf(second).unlinkViewsOfTypes({"XAxis", "MapMap"});
  EXPECT_TRUE(first->viewLinks().at("XAxis").empty());
  EXPECT_EQ(first->viewLinks().at("FragSpec").size(), 1u);
  EXPECT_TRUE(unlinkerShown(paneOf(first)));
  paneOf(first).paneControls().actionMouseDownInUnlinkAliasRegion();
  EXPECT_EQ(first->numberOfLinks() + second->numberOfLinks(), 0u);
  EXPECT_FALSE(unlinkerShown(paneOf(first)));
  EXPECT_FALSE(unlinkerShown(paneOf(second)));
}

TEST_F(LinkTest, ARefusingDelegateStopsTheLinkAndUnregisteringItIsHarmless) {
  auto administrator = addAdministrator();
  administrator->allowing = false;
  // The source is the embedded display, so the question goes to its delegate, the administrator,
  // with the pane at the other end.
  std::shared_ptr<Link> link = Link::make(administrator->embedded.get(), first.get());
  EXPECT_FALSE(link->registerForLink(xAxis, true));
  EXPECT_EQ(link->typeOfLink(), xAxis);  // kept though refused
  EXPECT_TRUE(link->bilateral());
  EXPECT_FALSE(link->isRegistered());
  ASSERT_EQ(administrator->asked.size(), 1u);
  EXPECT_EQ(administrator->asked.front(), (std::pair<std::int64_t, DisplayPane*>{xAxis, &paneOf(first)}));
  EXPECT_EQ(administrator->numberOfLinks() + first->numberOfLinks(), 0u);
  EXPECT_EQ(link->heldWiringCount(), 0u);
  // Cleared so that a change marked by unregister would show: a link that was refused has nothing
  // filed and must leave first alone.
  first->setHasChanges(false);
  link->unregister();
  EXPECT_FALSE(first->hasChanges());

  administrator->allowing = true;
  ASSERT_TRUE(link->registerForLink(xAxis, true));
  // The embedded display's links live with its administrator, whose pane shows the unlinker.
  EXPECT_EQ(&administrator->embedded->viewLinks(), &administrator->viewLinks());
  EXPECT_EQ(administrator->viewLinks().at("XAxis"), LinkList{link});
  EXPECT_TRUE(unlinkerShown(*administrator->view()));
}

TEST_F(LinkTest, ColoursAreTakenAnewFromTheColourManagerAndTheAppearance) {
  // Kind 3 has a fixed colour with red 0, green 0.7 and alpha 0.3. Kinds 2 and 18 take theirs from
  // the user's settings with the same alpha, and 99, a kind outside the table, falls back to the
  // text colour.
  const QColor calibrated = Link::displayColorForLinkType(3);
  EXPECT_NEAR(calibrated.greenF(), 0.7, 1e-4);  // Qt keeps 16 bits a component
  EXPECT_EQ(calibrated.redF(), 0.0f);
  EXPECT_NEAR(calibrated.alphaF(), 0.3, 1e-4);
  QColor spectrum = ColorManager(UserDefaults::standard()).colorOfSpectrum();
  spectrum.setAlphaF(0.3f);
  EXPECT_EQ(Link::displayColorForLinkType(2), spectrum);
  QColor overlay = ColorManager(UserDefaults::standard()).colorOfOverlay();
  overlay.setAlphaF(0.3f);
  EXPECT_EQ(Link::displayColorForLinkType(18), overlay);
  EXPECT_EQ(Link::displayColorForLinkType(99), NamedColors::color(NamedColor::textColor));

  std::shared_ptr<Link> link = Link::make(first.get(), second.get());
  // The same link is asked under both appearances, so a colour stored when the link was made would
  // fail one of the checks.
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = false});
  EXPECT_EQ(link->displayColor(), NamedColors::color(NamedColor::textColor, true));
  Appearance::shared().apply(AppearanceChoice{.fixDisplayMode = true, .fixLightMode = true});
  EXPECT_EQ(link->displayColor(), NamedColors::color(NamedColor::textColor, false));
}

TEST_F(LinkTest, KindsRegisteredFromOutsideWireUnwireAndReplaceOlderLinks) {
  int wired = 0;
  int unwired = 0;
  LinkFiling::Filed lastFiled;
  // The table is shared by the whole process and these callbacks capture the test's locals by
  // reference, so the kind must be removed again before the test returns.
  LinkWiring::shared().add(ionChromatogram, LinkWiring::KindWiring{
                                                .wire = [&](Link& link, LinkFiling::Filed filed) {
                                                  ++wired;
                                                  lastFiled = filed;
                                                  // The link owns the subscription, and letting go of
                                                  // it runs the callback. That is why unwire can be
                                                  // null: unregistering drops what the link holds.
                                                  link.holdWiring(Subscription([&unwired] { ++unwired; }));
                                                },
                                                .unwire = nullptr,
                                                .replacements = {{LinkWiring::Replacement::Side::sourceNew,
                                                                  [](const Link& link) { return paneIsExactly<NoteDisplayPane>(link.sourceOfLink()); }}},
                                            });
  auto third = addNotePane("third");
  std::shared_ptr<Link> older = linked(*first, *second, ionChromatogram, false);
  // Filed tells the wiring where the link was entered: with the source and not with the target, as
  // it is one-way.
  EXPECT_EQ(lastFiled, (LinkFiling::Filed{true, false}));
  // The replacement rule looks at the source's pane, so a new IonChromatogram link from first
  // takes the place of its older one, although the targets differ. The older link is unregistered,
  // which runs its subscription once.
  std::shared_ptr<Link> newer = linked(*first, *third, ionChromatogram, false);
  EXPECT_EQ(wired, 2);
  EXPECT_EQ(first->viewLinks().at("IonChromatogram"), LinkList{newer});  // the older one went
  EXPECT_FALSE(older->isRegistered());
  EXPECT_EQ(unwired, 1);
  newer->unregister();
  EXPECT_EQ(unwired, 2);
  LinkWiring::shared().remove(ionChromatogram);

  // Unregistered kinds are filed and wire nothing; so is a kind outside the table, under "".
  std::shared_ptr<Link> plain = linked(*first, *second, ionChromatogram, true);
  EXPECT_EQ(plain->heldWiringCount(), 0u);
  std::shared_ptr<Link> odd = linked(*first, *second, 99, true);
  EXPECT_EQ(first->viewLinks().at(""), LinkList{odd});
  EXPECT_EQ(odd->heldWiringCount(), 0u);
}

TEST_F(LinkTest, RestorationDataNameBothEndsByClassAndPlace) {
  std::shared_ptr<Link> link = linked(*first, *second, xAxis, true);
  link->contextInfo()["note"] = ArchiveValue("kept");
  // Draw elements belong to the running link and are not archived: the context info below has the
  // note alone, and the restored link has no elements.
  link->drawElements()->addObject(std::make_shared<DrawElement>());
  const Data data = link->encodeForRestorationInDataCollection(collection);
  Expected<KeyedUnarchiver> archive = KeyedUnarchiver::create(data);
  ASSERT_TRUE(archive.has_value());
  EXPECT_EQ(archive->decodeString(Link::sourceManagerClassNameKey).value(), "NotePane_DisplayManager");
  EXPECT_EQ(archive->decodeValue(Link::targetManagerPositionKey, AllowedTypes{}).value(),
            ArchiveValue(ArchiveValue::Array{ArchiveValue(1.0), ArchiveValue(0.0)}));
  EXPECT_FALSE(archive->containsValueForKey(Link::sourceLinkAdministratorClassNameKey));
  EXPECT_EQ(archive->decodeInteger(Link::typeOfLinkKey).value(), 0);
  EXPECT_TRUE(archive->decodeBool(Link::bilateralKey).value());
  EXPECT_EQ(archive->decodeValue(Link::contextInfoKey, AllowedTypes{}).value(),
            ArchiveValue(ArchiveValue::Dictionary{{"note", ArchiveValue("kept")}}));  // no draw elements
  EXPECT_EQ(archive->decodeUrl(Link::dataCollectionURIKey).value().absoluteString, collection->objectID().uriRepresentation());
  EXPECT_TRUE(link->encodeForRestorationInDataCollection(nullptr).empty());

  // The collection is found through its URI in the context, then the managers at the two places.
  // The restored link is not registered, so first still has just the original one; the caller has
  // to register it.
  std::shared_ptr<Link> restored = Link::makeForRestoration(data, &context());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->sourceOfLinkManager(), first.get());
  EXPECT_EQ(restored->targetOfLinkManager(), second.get());
  EXPECT_EQ(restored->typeOfLink(), xAxis);
  EXPECT_TRUE(restored->bilateral());
  EXPECT_EQ(restored->contextInfo().at("note"), ArchiveValue("kept"));
  EXPECT_EQ(restored->drawElements(), nullptr);
  EXPECT_FALSE(restored->isRegistered());
  EXPECT_EQ(first->numberOfLinks(), 1u);

  // A hidden end is at (-1, its index among the hidden).
  ASSERT_TRUE(arrangement->hideViewController(*second));
  Expected<KeyedUnarchiver> hidden = KeyedUnarchiver::create(link->encodeForRestorationInDataCollection(collection));
  EXPECT_EQ(hidden->decodeValue(Link::targetManagerPositionKey, AllowedTypes{}).value(),
            ArchiveValue(ArchiveValue::Array{ArchiveValue(-1.0), ArchiveValue(0.0)}));
  EXPECT_EQ(Link::makeForRestoration(link->encodeForRestorationInDataCollection(collection), &context())
                ->targetOfLinkManager(),
            second.get());
}

TEST_F(LinkTest, AnEmbeddedDisplayIsArchivedAndFoundThroughItsLinkAdministrator) {
  auto administrator = addAdministrator();
  std::shared_ptr<Link> link = linked(*administrator->embedded, *first, fragSpec, true);
  const Data data = link->encodeForRestorationInDataCollection(collection);
  Expected<KeyedUnarchiver> archive = KeyedUnarchiver::create(data);
  EXPECT_EQ(archive->decodeString(Link::sourceLinkAdministratorClassNameKey).value(), "AdministratorPane_DisplayManager");
  EXPECT_EQ(archive->decodeString(Link::sourceManagerClassNameKey).value(), "NotePane_DisplayManager");
  // The place is the administrator's, as the embedded display has none; the two class names say
  // which manager stands there and which one to take from it.
  EXPECT_EQ(archive->decodeValue(Link::sourceManagerPositionKey, AllowedTypes{}).value(),
            ArchiveValue(ArchiveValue::Array{ArchiveValue(2.0), ArchiveValue(0.0)}));
  std::shared_ptr<Link> restored = Link::makeForRestoration(data, &context());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->sourceOfLinkManager(), administrator->embedded.get());
  EXPECT_EQ(restored->targetOfLinkManager(), first.get());
}

TEST_F(LinkTest, RestorationDataThatNameNothingRestoreNoLink) {
  ASSERT_NE(Link::makeForRestoration(restorationData(), &context()), nullptr);

  // Saved, deleted and saved again, so that the URI is well formed but its object is no longer in
  // the store.
  DataCollection* gone = context().insertNewObject<DataCollection>("DataCollection").value();
  ASSERT_TRUE(context().save().has_value());
  const std::string goneURI = gone->objectID().uriRepresentation();
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  ASSERT_TRUE(context().save().has_value());
  std::string otherStoreURI = collection->objectID().uriRepresentation();
  // Overwrites the eight characters after "://" and leaves the length and the rest as they were,
  // which makes a well-formed URI that names another store.
  otherStoreURI.replace(otherStoreURI.find("://") + 3, 8, "00000000");
  const auto at = [](double x, double y) { return ArchiveValue(ArchiveValue::Array{ArchiveValue(x), ArchiveValue(y)}); };
  // 2 to the power 63, one more than the largest signed 64-bit integer. Converting such a double
  // to an index without a range check is undefined in C++, as it is for the NaN among the cases.
  const double notFound = 9223372036854775808.0;

  struct Case {
    const char* what;
    std::map<std::string, std::optional<ArchiveValue>> changes;
  };
  // There are panes at x 0 and 1 and none hidden, so (5,0) is past the row and (-1,0) asks for a
  // hidden pane that is not there. first is a plain note pane, so naming its class as
  // administrator leads to no embedded display.
  const Case cases[] = {
      {"a collection that is gone", {{"dataCollectionURI", ArchiveValue(Url{goneURI})}}},
      {"a URI of another store", {{"dataCollectionURI", ArchiveValue(Url{otherStoreURI})}}},
      {"no URI", {{"dataCollectionURI", std::nullopt}}},
      {"a position outside the layout", {{"sourceManagerPosition", at(notFound, notFound)}}},
      {"a position past the row", {{"targetManagerPosition", at(5.0, 0.0)}}},
      {"a hidden index that is not there", {{"targetManagerPosition", at(-1.0, 0.0)}}},
      {"a position that is not a number", {{"targetManagerPosition", at(std::numeric_limits<double>::quiet_NaN(), 0.0)}}},
      {"another class at the place", {{"targetManagerClassName", ArchiveValue("Spectrum_DisplayManager")}}},
      {"an administrator that is none", {{"sourceLinkAdministratorClassName", ArchiveValue("NotePane_DisplayManager")}}},
      {"a position of the wrong type", {{"sourceManagerPosition", ArchiveValue("0, 0")}}},
      {"a kind of the wrong type", {{"typeOfLink", ArchiveValue("XAxis")}}},
      {"a kind beyond 32 bits", {{"typeOfLink", ArchiveValue(std::int64_t{1} << 40)}}},
      {"no flag", {{"bilateral", std::nullopt}}},
      {"a context that is no dictionary", {{"contextInfo", ArchiveValue(3)}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Link::makeForRestoration(restorationData(c.changes), &context()), nullptr) << c.what;
  EXPECT_EQ(Link::makeForRestoration(Data{0xff, 0x00, 0x13}, &context()), nullptr);

  // A kind outside the table is restored, filed under "" and wired to nothing.
  std::shared_ptr<Link> odd = Link::makeForRestoration(restorationData({{"typeOfLink", ArchiveValue(-7)}}), &context());
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->typeOfLink(), -7);
  EXPECT_TRUE(odd->registerForLink(odd->typeOfLink(), odd->bilateral()));
  EXPECT_EQ(first->viewLinks().at(""), LinkList{odd});
  EXPECT_EQ(odd->heldWiringCount(), 0u);
}

TEST_F(LinkTest, ARebuiltCollectionRestoresItsLinksWithTheirKindsAndFlags) {
  linked(*first, *second, xAxis, true);
  linked(*second, *first, fragSpec, false);
  // The links go into the collection with the panes, and rebuilt reads the same collection. Its
  // managers are new objects, so first and second keep their own links and cannot serve for the
  // checks.
  arrangement->archiveIntoCollection();
  auto rebuilt = std::make_shared<PaneArrangement>(collection, paneEnvironment);  // decodes and restores links
  auto restoredFirst = std::dynamic_pointer_cast<NotePane_DisplayManager>(rebuilt->viewControllerAtLocation(Point{0.0, 0.0}));
  auto restoredSecond = std::dynamic_pointer_cast<NotePane_DisplayManager>(rebuilt->viewControllerAtLocation(Point{1.0, 0.0}));
  ASSERT_NE(restoredFirst, nullptr);
  ASSERT_NE(restoredSecond, nullptr);
  EXPECT_TRUE(restoredFirst->parkedViewLinksData().empty());
  const LinkList& axis = restoredFirst->viewLinks().at("XAxis");
  ASSERT_EQ(axis.size(), 1u);
  EXPECT_EQ(axis.front()->sourceOfLinkManager(), restoredFirst.get());
  EXPECT_EQ(axis.front()->targetOfLinkManager(), restoredSecond.get());
  EXPECT_TRUE(axis.front()->bilateral());
  // Equal lists mean that the two displays share one Link object; two links restored separately
  // would compare unequal.
  EXPECT_EQ(restoredSecond->viewLinks().at("XAxis"), axis);
  const LinkList& fragment = restoredSecond->viewLinks().at("FragSpec");
  ASSERT_EQ(fragment.size(), 1u);
  EXPECT_EQ(fragment.front()->sourceOfLinkManager(), restoredSecond.get());
  EXPECT_FALSE(fragment.front()->bilateral());
  restoredSecond->setDisplayedDataBounds(Rect{4.0, 0.0, 2.0, 0.0});
  EXPECT_EQ(restoredFirst->displayedDataBounds().x, 4.0);  // wired again
}

TEST_F(LinkTest, UnlinkingAllWithUndoBringsBackBothDirectionsKindsAndFlags) {
  auto third = addNotePane("third");
  linked(*first, *second, xAxis, true);
  linked(*second, *first, fragSpec, true);
  linked(*first, *third, xyAxis, false);
  UndoManager& undo = arrangement->undoManager();
  // Cleared so that canUndo speaks for the unlinking alone and not for the panes added before.
  undo.removeAllActions();
  // first is the target of the FragSpec link and the source of the other two, so undo has to
  // remember each link's direction and cannot just make links that start at first.
  first->unlinkAllViewsWithUndo(&undo);
  EXPECT_EQ(first->numberOfLinks() + second->numberOfLinks() + third->numberOfLinks(), 0u);
  ASSERT_TRUE(undo.canUndo());
  undo.undo();
  const LinkList& axis = first->viewLinks().at("XAxis");
  ASSERT_EQ(axis.size(), 1u);
  EXPECT_EQ(axis.front()->targetOfLinkManager(), second.get());
  EXPECT_TRUE(axis.front()->bilateral());
  const LinkList& fragment = first->viewLinks().at("FragSpec");
  ASSERT_EQ(fragment.size(), 1u);
  EXPECT_EQ(fragment.front()->sourceOfLinkManager(), second.get());  // its own direction
  EXPECT_TRUE(fragment.front()->bilateral());
  const LinkList& both = first->viewLinks().at("XYAxis");
  ASSERT_EQ(both.size(), 1u);
  EXPECT_FALSE(both.front()->bilateral());
  EXPECT_EQ(third->numberOfLinks(), 0u);

  undo.removeAllActions();
  first->unlinkAllViewsWithUndo(nullptr);
  EXPECT_EQ(first->numberOfLinks(), 0u);
  EXPECT_FALSE(undo.canUndo());
}

TEST_F(LinkTest, RemovingALinkedPaneAndUndoingBringsItsLinksBack) {
  linked(*first, *second, xAxis, true);
  // Removal through the grid can be undone and takes the links with it. Undo puts the same manager
  // back at (1,0), and its link to first with it.
  grid->removeView(paneOf(second));
  EXPECT_EQ(first->numberOfLinks(), 0u);
  arrangement->undoManager().undo();
  EXPECT_EQ(arrangement->viewControllerLocation(second.get()), (Point{1.0, 0.0}));
  ASSERT_EQ(first->viewLinks().at("XAxis").size(), 1u);
  EXPECT_EQ(first->viewLinks().at("XAxis").front()->targetOfLinkManager(), second.get());
}

TEST_F(LinkTest, DestroyingACopyLeavesTheOriginalsLinksRegistered) {
  std::shared_ptr<Link> link = linked(*first, *second, xAxis, true);
  std::shared_ptr<DisplayPane_DisplayManager> copied = first->copy();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->numberOfLinks(), 0u);
  // The copy started with no links, so its destruction has nothing to unregister and must not
  // reach those of first.
  copied.reset();
  QApplication::processEvents();
  EXPECT_TRUE(link->isRegistered());
  EXPECT_EQ(first->viewLinks().at("XAxis"), LinkList{link});
  EXPECT_EQ(second->viewLinks().at("XAxis"), LinkList{link});
}

TEST_F(LinkTest, ADestroyedManagerUnregistersItsLinks) {
  auto third = addNotePane("third");
  std::shared_ptr<Link> link = linked(*third, *first, xAxis, true);
  // The arrangement owns the manager too, so it has to give it up before reset can destroy it.
  arrangement->removeViewController(*third);
  third.reset();
  QApplication::processEvents();
  EXPECT_FALSE(link->isRegistered());
  EXPECT_EQ(first->numberOfLinks(), 0u);
  EXPECT_EQ(link->sourceOfLinkManager(), nullptr);
  first->setDisplayedDataBounds(Rect{1.0, 2.0, 3.0, 4.0});  // nobody follows any more

  // A link filed with its source only outlives its target there, and is archived no more.
  auto fourth = addNotePane("fourth");
  // fourth has no link filed, so its destruction leaves the link in first's list with one end
  // missing. From then on the link gives no restoration data, and following and unregistering have
  // to manage without the target.
  std::shared_ptr<Link> oneWay = linked(*first, *fourth, xAxis, false);
  arrangement->removeViewController(*fourth);
  fourth.reset();
  QApplication::processEvents();
  EXPECT_EQ(oneWay->targetOfLinkManager(), nullptr);
  EXPECT_TRUE(oneWay->encodeForRestorationInDataCollection(collection).empty());
  EXPECT_TRUE(first->linksRestorationData().empty());
  first->setDisplayedDataBounds(Rect{5.0, 6.0, 7.0, 8.0});
  oneWay->unregister();
  EXPECT_EQ(first->numberOfLinks(), 0u);
}

TEST_F(LinkTest, ARegeneratedPaneIsLinkedBilaterallyToEveryDisplayTheOldOneWasLinkedTo) {
  linked(*first, *second, xAxis, false);
  linked(*second, *first, fragSpec, true);
  NotePane_DisplayManager* old = first.get();
  paneOf(first).regenerateSelfFromDataObject();
  // Regeneration finishes later in the event loop, so the test waits until the old manager has no
  // place in the arrangement, and no longer than guiWaitLimitMs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return PaneGeometry::isNotFound(arrangement->viewControllerLocation(old)); }, guiWaitLimitMs));
  auto replacement = arrangement->viewControllerAtLocation(Point{0.0, 0.0});
  ASSERT_NE(replacement, nullptr);
  for (std::string_view kind : {"XAxis", "FragSpec"}) {
    SCOPED_TRACE(kind);
    const LinkList& links = replacement->viewLinks().at(std::string(kind));
    ASSERT_EQ(links.size(), 1u);
    // The original flags and directions are not carried over: the one-way XAxis link becomes
    // bilateral, and the FragSpec link, which ran from second, now starts at the replacement.
    EXPECT_EQ(links.front()->sourceOfLinkManager(), replacement.get());
    EXPECT_EQ(links.front()->targetOfLinkManager(), second.get());
    EXPECT_TRUE(links.front()->bilateral());
    // The new link is the sole one in second's list as well, so nothing of the old manager is left
    // there.
    EXPECT_EQ(second->viewLinks().at(std::string(kind)), links);
  }
}

}  // namespace
}  // namespace tessivane::testing
