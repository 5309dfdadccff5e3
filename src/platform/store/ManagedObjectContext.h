// ManagedObjectContext - a scratch pad of stored objects: inserts, changes, faults, and the save that
// writes them in one transaction.
//
// Threading: a context and its objects are used only on the context's queue: a main-queue context on
// the main thread, a private-queue context inside its perform / performAndWait blocks (ContextQueue
// has the rules, re-entrance included). The context owns its objects.
// A context has either a coordinator (its saves write the store) or a parent context (its saves
// push their changes into the parent, which saves them on). A child's faults read the values its
// ancestors hold in memory where one of them holds the object unsaved (inserted, changed or
// deleted), else the store's row. Which objects a context holds unsaved is readable from any thread
// (PendingObjectRegistry), so a child reads the store on its own thread, without waiting for an
// ancestor's queue, where no ancestor holds the object (or, for a fetch, any object of its tree).
//
// Invariants:
//   1. One object per ID (uniquing): every path to a row of the store answers the same object,
//      valid until the context is reset or destroyed (a discarded object stays valid too).
//   2. A save writes all of the context's changes or none; after a failed save the context still
//      holds every unsaved change, so the save can be retried.
//   3. Deletions take effect at save: processPendingChanges (run by save) applies the delete rules,
//      and validation fails the save while a deny relationship still holds an object.
//   4. A row saved by someone else since it was read is merged by the merge policy, inside the
//      save's transaction; the objects take the merged values only once it has committed.
//   5. A parent outlives its children; a child never waits for a block of a descendant, so the
//      chain of performAndWait calls only climbs towards the root.
//   6. A change a typed setter could not make (it answers no error: a fault whose row is gone, a
//      to-one given an object of another context) is kept as an accessor failure, and every save
//      fails naming them until rollback or reset; what was not stored is never reported saved.
//   7. A read whose failure a caller can only answer with "no data" (a fault that cannot be fired
//      behind a getter, a fetch behind a query) is logged and kept as the last read error, so that
//      "no data" can be told from "could not read".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/core/Error.h"
#include "platform/store/BatchDeleteRequest.h"
#include "platform/store/BulkObjectValues.h"
#include "platform/store/ContextQueue.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/FetchResult.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/store/MergePolicy.h"
#include "platform/store/ObjectState.h"
#include "platform/store/PropertyValue.h"
#include "platform/store/StoreDerivedValue.h"

namespace tessivane {

class MainQueue;
class PersistentStore;
class PersistentStoreCoordinator;
class ToManyMembers;
struct ContextObjects;
struct Notification;
struct ResolvedRow;
struct RowWrite;
struct StoreSaveRequest;
struct StoredRow;

// The IDs a save (or a batch deletion) inserted, updated and deleted.
struct ObjectIDChanges {
  std::vector<ManagedObjectID> inserted{};
  std::vector<ManagedObjectID> updated{};
  std::vector<ManagedObjectID> deleted{};
};

// A change a typed setter could not make (invariant 6).
struct AccessorFailure {
  std::string objectURI;
  std::string key;
  Error error;
};

class ManagedObjectContext {
public:
  // Posted on the default center by every successful save that changed something, on the saving
  // context's queue; object: the context; userInfo: {"inserted", "updated", "deleted"} arrays of
  // object URIs.
  static constexpr std::string_view didSaveNotification = "ManagedObjectContextDidSaveNotification";
  // Posted on the default center when a save with changes begins, before the objects hear
  // willSave, on the saving context's queue; object: the context; no userInfo. Observers may still
  // change objects: the save takes those changes too.
  static constexpr std::string_view willSaveNotification = "ManagedObjectContextWillSaveNotification";

  enum class ConcurrencyType { mainQueue, privateQueue };

  // mainQueue is the queue of the main thread; MainQueue::shared() when null.
  explicit ManagedObjectContext(ConcurrencyType type = ConcurrencyType::mainQueue, MainQueue* mainQueue = nullptr);
  ~ManagedObjectContext();
  ManagedObjectContext(const ManagedObjectContext&) = delete;
  ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

