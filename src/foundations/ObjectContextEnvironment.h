// ObjectContextEnvironment - the context of the current worker thread: the one the thread keeps in
// its thread dictionary under "managedObjectContext", else the last one seen there.
//
// Worker code keeps one instance per task; it may be asked from any thread.
#pragma once

#include <atomic>
#include <string_view>

namespace tessivane {

class ManagedObjectContext;

class ObjectContextEnvironment {
public:
  static constexpr std::string_view threadDictionaryKey = "managedObjectContext";

  // The calling thread's context (remembered), else the one remembered before, else nullptr
  // (logged). Valid while its owner keeps it.
  ManagedObjectContext* managedObjectContext();

  // Keeps context in the calling thread's dictionary (nullptr removes it).
  static void setThreadContext(ManagedObjectContext* context);

private:
  std::atomic<ManagedObjectContext*> managedObjectContext_{nullptr};
};

}  // namespace tessivane
