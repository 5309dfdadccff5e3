// ProteinQuantityDictionary - the stored quantities of a protein (ProteinID, ProteinIDJoined,
// Protein): numbers keyed by a chromatogram's URI, alone (the protein's own quantity there) or
// followed by the separator "-@@-" and the URI of a reference object (its quantity with respect to
// a reference group).
//
// The attribute holds a keyed archive of the dictionary. An archive that cannot be read, and
// entries that are no numbers, count as absent (logged). Used on the thread of the protein's context.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/NumberDictionaryArchive.h"
#include "stored/ArchivedBytes.h"

namespace tessivane {

class Chromatogram;
class ManagedObject;
class ManagedObjectContext;

using ProteinQuantityMap = std::map<std::string, double, std::less<>>;

// The separator between the chromatogram's URI and the reference's: that of the program whose
// services are lent to the store of context ("-@@-" when none were).
std::string_view proteinQuantityURISeparator(const ManagedObjectContext* context);
// The key of a chromatogram's quantity, with respect to reference when given.
std::string proteinQuantityKey(const ManagedObject& chromatogram, const ManagedObject* reference = nullptr);

// The quantity stored under chromatogram's key (with respect to referenceGroup when given); 0 for no
// chromatogram, none when nothing is stored.
std::optional<double> storedProteinQuantity(const ProteinQuantityMap& quantities, const Chromatogram* chromatogram,
                                            const ManagedObject* referenceGroup);

ProteinQuantityMap decodedProteinQuantities(const std::optional<ArchivedBytes>& archive, const ManagedObject& owner);
ArchivedBytes archivedProteinQuantities(const ProteinQuantityMap& quantities);

// A protein's stored quantities with some values set, read and written without a map: the
// archive's own entries are viewed in its bytes, which must stay as they are until the edit is
// archived or read anew. Reused from protein to protein, an edit keeps its memory.
class ProteinQuantityEdit {
public:
  // Reads the quantities as decodedProteinQuantities does (logging what it logs).
  void read(const std::optional<ArchivedBytes>& archive, const ManagedObject& owner);
  // Sets the value under key; key's characters must outlive the edit's next read.
  void set(std::string_view key, double value);
  // False when the quantities equal those read (a NaN equals nothing, so a table holding one
  // always counts as changed).
  bool changed() const;
  // What archivedProteinQuantities writes for the quantities.
  ArchivedBytes archived() const;

private:
  std::vector<ArchivedNumberEntry> read_;
  std::vector<ArchivedNumberEntry> entries_;
  ProteinQuantityMap decoded_;  // the keys of an archive in another form
};

// The object named by the part of key before the first separator (the whole key without one);
// nullptr when it names no existing object of the context's store.
ManagedObject* objectOfProteinQuantityKey(ManagedObjectContext& context, std::string_view key);

// The user defaults that choose and show protein quantities (all on unless set off).
bool proteinQuantityByNormalizedPeptideSum();
bool referenceQuantityIsMedianOfRelativePeptideQuantities();
bool displayNormalizedProteinQuantities();

}  // namespace tessivane
