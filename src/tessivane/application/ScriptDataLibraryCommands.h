// ScriptDataLibraryCommands - the commands scripts send to the data library itself:
//   "make"    className, properties: a new stored object of the class, one of the classes of the
//             data library's lists (any other could give no reference: the command fails, -10000),
//             with the attributes given; answered by its reference. Only the entity's stored single
//             values may be given, each with a value of its type, and no place in the library
//             (a "...RelativePath"); anything else (an unknown key, a relationship, data) fails the
//             command and nothing is made. "objectStoreMember" is set (but for ion groups): the
//             object belongs to the library's object store. A new data collection enters the
//             library window's list of collections; other objects are announced
//             ("dataLibraryChanged", "insertedObjectIDs") once the main queue is idle. An object
//             without a reference is removed again, and the command fails (-10000).
//   "delete"  key, index: deletes the ion group, protein group, marker group or chromatogram group
//             at index of its list, after the collections let go of it, and announces it at once
//             ("dataLibraryChanged", "deletedObjectIDs"); for the other lists, runs among them, the
//             command deletes nothing and fails (-10000). Sent to an element's reference, the
//             element is deleted, or refused, the same way.
// Neither saves: the library's next save writes what they did.
//
// Main thread only, over the main context.
#pragma once

#include <functional>

#include "platform/core/Value.h"

namespace tessivane {

class DataCollection;
class ManagedObject;
class ManagedObjectContext;
class ProcessDelegateProtocol;
class ScriptCommand;
class ScriptCommandTable;
class ScriptDataLibrary;
class ScriptStoredObjectCommands;

class ScriptDataLibraryCommands {
public:
  // Puts a new collection into the library window's list, after its selection.
  using CollectionAnnouncer = std::function<void(DataCollection&)>;

  // Every argument outlives this object.
  ScriptDataLibraryCommands(ProcessDelegateProtocol& delegate, ScriptDataLibrary& library,
                            ScriptStoredObjectCommands& references);

  void addTo(ScriptCommandTable& commands);
  // Without one, a new collection is announced as any other object.
  void setCollectionAnnouncer(CollectionAnnouncer announcer) { announceCollection_ = std::move(announcer); }

  Value make(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);
  Value removeValueAtIndex(const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command);

private:
  void deleteGroup(ManagedObject& group, ScriptCommand& command);

  ProcessDelegateProtocol& delegate_;
  ManagedObjectContext& context_;
  ScriptDataLibrary& library_;
  ScriptStoredObjectCommands& references_;
  CollectionAnnouncer announceCollection_;
};

}  // namespace tessivane