  ConcurrencyType concurrencyType() const { return type_; }
  void setPersistentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator);
  PersistentStoreCoordinator* persistentStoreCoordinator() const { return coordinator_.get(); }
  // The same, for a context of one's own on this coordinator.
  const std::shared_ptr<PersistentStoreCoordinator>& sharedPersistentStoreCoordinator() const { return coordinator_; }
  // Makes this context a child of parent (and takes parent's coordinator). Set before first use;
  // the parent must outlive this context.
  void setParentContext(ManagedObjectContext* parent);
  ManagedObjectContext* parentContext() const { return parent_; }

  MergePolicy mergePolicy() const { return mergePolicy_; }
  void setMergePolicy(MergePolicy policy) { mergePolicy_ = policy; }
  // A mark for bulk imports that the entities' own validation may consult; the store only keeps it.
  bool isImporting() const { return importing_; }
  void setImporting(bool importing) { importing_ = importing; }

  // Runs block on the context's queue, later (perform) or before returning (performAndWait, which
  // answers the block's result: ContextQueue::performAndWait).
  void perform(ContextQueue::Block block) { queue_->perform(std::move(block)); }
  // Expires when the context is destroyed: for work scheduled elsewhere that reaches the context
  // later.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }
  template <typename F>
  [[nodiscard]] auto performAndWait(F&& block) {
    return queue_->performAndWait(std::forward<F>(block));
  }

  // The bulk path for imports: count new objects of the named entity written straight to the store
  // in one transaction (PersistentStore::insertRows), each row filled in by fill, without objects in
  // memory or change tracking. Answers their IDs in row order; objectWithID makes ordinary faults of
  // them. A row that fill fails, that misses a required value or that names a destination or a member
  // of another store fails the whole insert, and nothing of it stays in the store. No context hears of the new
  // objects by itself (a loaded to-many of a destination does not list them until refreshed), and
  // fill must not save. Only a context on the store (no parent) inserts in bulk.
  using BulkFill = std::function<Expected<void>(std::size_t index, BulkObjectValues& row)>;
  [[nodiscard]] Expected<std::vector<ManagedObjectID>> insertObjectsInBulk(std::string_view entityName, std::size_t count,
                                                                           const BulkFill& fill);

  // A new object of the named entity with its attribute defaults, and a permanent ID. An unknown
  // entity or a read-only store is an error.
  [[nodiscard]] Expected<ManagedObject*> insertNewObjectForEntityForName(std::string_view entityName);
  // The same for an entity the caller holds, without looking it up by name: for a reader that
  // inserts many objects of a few entities. An entity that is not of the context's model is an error.
  [[nodiscard]] Expected<ManagedObject*> insertNewObjectForEntity(const EntityDescription& entity);
  // Makes room for count objects more, for a reader that can tell roughly how many it will insert:
  // they are then listed and registered without the lists growing on the way (shared among their
  // entities as the objects registered so far), and the memory of the next objects is made ready
  // while the current block fills.
  void reserveForInsertedObjects(std::size_t count);
  // Only the last of those (the memory of the next objects made ready while the current block
  // fills), for a reader that will insert many objects before it can tell how many.
  void prepareMemoryForInsertedObjects();
  // The next count objects this context inserts of the named entity's inheritance tree take
  // consecutive keys (PersistentStore::reservePrimaryKeys), in place of keys taken one at a time
  // beside other threads: for work on several threads that saves what each inserted in turn. The
  // keys not used by then are left unused by the next reservation for the tree.
  [[nodiscard]] Expected<void> reserveConsecutiveKeys(std::string_view entityName, std::int64_t count);
  // The same, as the entity's class T; an error when the entity's objects are not T.
  template <typename T>
  [[nodiscard]] Expected<T*> insertNewObject(std::string_view entityName) {
    Expected<ManagedObject*> object = insertNewObjectForEntityForName(entityName);
    if (!object) return unexpected(object.error());
    if (T* typed = dynamic_cast<T*>(*object)) return typed;
    return unexpected(classMismatch(entityName));
  }

