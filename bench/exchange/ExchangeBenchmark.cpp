// Exchange formats over 100,000 objects of a 15-attribute entity: building ruvXML elements and
// ruvTxt rows (objects/s), restoring attributes from texts (objects/s), and writing whole ruvXML
// and ruvTxt documents of one object holding them all (bytes/s).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "support/BenchFolder.h"
#include "support/BenchProcessDelegate.h"
#include "platform/core/Fatal.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentContainer.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvTxtAttributeRows.h"
#include "exchange/RuvTxtDocumentWriter.h"
#include "exchange/RuvXMLDocumentWriter.h"
#include "exchange/RuvXMLElementBuilder.h"

namespace tessivane {
namespace {

// Each benchmark over single records multiplies its iterations by this count, so two iterations
// report 200,000 items.
constexpr int objectCount = 100'000;

// The two relationships name each other as inverse, to-one from the record and to-many from the
// collection, so a rename on one side has to be made on the other too. The attributes cover nine
// value types, and fill must set every one with a value of the declared type.
std::vector<EntityDescription> benchEntities() {
  EntityDescription record("Record");
  record.addAttribute("proteinAccession", AttributeType::string)
      .addAttribute("proteinDescription", AttributeType::string)
      .addAttribute("sequence", AttributeType::string)
      .addAttribute("taxonomy", AttributeType::string)
      .addAttribute("score", AttributeType::doubleNumber)
      .addAttribute("mass", AttributeType::doubleNumber)
      .addAttribute("expectationValue", AttributeType::doubleNumber)
      .addAttribute("mzValue", AttributeType::doubleNumber)
      .addAttribute("ratio", AttributeType::floatNumber)
      .addAttribute("charge", AttributeType::integer16)
      .addAttribute("rank", AttributeType::integer32)
      .addAttribute("idNumber", AttributeType::integer64)
      .addAttribute("accepted", AttributeType::boolean)
      .addAttribute("measuredAt", AttributeType::date)
      .addAttribute("idTag", AttributeType::uuid)
      .addRelationship("collection", "Collection", {.inverse = "records"});
  EntityDescription collection("Collection");
  collection.addAttribute("name", AttributeType::string)
      .addRelationship("records", "Record", {.inverse = "collection", .toMany = true});
  std::vector<EntityDescription> entities;
  entities.push_back(std::move(record));
  entities.push_back(std::move(collection));
  return entities;
}

// Serves the set-up and also the timed loops of the document benchmarks, where a failed write ends
// the run instead of counting as a fast iteration.
void check(Expected<void> done) {
  if (!done) fatalError("benchmark set-up failed: " + done.error().message());
}

// The store and its 100,000 records, made once for all benchmarks.
struct Records {
  // Members are destroyed in reverse order, so the container goes before the delegate whose
  // services its coordinator borrows, and the folder path goes last. Keep this order of
  // declaration.
  std::filesystem::path folder = bench::makeBenchFolder("tessivane-exchange-bench");
  bench::BenchProcessDelegate delegate;  // holds no store: its services are lent to the container's
  std::unique_ptr<PersistentContainer> container;
  // Plain pointers to objects of the container's view context. Nothing here deletes them, and they
  // are good only while that context holds the objects.
  std::vector<ManagedObject*> records;
  ManagedObject* collection = nullptr;

  // The store is loaded and the services are lent before the first object is inserted. Nothing
  // here saves the context, so the benchmarks work on the inserted objects as it holds them in
  // memory.
  Records() {
    Expected<std::shared_ptr<const ManagedObjectModel>> model = ManagedObjectModel::create("5.0", benchEntities());
    if (!model) fatalError(model.error().message());
    container = std::make_unique<PersistentContainer>("ExchangeBench", *model);
    container->setPersistentStoreDescription({.url = folder / "bench.store"});
    check(container->loadPersistentStores());
    delegate.services().lendTo(*container->persistentStoreCoordinator());
    ManagedObjectContext& context = container->viewContext();
    collection = *context.insertNewObjectForEntityForName("Collection");
    check(collection->setValueForKey("name", std::string("benchmark collection")));
    // Records join through the collection's to-many side; the record's own "collection" key is not
    // set here.
    RelationshipSet members = *collection->mutableSetValueForKey("records");
    for (int i = 0; i < objectCount; ++i) {
      ManagedObject* record = *context.insertNewObjectForEntityForName("Record");
      fill(*record, i);
      check(members.insert(record));
      records.push_back(record);
    }
    // The document benchmarks pass only the collection to the writers, so its records are reached
    // through the relationship named here, once for each format.
    delegate.services().registry<ExchangeRegistry>().registerEntity(
        "Collection", {.ruvXMLContainers = {{"records", "records"}}, .ruvTxtRelationships = {"records"}});
  }

