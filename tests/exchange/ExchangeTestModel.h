// The exchange tests' model and store: an entity with one attribute of each type, nested to-many
// relationships and a sub-entity, on a store file in a temporary folder.
//
//   Specimen 1---* Part 1---* Fragment          Part <- LabelledPart
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/ProcessServices.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PersistentContainer.h"
#include "platform/xml/XMLElement.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "support/TemporaryFolder.h"
#include "support/foundations/TestProcessDelegate.h"

namespace tessivane::testing {

// Registered with no value transformer: its values are never written and restore as nil.
inline constexpr std::string_view unregisteredTransformerName = "NoSuchExchangeTransformer";

std::shared_ptr<const ManagedObjectModel> exchangeTestModel();

// Registers the exchange of the test entities with services, replacing what a test registered
// before: a specimen carries its parts (ruvXML container "partList"), a part its fragments
// ("fragmentList"), in both formats; fragments carry nothing.
void registerTestExchange(const ProcessServices& services);

// A store of the exchange test model in a fresh folder, lent the services of a test delegate, and
// helpers to fill its main context.
class ExchangeStoreTest : public ::testing::Test {
protected:
  // Opens the store, lends it the delegate's services and registers the test exchange there.
  void SetUp() override;

  const ProcessServices& services() const { return delegate_.services(); }
  ExchangeRegistry& exchangeRegistry() const { return services().registry<ExchangeRegistry>(); }
  RuvTxtReaderRegistry& readerRegistry() const { return services().registry<RuvTxtReaderRegistry>(); }

  ManagedObjectContext& context() { return container_->viewContext(); }
  ManagedObject& insert(std::string_view entityName);
  // Sets key or fails the test.
  void set(ManagedObject& object, std::string_view key, PropertyValue value);
  PropertyValue get(ManagedObject& object, std::string_view key);
  // Adds member to object's to-many relationship.
  void add(ManagedObject& object, std::string_view relationship, ManagedObject& member);

  TemporaryFolder folder_;
  TestProcessDelegate delegate_;  // holds no store: the container's is lent its services
  std::unique_ptr<PersistentContainer> container_;
};

// Equal values of the same kind; NaN equals NaN, a PeakList compares by its positions.
bool sameExchangeValue(const PropertyValue& a, const PropertyValue& b);
std::string describeExchangeValue(const PropertyValue& value);

// The element tree of an XML document (text content of mixed elements is kept as it comes).
Expected<XMLElement> parseElementTree(std::string_view document);

// The ruvXML document of object as one text.
std::string ruvXMLDocumentText(ManagedObject& object, std::size_t pieceBytes = 1 << 20);
// The ruvTxt document of object as one text.
std::string ruvTxtDocumentText(ManagedObject& object);

// Restores object from an element as the ruvXML readers do: its XML attributes, then each child
// element's text.
void restoreFromElement(ManagedObject& object, const XMLElement& element);

// The lines of a ruvTxt document (split at carriage returns; the empty piece after the last one
// is dropped), each split at tabs.
std::vector<std::vector<std::string>> ruvTxtCells(std::string_view document);

std::string fileText(const std::filesystem::path& path);
// The names in a folder.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// Limits the size of files this process writes for its scope, so that a write beyond it fails
// part way (with SIGXFSZ ignored, as a write error).
class FileSizeLimitScope {
public:
  explicit FileSizeLimitScope(std::size_t bytes);
  ~FileSizeLimitScope();
  FileSizeLimitScope(const FileSizeLimitScope&) = delete;
  FileSizeLimitScope& operator=(const FileSizeLimitScope&) = delete;

private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace tessivane::testing