  // Fetches answer what the context would see if its pending changes were saved (store rows, minus
  // the rows of changed objects, plus the inserted and changed objects that match in memory; order,
  // offset and limit after that merge). An unknown entity, key or sort key, a predicate value of the
  // wrong kind or a property that cannot be fetched is an error.
  //
  // The result of the request's result type.
  [[nodiscard]] Expected<FetchResult> execute(const FetchRequest& request);
  // The matching objects (faults unless the request says otherwise; registered objects as they are),
  // whatever the request's result type.
  [[nodiscard]] Expected<ObjectList> executeFetchRequest(const FetchRequest& request);
  [[nodiscard]] Expected<std::vector<ManagedObjectID>> executeFetchRequestForObjectIDs(const FetchRequest& request);
  [[nodiscard]] Expected<std::vector<FetchedDictionary>> executeFetchRequestForDictionaries(const FetchRequest& request);
  // The number of matching objects, without making objects.
  [[nodiscard]] Expected<std::size_t> countForFetchRequest(const FetchRequest& request);
  // A value that derive computes from fetches of entityName's objects: while neither this context
  // nor an ancestor holds pending objects of that entity's tree, such fetches read the store alone,
  // so the value is shared with every context of the store under key (PersistentStore::derivedValue);
  // otherwise derive's own answer, kept by no one. key must name everything derive reads.
  [[nodiscard]] Expected<std::shared_ptr<const void>> storeDerivedValue(
      std::string_view entityName, const std::string& key,
      const std::function<Expected<StoreDerivedValue>()>& derive);
  // Runs the fetch later on the context's queue (the main queue) and hands the result to completion
  // there. Nothing runs when the context is gone by then.
  void executeAsynchronousFetchRequest(FetchRequest request, std::function<void(Expected<FetchResult>)> completion);
  // The object of id: registered, or a new fault without reading the store; nullptr for an ID of
  // another store.
  // Loads the faults among objects (objects of this context) with one request to the parent, or
  // one statement per entity, for a caller that knows which objects it reads next. A row that is
  // gone is an error, as its single load would be.
  [[nodiscard]] Expected<void> loadFaults(const ObjectList& objects) { return fulfillFaults(objects); }
  ManagedObject* objectWithID(const ManagedObjectID& id);
  // The object of id with its row loaded; an error when the store has no such object.
  [[nodiscard]] Expected<ManagedObject*> existingObjectWithID(const ManagedObjectID& id);
  // The registered object of id, or nullptr; never reads the store.
  ManagedObject* objectRegisteredForID(const ManagedObjectID& id) const;

  // Marks object deleted; the delete rules run in processPendingChanges. Deleting an object twice,
  // or one of another context, is an error.
  [[nodiscard]] Expected<void> deleteObject(ManagedObject* object);
  // Runs the delete rules of the deletions made since the last call: nullify and cascade change
  // the graph now, deny is checked by the save.
  [[nodiscard]] Expected<void> processPendingChanges();

  // Writes every change in one transaction (invariant 2), or for a child pushes them into the
  // parent. Objects that miss a required value fail the save with an error naming object and key;
  // accessor failures fail it with an error naming each (invariant 6), and nothing is written.
  // A save begun while another save of the context writes (from a block of the context's queue
  // that the writing save's wait serves) cannot write at once: it answers success and the save
  // under way saves again once it has ended, for what arrived meanwhile (through to the store when
  // either asked that). A failure of that second save goes to the caller of the save under way.
  // A change such a block makes itself stays unsaved for the next save.
  [[nodiscard]] Expected<void> save();
  // Saves as save() does, except that a child of the root context writes its changes to the store
  // itself, on the root's queue, when it deletes nothing and the root holds none of its changed
  // objects unsaved: the root then registers none of the new objects. The root posts its will-save
  // and did-save notifications as its own save would, and merges the saved IDs (mergeChanges), so
  // that the objects it holds read the stored values and their observers hear what differs.
  // Otherwise, or when the write fails, the changes go into the parent as with save(). For work
  // that hands many new objects on to the store through the root.
  [[nodiscard]] Expected<void> saveThroughToStore();
  // Drops every unsaved change and the accessor failures: inserted objects are discarded, changed
  // and deleted ones turn into faults.
  void rollback();
  // Forgets every object and the accessor failures: all pointers to the context's objects become
  // invalid.
  void reset();
  // The changes typed setters could not make since the last rollback or reset (invariant 6).
  const std::vector<AccessorFailure>& accessorFailures() const { return accessorFailures_; }

