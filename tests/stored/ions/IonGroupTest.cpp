// IonGroup with its ions in a store: the ion set and its count, assignment, quantities per
// chromatogram and the times they are normalised at, copies and property rows.
#include "stored/IonGroup.h"

#include <gtest/gtest.h>

#include <any>

#include "platform/store/ManagedObjectContext.h"
#include "stored/ions/IonStoreTest.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramGroup.h"
#include "stored/IonVolumeGroup.h"
#include "stored/NormIonGroup.h"
#include "stored/groups/IonVolume.h"
#include "stored/groups/QuantifiedObjectTimes.h"
#include "stored/spectra/StoredObjectPasteboard.h"

namespace tessivane {
namespace {

class IonGroupTest : public testing::IonStoreTest {
protected:
  static std::shared_ptr<ChromatographicIon> ion(double mz, std::int64_t charge = 2, double time = 30.0) {
    return std::make_shared<ChromatographicIon>(mz, charge, time);
  }
  void save() {
    Expected<void> saved = context().save();
    ASSERT_TRUE(saved.has_value()) << saved.error().description();
  }
  // The group as a new container reads it from the store.
  IonGroup* fetchedAgain(const IonGroup& group) {
    // The URI is taken first because reopening replaces the container the group belongs to: the
    // reference passed in must not be used afterwards, and context() is asked anew for the object.
    const std::string uri = group.objectID().uriRepresentation();
    delegate.reopenStore(tessivaneModel());
    std::optional<ManagedObjectID> id = delegate.persistentStoreCoordinator()->managedObjectIDForURIRepresentation(uri);
    EXPECT_TRUE(id.has_value());
    Expected<ManagedObject*> object = context().existingObjectWithID(*id);
    EXPECT_TRUE(object.has_value());
    return object ? dynamic_cast<IonGroup*>(*object) : nullptr;
  }
};

TEST_F(IonGroupTest, ANewGroupIsEmptyAndAFetchedOneCountsItsIons) {
  auto* group = insert<IonGroup>("IonGroup");
  EXPECT_TRUE(group->ionSet().empty());
  EXPECT_EQ(group->numberOfIons(), 0);
  group->setIonGroupName("Standards");
  group->addIons({ion(400), ion(500), ion(600)});
  // With three ions in the set and a count of 1, the 3 expected after fetching can come just from
  // the ions, not from the number set here.
  group->setNumberOfIons(1);  // a stale count
  save();
  // Taken before fetchedAgain(), after which the old group must not be read. The ions sort by
  // ascending m/z, so the front one is the ion at 400, the value looked up at the end.
  const Uuid first = group->sortedChromatographicIons().front()->id();

  IonGroup* fetched = fetchedAgain(*group);
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->numberOfIons(), 3);
  EXPECT_EQ(fetched->objectDescription(), "3 ions");
  EXPECT_EQ(fetched->shortObjectDescription(), "(3)");
  for (const auto& member : fetched->ionSet()) {
    EXPECT_EQ(member->ionGroupID(), fetched->objectID());
    EXPECT_EQ(member->managedObjectContext(), &context());
  }
  ASSERT_NE(fetched->ionWith(first), nullptr);
  EXPECT_EQ(fetched->ionWith(first)->mzValue(), 400.0);
}

TEST_F(IonGroupTest, SetChangesStoreAWholeSetOnce) {
  auto* group = insert<IonGroup>("IonGroup");
  int changes = 0;
  Subscription heard = group->observe(std::string(IonGroup::Keys::ions), [&](const Change&) { ++changes; });
  group->addIons({});
  group->removeIons({});
  group->removeIonWith(std::nullopt);
  EXPECT_EQ(changes, 0) << "empty arguments change nothing";

  auto a = ion(300);
  auto b = ion(200);
  group->addIon(a);
  // a is a member already and b is new. The call announces one change for its whole argument, so
  // changes goes from 1 to 2, and the set holds 2 ions rather than 3.
  group->addIons({a, b});
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(group->ionSet().size(), 2u) << "a member is not added twice";
  EXPECT_EQ(a->ionGroupID(), group->objectID());
  EXPECT_EQ(group->sortedChromatographicIons().front(), b);

  group->removeIonWith(Uuid::random());
  EXPECT_EQ(changes, 3) << "a UUID that matches nothing still stores the set";
  EXPECT_EQ(group->ionSet().size(), 2u);

  // Both ways of removing, by ion and by UUID, clear the group ID of the ion that leaves as well
  // as taking it out of the set.
  group->removeIons({a});
  EXPECT_FALSE(a->ionGroupID().has_value());
  EXPECT_EQ(group->ionSet().size(), 1u);
  group->removeIonWith(b->id());
  EXPECT_FALSE(b->ionGroupID().has_value());
  EXPECT_TRUE(group->ionSet().empty());
  EXPECT_EQ(group->ionWith(std::nullopt), nullptr);
}

TEST_F(IonGroupTest, ReplacingTheSetLeavesTheOldIonsTheirGroup) {
  auto* group = insert<IonGroup>("IonGroup");
  auto old = ion(300);
  group->addIon(old);
  auto fresh = ion(400);
  // Replacing clears no group ID: old is out of the set and still names the group, whereas
  // removeIons() and removeIonWith() clear it. An ion's group ID alone therefore does not prove
  // that it is still a member.
  group->setIonSet({fresh});
  EXPECT_EQ(old->ionGroupID(), group->objectID());
  EXPECT_EQ(fresh->ionGroupID(), group->objectID());
  EXPECT_EQ(group->ionSet(), ChromatographicIonSet{fresh});
}

TEST_F(IonGroupTest, IonsThatStayKeepTheGroupsContextAndIonsThatLeaveLetGoOfIt) {
  // A context other than the process's, which an ion without context would answer.
  auto elsewhere = std::make_unique<ManagedObjectContext>(ManagedObjectContext::ConcurrencyType::mainQueue);
  // Both contexts share one store but are different objects, so comparing pointers tells an ion
  // that kept its group's context from one that fell back to the process's.
  elsewhere->setPersistentStoreCoordinator(delegate.persistentStoreCoordinator());
  auto* group = elsewhere->insertNewObject<IonGroup>("IonGroup").value();
  auto kept = ion(300);
  auto leaving = ion(400);
  auto later = ion(500);
  group->addIons({kept, leaving});
  group->addIon(later);
  group->removeIons({leaving});
  group->ionsDidChangeInPlace();
  for (const auto& [member, what] : {std::pair{kept, "an ion added first"}, std::pair{later, "an ion added later"}})
    EXPECT_EQ(member->managedObjectContext(), elsewhere.get()) << what;
  EXPECT_EQ(leaving->managedObjectContext(), &context()) << "a removed ion answers the process's context";
  // kept is in the old set and in the new one, so letting go of the old ions must not cost it its
  // context. later is in the old set alone and falls back to the process's context.
  group->setIonSet({kept});
  EXPECT_EQ(kept->managedObjectContext(), elsewhere.get()) << "set again";
  EXPECT_EQ(later->managedObjectContext(), &context());
}

TEST_F(IonGroupTest, AssigningToADeletedGroupFailsWithoutChangingTheIon) {
  auto* group = insert<IonGroup>("IonGroup");
  auto* gone = insert<IonGroup>("IonGroup");
  auto member = ion(300);
  // The first assignment gives the ion a group ID to lose; the failed one has to leave exactly
  // this ID in place.
  ASSERT_TRUE(member->assignTo(group).has_value());
  ASSERT_TRUE(context().deleteObject(gone).has_value());
  Expected<void> assigned = member->assignTo(gone);
  ASSERT_FALSE(assigned.has_value());
  EXPECT_EQ(assigned.error().code(), 165);
  EXPECT_EQ(assigned.error().domain(), "Tessivane_Error");
  EXPECT_EQ(member->ionGroupID(), group->objectID());
  // Null is a valid target, unlike a deleted group: it succeeds and clears the ion's group ID.
  ASSERT_TRUE(member->assignTo(nullptr).has_value());
  EXPECT_FALSE(member->ionGroupID().has_value());
  EXPECT_EQ(member->managedObjectContext(), &context()) << "the context stays";
}

TEST_F(IonGroupTest, QuantitiesAreStoredOncePerChromatogram) {
  auto* group = insert<IonGroup>("IonGroup");
  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  auto member = ion(445.2, 2, 32.5);
  group->addIon(member);
  // The measured time, 33.0, differs from the 32.5 given at construction, so the checks below can
  // tell which one is used: both the quantification info and the looked-up time must say 33.0.
  member->setElutionTimeMeasured(33.0);
  EXPECT_EQ(member->ionVolumeFor(chromatogram), nullptr);

  // The first value makes the IonVolumeGroup for this chromatogram on demand; until then
  // ionVolumeFor() answers null.
  ASSERT_TRUE(member->setIonVolumeWithValue(1000.0, 2, *chromatogram).has_value());
  IonVolumeGroup* volumes = group->ionVolumeGroupForChromatogram(chromatogram);
  ASSERT_NE(volumes, nullptr);
  EXPECT_EQ(volumes->ionGroup(), group);
  std::shared_ptr<IonVolume> volume = member->ionVolumeFor(chromatogram);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->objectInfo(), IonVolumeObjectInfo(IonReference{group->objectID(), member->id()}));
  EXPECT_EQ(volume->quantificationInfo().at("mz").doubleValue(), 445.2);
  EXPECT_EQ(volume->quantificationInfo().at("retentionTime").doubleValue(), 33.0);

