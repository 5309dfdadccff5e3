// PrecursorListExchange - precursor lists with their candidates in the exchange formats.
#include "exchange/PrecursorListExchange.h"

#include <any>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "exchange/LogCategory.h"
#include "platform/core/Log.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/PrecursorList.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/markers/CorrelatedPrecursorArchive.h"
#include "exchange/AttributeRestorer.h"
#include "exchange/AttributeTextCoding.h"
#include "exchange/AttributeTextSetters.h"
#include "exchange/CorrelatedPrecursorRuvTxtRecord.h"
#include "exchange/ExchangeRegistry.h"
#include "exchange/PrecursorListRuvTxtReader.h"
#include "exchange/RuvTxtBlocks.h"
#include "exchange/RuvTxtReaderRegistry.h"
#include "exchange/RuvTxtRowProvider.h"

namespace tessivane {
namespace {

constexpr std::string_view precursorListEntityName = "PrecursorList";

// The candidates of an archive as restored by the attribute's transformer; none for anything else.
Expected<CorrelatedPrecursorArray> restoredCandidates(const PropertyValue& value, ManagedObjectContext* context) {
  const std::any* held = std::get_if<std::any>(&value);
  const ArchivedBytes* archive = held != nullptr ? std::any_cast<ArchivedBytes>(held) : nullptr;
  if (archive == nullptr) return unexpected(Error::malformedInput("no archive of precursor candidates"));
  ArchivedObjectURIScope scope(context != nullptr ? context->persistentStoreCoordinator() : nullptr);
  return unarchivedCorrelatedPrecursors(archive->bytes);
}

// The restore of "correlatedPrecursors": the candidates decoded (candidates only, their object
// URIs resolved in the list's store) and handed to the list's setter, which points each at the
// list. Text that is no Base64 leaves the candidates as they are; bytes that are no archive of
// candidates leave the list without any.
void restoreArchivedCandidatesOfList(ManagedObject& object, std::string_view base64) {
  auto* list = dynamic_cast<PrecursorList*>(&object);
  const AttributeDescription* attribute = object.entity().attribute(PrecursorList::Keys::correlatedPrecursors);
  if (list == nullptr || attribute == nullptr) return;
  std::optional<PropertyValue> value = attributeValueFromText(*attribute, base64);
  if (!value) return;
  Expected<CorrelatedPrecursorArray> candidates = restoredCandidates(*value, list->managedObjectContext());
  if (!candidates) {
    logWarning(exchangeLogCategory,
               fmt::format("The precursor candidates of an imported precursor list cannot be read: {}",
                           candidates.error().message()));
    list->setCorrelatedPrecursors(std::nullopt);
    return;
  }
  list->setCorrelatedPrecursors(std::move(*candidates));
}

ExchangeEntity precursorListExchangeEntity() {
  return ExchangeEntity{.rowProvider = &appendPrecursorListRuvTxtRows};
}

}  // namespace

void registerPrecursorListExchange(ExchangeRegistry& exchange, RuvTxtReaderRegistry& readers,
                                   AttributeTextSetters& setters) {
  exchange.registerEntity(std::string(precursorListEntityName), precursorListExchangeEntity());
  readers.registerReader(std::string(precursorListEntityName), std::make_shared<const PrecursorListRuvTxtReader>());
  setters.registerSetter(std::string(precursorListEntityName), std::string(PrecursorList::Keys::correlatedPrecursors),
                         &restoreArchivedCandidatesOfList);
}

void appendPrecursorListRuvTxtRows(ManagedObject& object, RuvTxtContainment, RuvTxtBlocks& blocks) {
  appendRuvTxtObjectLine(object, nullptr, RuvTxtContainment{"PrecursorListGroup", "precursorLists"}, blocks);
  auto* list = dynamic_cast<PrecursorList*>(&object);
  if (list == nullptr) return;
  const std::optional<CorrelatedPrecursorArray> candidates = list->correlatedPrecursors();
  if (!candidates) return;
  for (const std::shared_ptr<CorrelatedPrecursor>& candidate : *candidates) {
    RuvTxtAttributeRows rows = correlatedPrecursorRuvTxtRepresentation(*candidate, list->managedObjectContext());
    blocks.appendLine(correlatedPrecursorRowName, precursorListEntityName, PrecursorList::Keys::correlatedPrecursors,
                      rows.entityName, rows.headerRow, std::move(rows.valueRow));
  }
}

}  // namespace tessivane