  // The last read that failed where only "no data" could be answered (invariant 7), until cleared.
  const std::optional<Error>& lastReadError() const { return lastReadError_; }
  // How many read errors were noted in the context's life: work that compares the count before and
  // after tells whether a read failed on the way, without clearing an error noted earlier.
  std::uint64_t readErrorCount() const { return readErrorCount_; }
  // The last read error when one was noted since readErrorCount() answered count; else nullopt.
  std::optional<Error> readErrorSince(std::uint64_t count) const {
    return readErrorCount_ != count ? lastReadError_ : std::nullopt;
  }
  // Logs error and keeps it as the last read error; for readers above the store too (a query that
  // answers nothing because its fetch failed).
  void noteReadError(Error error);
  void clearLastReadError() { lastReadError_.reset(); }
  // Turns a loaded object into a fault, dropping its unsaved changes (an inserted object stays as it
  // is). An object of another context is an error.
  [[nodiscard]] Expected<void> refreshObject(ManagedObject* object);
  // Turns every loaded object without unsaved changes into a fault.
  void refreshAllObjects();

  // Deletes the objects of request.objectIDs straight in the store, in one transaction, without
  // loading them or applying delete rules (PersistentStore::batchDelete has the details); answers the
  // IDs deleted. No context hears of it by itself, this one included: hand the answer to
  // mergeChangesFromRemoteContextSave.
  [[nodiscard]] Expected<std::vector<ManagedObjectID>> executeBatchDeleteRequest(const BatchDeleteRequest& request);

  // Brings in what another context, thread or process saved or batch-deleted, known only by IDs
  // (nothing is fetched for objects this context has not registered; IDs of other stores are passed
  // over). Call on this context's queue; merge into a parent before its children.
  //  - deleted: the registered object leaves the context (no longer registered, inserted, updated or
  //    deleted here; its pending join changes go) and answers isDeleted(); observers of its
  //    isDeletedKey hear it. It keeps its last values for reading. Every loaded object that points
  //    at it lets go: observers hear the to-one set to nil or the member removed, and nothing of
  //    this counts as an unsaved change.
  //  - updated, and loaded objects whose to-one pointed at a deleted object (its key was cleared in
  //    the store): an unchanged object takes the stored values (observers hear each property that
  //    differs; without observers it simply turns into a fault); a changed one is merged with the
  //    stored row under the merge policy, as a save would merge it, and is then at the row's
  //    version. Under MergePolicy::error a changed object is left alone: its save meets the newer
  //    row and fails.
  //  - inserted: nothing; the objects are read when asked for.
  // Then the registered objects that hear merged changes get didMergeChanges with the IDs, for
  // their caches.
  void mergeChanges(const ObjectIDChanges& changes);
  // mergeChanges on each context, on its own queue (performAndWait). The first error of a context
  // that could not be reached is answered after the others have merged.
  [[nodiscard]] static Expected<void> mergeChangesFromRemoteContextSave(const ObjectIDChanges& changes,
                                                                        std::span<ManagedObjectContext* const> contexts);
  // The changes a didSaveNotification carries; IDs of other stores are left out.
  ObjectIDChanges changesFromDidSaveNotification(const Notification& notification) const;

  // Unsaved changes, accessor failures included (their save must fail).
  bool hasChanges() const;
  ObjectList registeredObjects() const;
  const ObjectList& insertedObjects() const { return inserted_; }
  const ObjectList& updatedObjects() const { return updated_; }
  const ObjectList& deletedObjects() const { return deleted_; }

private:
  friend class ManagedObject;
  friend class FetchRequestExecution;

  // A pending change of a many-to-many join row: (owner side relationship, owner key, member key).
  using JoinKey = std::tuple<const RelationshipDescription*, std::int64_t, std::int64_t>;

