// What the tests of the ruvXML reader and its operations share: the reading of the test entities,
// their entity table, documents written to files, and a recorder of "dataLibraryChanged".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "platform/progress/ProgressUpdate.h"
#include "exchange/XMLImporter.h"

namespace tessivane {
class Operation;
class ProcessServices;
class RecordingProgressManager;
}  // namespace tessivane

namespace tessivane::testing {

// Registers the test entities' exchange with their ruvXML reading: a specimen reads its parts
// (elements "Part" and "LabelledPart", into "parts") and shows its label, a part reads its
// fragments (element "Fragment", linked by "part"); fragments read only their attributes.
void registerTestXMLReading(const ProcessServices& services);

// "Specimen" as the only top-level entity, with the information line "Importing a Specimen".
std::vector<XMLImporter::TopLevelEntity> specimenEntityTable();

// A ruvXML document around the given elements.
std::string ruvXMLDocument(std::string_view elements);
// Writes text to path and answers path.
std::filesystem::path writeTextFile(const std::filesystem::path& path, std::string_view text);

// Adds operation to a queue of its own and runs the main queue until it has finished.
void runOperation(const std::shared_ptr<Operation>& operation);
// How many updates of kind the progress manager received.
std::int64_t countUpdates(const RecordingProgressManager& progress, ProgressUpdate::Kind kind);

// Keeps the "insertedObjectIDs" of every "dataLibraryChanged" posted while it lives.
class DataLibraryChangedRecorder {
public:
  DataLibraryChangedRecorder();
  // Runs the main queue until a notice has come (true) or a few seconds have passed (false).
  bool waitForNotice();
  // Runs the main queue until nothing is left to run.
  void drainMainQueue();
  std::vector<std::vector<std::string>> notices() const { return notices_; }

private:
  std::vector<std::vector<std::string>> notices_;
  Subscription subscription_;
};

}  // namespace tessivane::testing