  // A second value for the same chromatogram overwrites the first: 1000.0 becomes 2000.0 and the
  // set stays at one volume. Type 0 stands for no new type, so the 2 of the first call remains.
  ASSERT_TRUE(member->setIonVolumeWithValue(2000.0, 0, *chromatogram).has_value());
  EXPECT_EQ(volumes->ionVolumeSet().size(), 1u);
  EXPECT_EQ(member->ionVolumeFor(chromatogram)->value(), 2000.0);
  EXPECT_EQ(member->ionVolumeFor(chromatogram)->typeOfQuantification(), 2u) << "type 0 keeps the type";

  std::optional<QuantifiedObjectTime> time = QuantifiedObjectTimes::installed()->timeOfQuantifiedObject(*volume, context());
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(time->time, 33.0) << "the time the ion was measured at in the chromatogram";

  auto stray = ion(500);
  // The call succeeds though nothing is stored, so has_value() does not prove that a quantity
  // exists afterwards.
  EXPECT_TRUE(stray->setIonVolumeWithValue(1.0, 0, *chromatogram).has_value());
  EXPECT_EQ(volumes->ionVolumeSet().size(), 1u) << "an ion without group has nowhere to store";

  // The whole IonVolumeGroup goes, so the lookup through the group and the one through the ion
  // both come back null.
  group->removeIonQuantitiesForChromatogram(chromatogram);
  EXPECT_EQ(group->ionVolumeGroupForChromatogram(chromatogram), nullptr);
  EXPECT_EQ(member->ionVolumeFor(chromatogram), nullptr);
}

