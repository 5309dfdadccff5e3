// ObjectContextEnvironment - the context of the current worker thread.
#include "foundations/ObjectContextEnvironment.h"

#include <string>

#include "foundations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/ops/ThreadDictionary.h"

namespace tessivane {

// Finds the object context for worker code: setThreadContext files a pointer in the calling
// thread's dictionary, and this method looks there first, then falls back to the one its instance
// last saw.
ManagedObjectContext* ObjectContextEnvironment::managedObjectContext() {
  if (ManagedObjectContext** threadContext = ThreadDictionary::value<ManagedObjectContext*>(threadDictionaryKey);
      threadContext && *threadContext) {
    // Lets a later call from a thread without a context still get one; the latest thread to ask
    // wins.
    managedObjectContext_.store(*threadContext);
    return *threadContext;
  }
  if (ManagedObjectContext* remembered = managedObjectContext_.load()) return remembered;
  logWarning(foundationsLogCategory, "Returning nil from ObjectContextEnvironment - managedObjectContext");
  return nullptr;
}

void ObjectContextEnvironment::setThreadContext(ManagedObjectContext* context) {
  if (context == nullptr)
    ThreadDictionary::removeValue(threadDictionaryKey);
  else
    ThreadDictionary::setValue(std::string(threadDictionaryKey), context);
}

}  // namespace tessivane
