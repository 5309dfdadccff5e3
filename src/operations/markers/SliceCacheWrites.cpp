// SliceCacheWrites - the caches contexts of a slice and their writes to the store.
#include "operations/markers/SliceCacheWrites.h"

#include <utility>

#include "operations/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/core/ResultIntent.h"
#include "platform/store/ManagedObjectContext.h"
#include "operations/OperationContext.h"

namespace tessivane {
namespace {

ManagedObjectContext& rootOf(ManagedObjectContext& context) {
  ManagedObjectContext* root = &context;
  while (root->parentContext() != nullptr) root = root->parentContext();
  return *root;
}

}  // namespace

SliceCacheWrites::SliceCacheWrites(ManagedObjectContext& objectContext, std::string logCategory)
    : root_(rootOf(objectContext)), logCategory_(std::move(logCategory)) {
  startNewCaches();
}

SliceCacheWrites::~SliceCacheWrites() { finish(); }

void SliceCacheWrites::startNewCaches() {
  caches_ = newOperationContext(root_);
  slice_ = newOperationContext(*caches_);
}

void SliceCacheWrites::reserveConsecutiveKeys(std::string_view entityName, std::int64_t count) {
  if (count < 1) return;
  if (Expected<void> reserved = slice_->reserveConsecutiveKeys(entityName, count); !reserved)
    logError(operationsLogCategory,
             "Keys for a slice's caches could not be reserved together: " + reserved.error().description());
}

void SliceCacheWrites::handOn() {
  if (caches_) startWrite();
  startNewCaches();
}

void SliceCacheWrites::finish() {
  if (caches_) startWrite();
  while (!underWay_.empty()) awaitOldestWrite();
  for (std::unique_ptr<ManagedObjectContext>& caches : failed_) {
    bool written = false;
    mustSucceed(caches->performAndWait([&] { written = write(*caches); }));
    if (!written) logError(operationsLogCategory, "The chromatograms of a slice are lost: their writes failed twice.");
  }
  failed_.clear();
}

void SliceCacheWrites::startWrite() {
  slice_.reset();  // the slice saved and reset it: it holds nothing of its own
  if (underWay_.size() >= maximumWritesUnderWay) awaitOldestWrite();
  // The context's queue takes the write; the context lives until the slice has seen it end.
  auto written = std::make_shared<std::promise<bool>>();
  ManagedObjectContext& caches = *caches_;
  underWay_.push_back({std::move(caches_), written->get_future()});
  caches.perform([this, &caches, written] { written->set_value(write(caches)); });
}

void SliceCacheWrites::awaitOldestWrite() {
  Write oldest = std::move(underWay_.front());
  underWay_.pop_front();
  if (!oldest.written.get()) failed_.push_back(std::move(oldest.caches));
}

// The root holds none of the caches: they go to the store without it registering them, and only
// this context's own copies are let go.
bool SliceCacheWrites::write(ManagedObjectContext& caches) const {
  if (!caches.hasChanges()) return true;
  if (Expected<void> saved = caches.saveThroughToStore(); !saved) {
    logError(operationsLogCategory, "The chromatograms of a slice could not be saved: " + saved.error().description());
    return false;
  }
  caches.reset();
  return true;
}

}  // namespace tessivane