TEST_F(IonGroupTest, ACopyKeepsTheIonsUnderItsOwnName) {
  auto* group = insert<IonGroup>("IonGroup");
  group->setIonGroupName("Standards");
  // Linked so that the copy has something to leave behind: a copy takes the ions but not the
  // chromatogram.
  group->setChromatogram(insert<Chromatogram>("Chromatogram"));
  auto member = ion(300);
  group->addIon(member);
  Expected<IonGroup*> copy = group->objectStoreCopy();
  ASSERT_TRUE(copy.has_value()) << copy.error().description();
  EXPECT_EQ((*copy)->ionGroupName(), "Standards copy");
  EXPECT_EQ((*copy)->chromatogram(), nullptr);
  ASSERT_EQ((*copy)->ionSet().size(), 1u);
  // The copied ion keeps its UUID but is a separate object with the copy's group ID. A UUID
  // therefore identifies an ion only together with its group, the pair that IonReference holds in
  // the quantities test.
  EXPECT_EQ((*copy)->ionSet().front()->id(), member->id());
  EXPECT_EQ((*copy)->ionSet().front()->ionGroupID(), (*copy)->objectID());
  EXPECT_EQ(member->ionGroupID(), group->objectID()) << "the source's ions are not shared";
}

TEST_F(IonGroupTest, RenamingToTheSameNameAnnouncesNothing) {
  auto* group = insert<IonGroup>("IonGroup");
  group->setIonGroupName("Standards");
  int changes = 0;
  // The observer comes after the first naming, which is not to be counted. That naming went
  // through setIonGroupName(), yet setObjectName() recognises the name as unchanged, so both work
  // on the same name.
  Subscription heard = group->observe("objectName", [&](const Change&) { ++changes; });
  group->setObjectName("Standards");
  EXPECT_EQ(changes, 0);
  group->setObjectName("Spikes");
  EXPECT_GT(changes, 0);
  EXPECT_EQ(group->kindOfObject(), "Ion Group");
}

