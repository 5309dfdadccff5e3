// What the tests of the ruvXML reader and its operations share.
#include "XMLImportTestSupport.h"

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "foundations/ProcessServices.h"
#include "platform/observe/NotificationCenter.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/Operation.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/RecordingProgressManager.h"
#include "platform/store/ManagedObject.h"
#include "stored/DataLibraryChanged.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvXMLEntityReading.h"

namespace tessivane::testing {

// The containers map a relationship to the element that wraps its members in the file: the parts
// of a specimen sit inside "partList", the fragments of a part inside "fragmentList". Documents
// written by hand in the tests have to use these wrapper names.
void registerTestXMLReading(const ProcessServices& services) {
  ExchangeRegistry& registry = services.registry<ExchangeRegistry>();
  RuvXMLEntityReading specimen{
      .childElements = {{"Part", "Part", addChildToMany("parts")}, {"LabelledPart", "LabelledPart", addChildToMany("parts")}},
      .displayName = [](ManagedObject& object) {
        // A failed lookup and a value that holds no string, such as an unset label, both end as a
        // null pointer here and so give an empty name instead of an error.
        Expected<PropertyValue> label = object.valueForKey("label");
        const std::string* text = label ? std::get_if<std::string>(&*label) : nullptr;
        return text != nullptr ? *text : std::string();
      }};
  registry.registerEntity("Specimen", {.ruvXMLContainers = {{"parts", "partList"}},
                                       .ruvXMLReading = std::move(specimen),
                                       .ruvTxtRelationships = {"parts"}});
  registry.registerEntity("Part", {.ruvXMLContainers = {{"fragments", "fragmentList"}},
                                   .ruvXMLReading = RuvXMLEntityReading{.childElements = {{"Fragment", "Fragment", linkChildToOne("part")}}},
                                   .ruvTxtRelationships = {"fragments"}});
  // The empty reading is not the same as none. With it a reader takes over inside the element; an
  // entity registered without one leaves the parser to the importer.
  registry.registerEntity("Fragment", {.ruvXMLReading = RuvXMLEntityReading{}});
}

std::vector<XMLImporter::TopLevelEntity> specimenEntityTable() { return {{"Specimen", "Importing a Specimen"}}; }

std::string ruvXMLDocument(std::string_view elements) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<ruvXML documentType=\"Tessivane XML\">\n" +
         std::string(elements) + "\n</ruvXML>";
}

std::filesystem::path writeTextFile(const std::filesystem::path& path, std::string_view text) {
  // Binary mode keeps the bytes as given, which matters for documents with deliberately broken
  // UTF-8. An existing file is emptied first, so a path can be written again.
  std::ofstream file(path, std::ios::binary);
  file << text;
  EXPECT_TRUE(file.good()) << path;
  return path;
}

// ASSERT_* leave this function alone, not the test that called it. A caller that relies on a
// finished operation has to check for a fatal failure itself. The wait gives up after two minutes.
void runOperation(const std::shared_ptr<Operation>& operation) {
  OperationQueue queue;
  ASSERT_TRUE(queue.addOperation(operation).has_value());
  ASSERT_TRUE(MainQueue::shared().runUntil([&] { return operation->isFinished(); }, std::chrono::minutes(2)));
}

std::int64_t countUpdates(const RecordingProgressManager& progress, ProgressUpdate::Kind kind) {
  std::int64_t found = 0;
  for (const ProgressUpdate& update : progress.updates()) found += update.kind == kind;
  return found;
}

// Notices an earlier test left queued on the main queue go out before the recording starts.
DataLibraryChangedRecorder::DataLibraryChangedRecorder()
    : subscription_((drainMainQueue(), NotificationCenter::defaultCenter().addObserver(
          std::string(dataLibraryChangedNotification), nullptr, [this](const Notification& notice) {
            // The observer holds this, so a recorder must stay where it was built. notices_ is
            // declared before subscription_: it exists before the first notice can come and is
            // destroyed after the subscription. A notice without the key is still recorded, as an
            // empty list.
            std::vector<std::string> ids;
            if (const Value* inserted = notice.userInfo.find(insertedObjectIDsKey); inserted && inserted->arrayValue()) {
              // An ID that is not a string becomes "?", so the length of the list still matches
              // the notice.
              for (const Value& id : *inserted->arrayValue()) ids.push_back(id.stringValue() ? *id.stringValue() : "?");
            }
            notices_.push_back(std::move(ids));
          }))) {}

// A notice that was recorded earlier ends the wait at once; this does not wait for a further one.
bool DataLibraryChangedRecorder::waitForNotice() {
  return MainQueue::shared().runUntil([this] { return !notices_.empty(); }, std::chrono::seconds(20));
}

void DataLibraryChangedRecorder::drainMainQueue() {
  // One pass may run tasks that queue others, hence the loop until a pass has run none.
  while (MainQueue::shared().runPendingTasks() > 0) {
  }
}

}  // namespace tessivane::testing
