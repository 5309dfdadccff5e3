// LibraryObjectDeletion - "Delete" of a library list (also ⌘X): the objects selected go.
//
// Small objects (spectra, ion groups and every other kind) are deleted in the main context at
// once. Runs and search results are large: after a question they are only marked for deletion and
// saved so, which hides them, and the deletion program deletes them from the store in its own
// process. A search join is marked without a question. The work runs as one operation on the main
// queue after the action returned:
//  a. the table of contents hears which objects go;
//  b. the small objects are deleted ("dataLibraryChanged" with their "deletedObjectIDs");
//  c. the large ones, when the answer was OK, are marked and saved, then announced the same way. A
//     failed save takes the marks back, names the reason in an alert and announces nothing.
// Then the deletion program is started after that operation, or, while the user default
// "postPoneDeleteOperations" holds, the application keeps it for its end (no sudden termination).
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectID.h"
#include "tessivane/application/AlertRequest.h"

namespace tessivane {

class MainQueue;
class ManagedObject;
class ManagedObjectContext;
class Operation;

class LibraryObjectDeletion {
public:
  static constexpr std::string_view backgroundInformation = "Deletion will proceed in the background.";
  static constexpr std::string_view deletedObjectIDsKey = "deletedObjectIDs";

  struct Environment {
    ManagedObjectContext* context = nullptr;  // the main context
    MainQueue* mainQueue = nullptr;
    const void* dataLibrary = nullptr;  // the sender of "dataLibraryChanged"
    // Shows the alert and hands the button's code to answer (AlertRequest::firstButtonReturn first).
    std::function<void(AlertRequest alert, std::function<void(std::int64_t response)> answer)> present;
    // Tells the table of contents of the objects about to go.
    std::function<void(const std::vector<ManagedObject*>& objects)> objectsWillBeDeleted;
    // Whether "postPoneDeleteOperations" holds.
    std::function<bool()> postponesDeleteOperations;
    std::function<void()> disableSuddenTermination;
    // Queues the deletion program's start to follow after.
    std::function<void(std::shared_ptr<Operation> after)> launchDeletionProgram;
  };

  struct Selection {
    std::vector<ManagedObjectID> large;  // runs and search results
    std::vector<std::string> largeNames;  // their names, in the same order
    std::vector<ManagedObjectID> small;  // every other object
    long chromatograms = 0;
    long searchResults = 0;
    bool holdsSearchJoin = false;
  };

  explicit LibraryObjectDeletion(Environment environment) : environment_(std::make_shared<Environment>(std::move(environment))) {}

  static Selection sort(const std::vector<ManagedObject*>& selected);

  // Deletes selected, asking first when runs or search results are among them; answered runs once
  // the question is answered (at once when none is asked), so that the list shows what the question
  // is about until then. Answers the operation queued on the main queue, or none while the question
  // waits (the operation follows its answer).
  std::shared_ptr<Operation> deleteObjects(const std::vector<ManagedObject*>& selected, std::function<void()> answered = {});

private:
  static std::shared_ptr<Operation> proceed(const std::shared_ptr<Environment>& environment, Selection selection,
                                            bool largeToo);
  static void deleteSmallObjects(Environment& environment, const std::vector<ManagedObjectID>& ids);
  static void markLargeObjects(Environment& environment, const std::vector<ManagedObjectID>& ids);

  std::shared_ptr<Environment> environment_;
};

}  // namespace tessivane
