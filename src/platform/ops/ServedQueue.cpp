// ServedQueue - the queue a waiting thread keeps running.
#include "platform/ops/ServedQueue.h"

#include "platform/ops/MainQueue.h"

namespace tessivane {
namespace {

thread_local ServedQueue* queueServedHere = nullptr;

}  // namespace

ServedQueue* ServedQueue::ofCallingThread() {
  if (queueServedHere != nullptr) return queueServedHere;
  return MainQueue::boundToCurrentThread();
}

ServedQueue::Scope::Scope(ServedQueue* queue) : previous_(queueServedHere) { queueServedHere = queue; }

ServedQueue::Scope::~Scope() { queueServedHere = previous_; }

}  // namespace tessivane
