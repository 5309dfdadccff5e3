// IonGroupRuvXMLReader - an ion group's element and the ions archived in it.
#include "exchange/IonGroupRuvXMLReader.h"

#include "platform/store/ManagedObjectContext.h"
#include "stored/IonGroup.h"
#include "stored/groups/ArchivedObjectURIs.h"
#include "stored/ions/ChromatographicIonArchive.h"

namespace tessivane {
namespace {

// Turns the archive bytes that the generic reader has put on an ion group into live ions when the
// group's element ends. Missing, empty or undecodable bytes all give an empty set.
ChromatographicIonSet restoredIons(const IonGroup& group) {
  std::optional<ArchivedBytes> archive = group.ions();
  if (!archive || archive->bytes.empty()) return {};
  // Must outlive the decoding below, during which the peptide URIs are looked up in this store.
  ArchivedObjectURIScope scope(group.managedObjectContext()->persistentStoreCoordinator());
  Expected<ChromatographicIonSet> ions = unarchivedIonSet(archive->bytes);
  return ions ? std::move(*ions) : ChromatographicIonSet{};
}

}  // namespace

void IonGroupRuvXMLReader::endOwnElement(XMLParser& parser) {
  // restoredIons follows the context pointer unchecked, so a group without a context is skipped
  // here.
  if (auto* group = dynamic_cast<IonGroup*>(&object()); group != nullptr && group->managedObjectContext() != nullptr)
    group->setIonSet(restoredIons(*group));
  RuvXMLEntityReader::endOwnElement(parser);
}

}  // namespace tessivane
