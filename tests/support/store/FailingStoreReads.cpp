// FailingStoreReads - makes chosen reads of a store fail while it lives.
#include "support/store/FailingStoreReads.h"

#include <fmt/format.h>

#include "platform/store/PersistentStore.h"

namespace tessivane::testing {

// Builds rules over a read's number and sets a check in the store that numbers each read and puts
// the number to the rule. The check captures this object by pointer, so the destructor takes it
// out of the store before the counters and the rule go away.
FailingStoreReads::Rule FailingStoreReads::everyRead() {
  return [](std::size_t) { return true; };
}

FailingStoreReads::Rule FailingStoreReads::firstReads(std::size_t count) {
  return [count](std::size_t read) { return read < count; };
}

FailingStoreReads::Rule FailingStoreReads::readsFrom(std::size_t first) {
  return [first](std::size_t read) { return read >= first; };
}

FailingStoreReads::Rule FailingStoreReads::onlyRead(std::size_t failing) {
  return [failing](std::size_t read) { return read == failing; };
}

FailingStoreReads::FailingStoreReads(PersistentStore& store, Rule rule) : store_(store), rule_(std::move(rule)) {
  store_.setReadCheck([this]() -> Expected<void> {
    // The number is taken before the rule is asked, so failed reads use up numbers too: with
    // firstReads(2), reads 0 and 1 fail and read 2 passes.
    const std::size_t read = seen_++;
    if (!rule_(read)) return {};
    ++failed_;
    return unexpected(Error::io(fmt::format("the store could not be read (read {} made to fail)", read)));
  });
}

FailingStoreReads::~FailingStoreReads() { store_.setReadCheck(nullptr); }

}  // namespace tessivane::testing