  [[nodiscard]] Expected<PersistentStore*> store() const;
  Error classMismatch(std::string_view entityName) const;
  // The registered object of the row, or a new fault for it (invariant 1).
  ManagedObject& registeredObject(const EntityDescription& entity, std::int64_t primaryKey);
  ManagedObject* findRegistered(const EntityDescription& entity, std::int64_t primaryKey) const;
  // Enters object, new, as the object of its row; answers it.
  ManagedObject& adopt(std::unique_ptr<ManagedObject> object);

  // Called by objects.
  [[nodiscard]] Expected<void> fulfillFault(ManagedObject& object);
  // Loads the faults among objects as fulfillFault would, with one request to the parent, or one
  // statement per entity, for all of them (fetches and prefetching).
  [[nodiscard]] Expected<void> fulfillFaults(const ObjectList& objects);
  [[nodiscard]] Expected<void> fulfillFaultsFromStore(const ObjectList& faults);
  [[nodiscard]] Expected<void> fulfillFaultsFromParent(const ObjectList& faults);
  [[nodiscard]] Expected<ManagedObject*> objectForKey(const EntityDescription& entity, std::int64_t primaryKey);
  [[nodiscard]] Expected<ObjectList> destinations(const RelationshipDescription& relationship, std::int64_t ownerKey);
  // Reads the to-many relationship key of every loaded, saved object among objects that has it and
  // has not read it yet, with one request to the parent or one statement per relationship.
  [[nodiscard]] Expected<void> loadMembers(const ObjectList& objects, std::string_view key);
  void noteUpdated(ManagedObject& object);
  void noteAccessorFailure(const ManagedObject& object, std::string_view key, Error error);
  [[nodiscard]] Expected<void> checkAccessorFailures() const;
  void noteJoinChange(const RelationshipDescription& relationship, const ManagedObject& owner,
                      const ManagedObject& member, bool linked);

  [[nodiscard]] Expected<void> validateForSave();
  [[nodiscard]] Expected<void> validateDeletion(ManagedObject& object);
  void markDeleted(ManagedObject& object);
  [[nodiscard]] Expected<void> applyDeleteRules(ManagedObject& object);
  [[nodiscard]] Expected<ObjectList> destinationsOf(ManagedObject& object, const RelationshipDescription& relationship);
  void callWillSave();
  [[nodiscard]] Expected<void> saveToStore(PersistentStore& store);
  // The store's request for this context's changes, with the buffer its rows' to-one keys lie in.
  struct StoreSave;
  StoreSave storeSave();
  // True for an updated object whose only changes are to-many relationships: their keys live in the
  // members' rows and in join rows, so its own row (and version) stays as it is.
  static bool keepsStoredRow(const ManagedObject& object);
  [[nodiscard]] Expected<void> pushToParent();
  // The changes that blocks served by the wait of a writing save made after the save took its
  // changes: not written by it, they leave its lists before it marks them saved and join them again
  // afterwards, for the next save.
  struct ChangesMadeWhileWriting {
    ObjectList inserted, updated, deleted;  // listed meanwhile
    ObjectList changedListed;               // changed again while listed already
    std::vector<std::pair<JoinKey, bool>> joins;
  };
  ChangesMadeWhileWriting setAsideChangesMadeWhileWriting();
  void keepChangesMadeWhileWriting(ChangesMadeWhileWriting changes);
  void recordJoinChange(const JoinKey& key, bool linked);
  // A save begun from a block that the wait of a writing save serves is left to that save.
  enum class SaveAgain { no, toParent, throughToStore };
  [[nodiscard]] Expected<void> askToSaveAgain(bool throughToStore);
  [[nodiscard]] Expected<void> saveAgainIfAsked();
  [[nodiscard]] Expected<void> writeThroughParent(PersistentStore& store, const ObjectIDChanges& changes);
  // Runs on this (the root) context's queue; answers nothing when child's changes must go into
  // this context instead.
  std::optional<Expected<void>> writeChildChanges(ManagedObjectContext& child, PersistentStore& store,
                                                  const StoreSaveRequest& request,
                                                  const ObjectIDChanges& changes);
  bool holdsPendingAnyChangedObjectOf(const ManagedObjectContext& child) const;
  [[nodiscard]] Expected<const ResolvedRow*> resolveConflict(const RowWrite& attempt, const StoredRow& stored);
  // The values object would hold after merging with the stored row under policy (at stored's version).
  static ResolvedRow mergedValues(const ManagedObject& object, const StoredRow& stored, MergePolicy policy);
  void takeMergedValues();