  // All values but the random UUID follow from i, so runs can be compared. The casts give the
  // numbers the exact width their attributes declare.
  static void fill(ManagedObject& record, int i) {
    // The fraction gives the floating-point values long decimal texts, which cost more to write
    // and parse than round numbers.
    double x = i + 0.123456789;
    check(record.setValueForKey("proteinAccession", "P" + std::to_string(10000 + i)));
    // The characters <, > and & make the XML writer do its escaping for each record.
    check(record.setValueForKey("proteinDescription", "Protein number " + std::to_string(i) + " <of the benchmark> & co"));
    check(record.setValueForKey("sequence", std::string("PEPTIDEKRLLESSGGGLVQPGGSMK")));
    check(record.setValueForKey("taxonomy", std::string("Homo sapiens")));
    check(record.setValueForKey("score", x * 1.7));
    check(record.setValueForKey("mass", 1000.0 + x / 3.0));
    // Runs from about 1.2e-10 for the first record to about 1e-4 for the last, so very small
    // numbers are formatted too.
    check(record.setValueForKey("expectationValue", 1e-9 * x));
    check(record.setValueForKey("mzValue", 400.0 + x / 7.0));
    check(record.setValueForKey("ratio", static_cast<float>(x / 11.0)));
    // Charge cycles through 0 to 4 and rank through 0 to 9: record 7 gets charge 2 and rank 7.
    check(record.setValueForKey("charge", static_cast<std::int16_t>(i % 5)));
    check(record.setValueForKey("rank", static_cast<std::int32_t>(i % 10)));
    // The cast comes before the multiplication because the last product, 99,999 × 1,000,003 =
    // 99,999,299,997, does not fit in 32 bits.
    check(record.setValueForKey("idNumber", static_cast<std::int64_t>(i) * 1000003));
    check(record.setValueForKey("accepted", i % 2 == 0));
    check(record.setValueForKey("measuredAt", Date{1.6e9 + x}));
    check(record.setValueForKey("idTag", Uuid::random()));
  }
};

// The records are made on the first call. Each benchmark calls this before its timing loop, so the
// set-up stays out of the measured time whichever benchmark runs first.
Records& records() {
  static Records made;
  return made;
}

void BM_RuvXMLElementBuilding(benchmark::State& state) {
  Records& all = records();
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping an element that nothing else reads. The time
    // includes destroying that element.
    for (ManagedObject* record : all.records) benchmark::DoNotOptimize(ruvXMLElement(*record));
  }
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_RuvXMLElementBuilding)->Unit(benchmark::kMillisecond);

void BM_RuvTxtRowBuilding(benchmark::State& state) {
  Records& all = records();
  for (auto _ : state) {
    // Builds the rows of one record at a time and drops them, so no document is gathered and no
    // file is written.
    for (ManagedObject* record : all.records) benchmark::DoNotOptimize(ruvTxtAttributeRows(*record));
  }
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_RuvTxtRowBuilding)->Unit(benchmark::kMillisecond);

// Each record is restored from the texts of its own element, as a ruvXML reader hands them over.
void BM_RestoreAttributes(benchmark::State& state) {
  // The elements are built ahead of the timing loop, so only gathering the texts and restoring
  // from them is measured.
  Records& all = records();
  std::vector<XMLElement> elements;
  elements.reserve(all.records.size());
  for (ManagedObject* record : all.records) elements.push_back(ruvXMLElement(*record));
  std::vector<AttributeText> texts;
  for (auto _ : state) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
      // Clearing keeps the vector's capacity, so it need not grow again for each record; without
      // it the texts of earlier records would be restored into later ones.
      texts.clear();
      // An element carries some values as XML attributes and others as child elements; both become
      // name and text pairs in one list.
      for (const XMLElement::Attribute& attribute : elements[i].attributes()) texts.push_back({attribute.name, attribute.value});
      for (const XMLElement& child : elements[i].children()) texts.push_back({child.name(), child.text()});
      // Elements and records share one order, so index i gives a record its own values back and
      // each iteration repeats the same work.
      restoreAttributes(*all.records[i], texts);
    }
  }
  state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_RestoreAttributes)->Unit(benchmark::kMillisecond);

void BM_RuvXMLDocument(benchmark::State& state) {
  Records& all = records();
  const std::filesystem::path file = all.folder / "collection.ruvXML";
  for (auto _ : state) check(writeRuvXMLDocument(*all.collection, file));
  // The size is read once after the loop and counted for every iteration, which holds because the
  // records do not change between iterations.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_RuvXMLDocument)->Unit(benchmark::kMillisecond);

// Same scheme as the ruvXML document, with the same collection and its own file name, so that the
// two rates can be set side by side.
void BM_RuvTxtDocument(benchmark::State& state) {
  Records& all = records();
  const std::filesystem::path file = all.folder / "collection.txt";
  for (auto _ : state) check(writeRuvTxtDocument(*all.collection, file));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_RuvTxtDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessivane
