// What a child context's save costs its parent when the objects carry large binary values, as the
// operations' caches do (64 objects of 1 MB each): saving inserted objects into the parent, and
// saving a change of one small attribute of objects the parent holds loaded or as faults. Only the
// child's save is timed. Each figure carries the machine's load ("load1").
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Fatal.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "support/BenchFolder.h"
#include "support/BenchLoad.h"

namespace tessivane {
namespace {

constexpr int cacheCount = 64;
constexpr std::size_t contentBytes = std::size_t{1} << 20;

class Cache : public ManagedObject {
public:
  using ManagedObject::ManagedObject;
  void setName(std::optional<std::string> v) { setPrimitiveValue("name", std::move(v)); }
  void setContent(std::optional<Data> v) { setPrimitiveValue("content", std::move(v)); }
};

std::shared_ptr<const ManagedObjectModel> cacheModel() {
  static std::shared_ptr<const ManagedObjectModel> model = [] {
    EntityDescription cache("Cache");
    cache.setManagedObjectClass<Cache>("Cache");
    cache.addAttribute("name", AttributeType::string);
    cache.addAttribute("content", AttributeType::binaryData);
    std::vector<EntityDescription> entities;
    entities.push_back(std::move(cache));
    auto created = ManagedObjectModel::create("1.0", std::move(entities));
    if (!created) fatalError(created.error().message());
    return *created;
  }();
  return model;
}

std::unique_ptr<PersistentContainer> openStore(const std::filesystem::path& path) {
  auto container = std::make_unique<PersistentContainer>("ChildSaveBench", cacheModel());
  container->setPersistentStoreDescription({.url = path});
  if (Expected<void> loaded = container->loadPersistentStores(); !loaded) fatalError(loaded.error().message());
  return container;
}

void insertCaches(ManagedObjectContext& context) {
  for (int i = 0; i < cacheCount; ++i) {
    Cache* cache = context.insertNewObject<Cache>("Cache").value();
    cache->setName("cache " + std::to_string(i));
    cache->setContent(Data(contentBytes, static_cast<std::uint8_t>(i)));
  }
}

// A store holding cacheCount saved caches, made once per run.
const std::filesystem::path& filledStore() {
  static const std::filesystem::path folder = bench::makeBenchFolder("tessivane-child-save-bench");
  static const std::filesystem::path path = [] {
    std::filesystem::path filled = folder / "caches.sqlite";
    auto container = openStore(filled);
    insertCaches(container->viewContext());
    if (!container->viewContext().save()) fatalError("the caches were not saved");
    return filled;
  }();
  return path;
}

void inContext(ManagedObjectContext& context, const std::function<void()>& block) {
  if (!context.performAndWait(block)) fatalError("the context did not run the block");
}

// The child inserts the caches (not timed) and saves them into its parent.
void BM_ChildSaveOfInsertedCaches(benchmark::State& state) {
  state.counters["load1"] = bench::machineLoad();
  auto container = openStore(filledStore());
  ManagedObjectContext parent(ManagedObjectContext::ConcurrencyType::privateQueue);
  parent.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  for (auto _ : state) {
    state.PauseTiming();
    ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
    child.setParentContext(&parent);
    inContext(child, [&] { insertCaches(child); });
    state.ResumeTiming();
    inContext(child, [&] {
      if (!child.save()) fatalError("the child's save failed");
    });
    state.PauseTiming();
    inContext(parent, [&] { parent.reset(); });
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * cacheCount * static_cast<std::int64_t>(contentBytes));
}
BENCHMARK(BM_ChildSaveOfInsertedCaches)->Unit(benchmark::kMillisecond)->UseRealTime();

// The child renames every saved cache (its content untouched) and saves into its parent, which
// holds the caches loaded (argument 1) or as faults (0). Not timed: the child's reads and the
// parent's rollback.
void BM_ChildSaveOfRenamedCaches(benchmark::State& state) {
  const bool parentLoaded = state.range(0) != 0;
  state.counters["load1"] = bench::machineLoad();
  auto container = openStore(filledStore());
  ManagedObjectContext parent(ManagedObjectContext::ConcurrencyType::privateQueue);
  parent.setPersistentStoreCoordinator(container->persistentStoreCoordinator());
  ObjectList held;
  inContext(parent, [&] {
    held = parent.executeFetchRequest({.entityName = "Cache", .returnsObjectsAsFaults = !parentLoaded}).value();
  });
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ManagedObjectContext child(ManagedObjectContext::ConcurrencyType::privateQueue);
    child.setParentContext(&parent);
    inContext(child, [&] {
      ObjectList caches = child.executeFetchRequest({.entityName = "Cache"}).value();
      for (ManagedObject* cache : caches) static_cast<Cache*>(cache)->setName("round " + std::to_string(round));
    });
    ++round;
    state.ResumeTiming();
    inContext(child, [&] {
      if (!child.save()) fatalError("the child's save failed");
    });
    state.PauseTiming();
    inContext(parent, [&] {
      parent.rollback();
      if (!parentLoaded)
        for (ManagedObject* cache : held)
          if (!parent.refreshObject(cache)) fatalError("a cache could not be turned into a fault");
    });
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * cacheCount);
}
BENCHMARK(BM_ChildSaveOfRenamedCaches)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tessivane