  // Merging changes made elsewhere (ManagedObjectContextMerge.cpp).
  using RowKey = std::pair<const EntityDescription*, std::int64_t>;  // root entity, primary key
  // Sorted and without repeats: a batch deletion merges a million keys, which a vector holds without
  // a node per key.
  using RowKeys = std::vector<RowKey>;
  RowKeys rowKeysOfThisStore(const std::vector<ManagedObjectID>& ids) const;
  void dropDeletedObjects(const RowKeys& deleted);
  // Lets go of the deleted objects object points at; true when a to-one pointed at one.
  bool letGoOfDeleted(ManagedObject& object, const RowKeys& deleted);
  void refreshUnderMergePolicy(ManagedObject& object);
  void takeRefreshedValues(ManagedObject& object, ResolvedRow merged, const ObjectState& stored);
  [[nodiscard]] Expected<void> refreshToMany(ManagedObject& object, const RelationshipDescription& relationship,
                                             const ObjectState& stored);
  ObjectIDChanges savedChanges() const;
  void postDidSave(const ObjectIDChanges& changes);
  void didSave();
  void discard(ManagedObject& object);
  // Tells the unsaved inserted objects that they are dropped, and forgets them as inserted.
  void discardUnsavedInserts();

  // Child contexts.
  // References to the objects of root's tree that are pending in the ancestors (inserted or changed,
  // and deleted), for a child's fetch.
  struct PendingReferences {
    std::vector<ObjectReference> changed;
    std::vector<ObjectReference> deleted;
  };
  [[nodiscard]] Expected<PendingReferences> ancestorsPendingReferences(const EntityDescription& root);
  // Whether an ancestor holds the object of entity's tree with primaryKey (or any object of root's
  // tree) unsaved, asked of their registries from this thread. They are asked nearest first: unsaved
  // changes only climb towards the root (or leave it for the store), so a change held anywhere in
  // the chain for the whole question is seen, and one that reached the store meanwhile is read there.
  bool ancestorsHoldPending(const EntityDescription& entity, std::int64_t primaryKey) const;
  bool ancestorsHoldPendingOf(const EntityDescription& root) const;
  // Entries of the pending lists (inserted_, updated_, deleted_) come and go through these, which
  // keep the pending registry (ContextObjects) in step; a list emptied whole clears it along.
  void listPending(ObjectList& list, ManagedObject& object);
  [[nodiscard]] Expected<ManagedObject*> insertNewObjectOfModelEntity(PersistentStore& store, const EntityDescription& entity);
  // The next of the keys reserved together for entity's tree, else a key of its own.
  [[nodiscard]] Expected<std::int64_t> newPrimaryKey(PersistentStore& store, const EntityDescription& entity);
  // Whether entity is one of the coordinator's model (then remembered until the coordinator changes).
  bool isEntityOfModel(const EntityDescription& entity);
  void unlistPending(ObjectList& list, const std::function<bool(const ManagedObject*)>& leaves);
  [[nodiscard]] Expected<PendingReferences> pendingReferencesFromHereUp(const EntityDescription& root);
  [[nodiscard]] Expected<ObjectState> stateFromParent(const EntityDescription& entity, std::int64_t primaryKey);
  [[nodiscard]] Expected<ObjectState> stateOf(const EntityDescription& entity, std::int64_t primaryKey);
  [[nodiscard]] Expected<ObjectState> storedState(const EntityDescription& entity, std::int64_t primaryKey);
  static ObjectState stateOfRow(StoredRow row);
  // Loads a fault from its row, read by a fetch of this context while no context of its chain holds
  // an object of the row's tree unsaved.
  void fulfillFaultFromRow(ManagedObject& object, StoredRow row);
  ObjectState stateOfLoaded(const ManagedObject& object) const;
  void takeState(ManagedObject& object, ObjectState state);
  [[nodiscard]] Expected<std::vector<ObjectReference>> memberReferences(const RelationshipDescription& relationship,
                                                                        const EntityDescription& ownerEntity,
                                                                        std::int64_t ownerKey);
  [[nodiscard]] Expected<std::vector<ObjectReference>> memberReferencesAbove(const RelationshipDescription& relationship,
                                                                             const EntityDescription& ownerEntity,
                                                                             std::int64_t ownerKey);
  using MembersByOwner = std::unordered_map<std::int64_t, std::vector<ObjectReference>>;
  [[nodiscard]] Expected<MembersByOwner> memberReferencesOfOwners(const RelationshipDescription& relationship,
                                                                  const std::vector<ObjectReference>& owners);
  [[nodiscard]] Expected<MembersByOwner> memberReferencesOfOwnersAbove(const RelationshipDescription& relationship,
                                                                       const std::vector<ObjectReference>& above);
  static void addJoinedUnread(const ToManyMembers* joined, std::vector<ObjectReference>& references);
  ObjectChanges changesForParent() const;
  // The changes are taken over: their values move into the parent's objects.
  [[nodiscard]] Expected<void> applyChildChanges(ObjectChanges&& changes);
  [[nodiscard]] Expected<void> applyChildChangesNow(ObjectChanges&& changes);
  // Ends a save: the child changes that arrived while it wrote are applied now.
  void endSaving();
  ManagedObject* objectForReference(const ObjectReference& reference);