TEST_F(IonGroupTest, PropertyRowsFollowTheLinks) {
  auto* group = insert<IonGroup>("IonGroup");
  group->setIonGroupName("Standards");
  group->addIons({ion(1), ion(2)});
  std::vector<PropertyDescriptor> rows = group->propertiesDescription();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].propertyName(), "Name: ");
  EXPECT_TRUE(rows[0].editable());
  EXPECT_EQ(std::any_cast<std::string>(rows[1].attributeContent()), "2");

  auto* chromatogram = insert<Chromatogram>("Chromatogram");
  chromatogram->setChromatogramName("Run B");
  auto* other = insert<Chromatogram>("Chromatogram");
  other->setChromatogramName("Run A");
  auto* chromatograms = insert<ChromatogramGroup>("ChromatogramGroup");
  chromatograms->setChromatogramGroupName("Series");
  ASSERT_TRUE(chromatograms->mutableChromatograms().insert(chromatogram).has_value());
  ASSERT_TRUE(chromatograms->mutableChromatograms().insert(other).has_value());
  group->setChromatogram(chromatogram);
  group->setChromatogramGroup(chromatograms);
  rows = group->propertiesDescription();
  // The two links add three rows to the name and the ion count: the chromatogram, the chromatogram
  // group and the names of its members. These are sorted by name, as Run B was inserted first and
  // is listed second.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2].propertyName(), "Chromatogram: ");
  EXPECT_EQ(rows[3].propertyName(), "Chrom. Group: ");
  EXPECT_EQ(std::any_cast<std::vector<std::string>>(rows[4].relationshipContent()),
            (std::vector<std::string>{"Run A", "Run B"}));
}

TEST_F(IonGroupTest, DragPasteboardCarriesAReferenceToAPlainIonGroup) {
  auto* group = insert<IonGroup>("IonGroup");
  auto* norm = insert<NormIonGroup>("NormIonGroup");
  const std::string library(StoredObjectPasteboard::libraryDataObjectsType);
  const std::string store(StoredObjectPasteboard::objectStoreObjectsType);
  EXPECT_EQ(IonGroup::writableTypesForPasteboard("drag"),
            (std::vector<std::string>{library, store, "application/x-tessivane.IonGroup"}));
  EXPECT_TRUE(IonGroup::writableTypesForPasteboard("general").empty());
  EXPECT_EQ(IonGroup::readableTypesForPasteboard("drag"), (std::vector<std::string>{library, store}));
  Data reference = group->pasteboardPropertyListForType(library);
  // The same reference is accepted under both types and leads back to the very object in this
  // context, not to a copy.
  EXPECT_EQ(IonGroup::initWithPasteboardPropertyList(reference, library, context()), group);
  EXPECT_EQ(IonGroup::initWithPasteboardPropertyList(reference, store, context()), group);
  // Data that cannot be used answer null: an unknown type here, then a reference to a
  // NormIonGroup, then three bytes that are no archive. A caller must check the pointer.
  EXPECT_EQ(IonGroup::initWithPasteboardPropertyList(reference, "public.data", context()), nullptr);
  EXPECT_EQ(IonGroup::initWithPasteboardPropertyList(norm->pasteboardPropertyListForType(library), library, context()),
            nullptr);
  EXPECT_EQ(IonGroup::initWithPasteboardPropertyList(Data{1, 2, 3}, library, context()), nullptr);
  EXPECT_TRUE(group->pasteboardPropertyListForType("public.data").empty());
  // The two methods share out the types: this one answers for the IonGroup type but has nothing
  // for the library type, though that is listed as writable; its data come from
  // pasteboardPropertyListForType().
  EXPECT_TRUE(group->pasteboardDataForType("drag", "application/x-tessivane.IonGroup").has_value());
  EXPECT_FALSE(group->pasteboardDataForType("drag", library).has_value());
  EXPECT_FALSE(group->pasteboardDataForType("general", store).has_value());
}

}  // namespace
}  // namespace tessivane