  ConcurrencyType type_;
  std::shared_ptr<PersistentStoreCoordinator> coordinator_;
  ManagedObjectContext* parent_ = nullptr;
  std::vector<const EntityDescription*> entitiesOfModel_;  // found in the coordinator's model
  struct ConsecutiveKeys {
    const EntityDescription* root = nullptr;
    const PersistentStore* store = nullptr;
    std::int64_t next = 0;
    std::int64_t end = 0;
  };
  std::vector<ConsecutiveKeys> consecutiveKeys_;  // by inheritance tree, from reserveConsecutiveKeys
  MergePolicy mergePolicy_ = MergePolicy::error;
  bool importing_ = false;
  // Declared before the object lists and the discarded objects: outlives them.
  std::unique_ptr<ContextObjects> objects_;
  ObjectList inserted_;
  ObjectList updated_;
  ObjectList deleted_;
  ObjectList pendingDeletions_;  // deleted, delete rules not yet run
  std::vector<std::unique_ptr<ManagedObject>> discarded_;
  ObjectList mergeListeners_;  // the registered objects that hear merged changes
  std::map<JoinKey, bool> joinChanges_;  // true: link, false: unlink
  // While a save writes this context's changes on, it waits (for the parent's queue or the store),
  // and a wait serves this context's queue: a child's save can then push its changes in the middle
  // of this save, which would mark them saved without having written them. They wait here for the
  // save to end instead.
  int savingDepth_ = 0;
  // While the outermost save writes, a block its wait serves must not save at once: it would write
  // the same changes a second time (inserts meeting their own rows in the store) and clear the flags
  // of the save under way. It asks that save to save again once it has ended.
  bool writingChanges_ = false;
  SaveAgain saveAgain_ = SaveAgain::no;  // asked by a save begun while writingChanges_
  ChangesMadeWhileWriting changesMadeWhileWriting_;
  bool savesThroughToStore_ = false;      // the save in progress came from saveThroughToStore
  bool wroteStoreThroughParent_ = false;  // and wrote the store on the root's queue
  std::vector<ObjectChanges> childChangesDuringSave_;
  std::vector<AccessorFailure> accessorFailures_;
  std::optional<Error> lastReadError_;
  std::uint64_t readErrorCount_ = 0;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);  // asynchronous work holds it weakly
  std::unique_ptr<ContextQueue> queue_;    // last: destroyed first, so no block outlives the objects
};

}  // namespace tessivane
