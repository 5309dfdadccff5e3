// MolecularReferenceRuvTxtReader - a molecular reference's line.
#include "exchange/MolecularReferenceRuvTxtReader.h"

#include <algorithm>

#include "foundations/ProcessDelegateProtocol.h"
#include "foundations/ProcessServices.h"
#include "numerics/chemistry/Residue.h"
#include "numerics/chemistry/ResidueLibrary.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/store/ManagedObject.h"
#include "stored/MolecularReference.h"
#include "exchange/MolecularReferenceExchange.h"
#include "exchange/RuvTxtErrors.h"
#include "exchange/RuvTxtImporterError.h"

namespace tessivane {
namespace {

// Reads a molecular reference's line, links the reference to its group and hands on to the next
// line's object. Generic attributes are restored first, without the residue and colour columns,
// which need their own conversion: a residue code is looked up in the residue library and
// archived, a colour is parsed from its text. Only then does the importer move on, so everything
// set on the reference comes from its own line.
bool isOwnReferenceColumn(std::string_view name) {
  return name == molecularReferenceResidueColumn || name == molecularReferenceColorColumn;
}

// The residue with that code in the residue library of the program whose store holds reference;
// nullptr when there is none. Read from the library's snapshot: the reader runs on the import's thread.
std::shared_ptr<Residue> libraryResidueWithCode(const MolecularReference& reference, std::string_view code) {
  const std::optional<ProcessServices> services = ProcessServices::of(reference.managedObjectContext());
  ResidueLibrary* library = services ? services->delegate().residueLibrary() : nullptr;
  if (library == nullptr || code.empty()) return nullptr;
  // The local pointer keeps the snapshot alive during the search. Empty entries are passed over,
  // and the first residue with the code wins.
  const std::shared_ptr<const ResidueLibrarySnapshot> snapshot = library->snapshot();
  for (const std::shared_ptr<Residue>& residue : snapshot->residues())
    if (residue && residue->code() == code) return residue;
  return nullptr;
}

}  // namespace

MolecularReferenceRuvTxtReader::MolecularReferenceRuvTxtReader()
    : RuvTxtEntityReader(Options{.containment = Containment::linked}) {}

Expected<void> MolecularReferenceRuvTxtReader::readRuvTxtObject(ManagedObject& object,
                                                                RuvTxtImporterProtocol& importer) const {
  // Cleared first, so that each early return below leaves no next object set.
  importer.setNextReader(std::nullopt);
  Expected<const ManagedObjectModel*> model = readingModel(importer);
  if (!model) return unexpected(model.error());
  Expected<RuvTxtCells> cells = currentCells(importer);
  if (!cells) return unexpected(cells.error());
  if (cells->empty()) return {};
  // The first three cells are the entity, its container and the relationship; a line without them
  // cannot be linked.
  if (cells->size() < 3) return unexpected(RuvTxtImporterError::readerError(ruvtxt::tooFewColumnsError()));

  const EntityDescription& entity = object.entity();
  Expected<std::vector<AttributeText>> texts = attributeTexts(
      *cells, importer.headerComponents(), [&](std::string_view name) { return entity.attribute(name) != nullptr; },
      objectNameForMessages(object), false);
  if (!texts) return unexpected(texts.error());
  // The entity may have attributes of these names too; their cells hold a code and a colour text,
  // not generic attribute values.
  std::erase_if(*texts, [](const AttributeText& text) { return isOwnReferenceColumn(text.name); });
  restoreAttributes(object, *texts);
  if (auto* reference = dynamic_cast<MolecularReference*>(&object)) readResidueAndColor(*reference, *cells, importer);
  if (Expected<void> linked = linkToTopContainer(object, *cells, importer); !linked) return linked;

  const RuvTxtCells next = moveToNextLine(importer);
  if (next.empty()) return {};
  if (next.size() < 3) return unexpected(RuvTxtImporterError::readerError(ruvtxt::tooFewColumnsError()));
  // An empty entity cell ends the run of objects without an error.
  if (next[0].empty()) return {};
  return handOnToNextObject(importer, **model, next[0]);
}

void MolecularReferenceRuvTxtReader::readResidueAndColor(MolecularReference& reference, const RuvTxtCells& cells,
                                                         const RuvTxtImporterProtocol& importer) {
  const std::span<const std::string_view> header = importer.headerComponents();
  // Stops at the shorter of line and header: with 8 header names and 6 cells, only the columns 3
  // to 5 are looked at.
  const std::size_t columns = std::min(cells.size(), header.size());
  for (std::size_t index = 3; index < columns; ++index) {
    if (header[index] == molecularReferenceResidueColumn) {
      std::shared_ptr<Residue> residue = libraryResidueWithCode(reference, cells[index]);
      std::optional<ArchivedBytes> archived;
      if (residue) archived = ArchivedBytes{KeyedArchiver::archivedDataWithRootObject(*residue)};
      // Set even when no residue was found, so an empty or unknown code removes the residue the
      // reference had.
      reference.setResidueBasedUpon(std::move(archived));
    } else if (header[index] == molecularReferenceColorColumn) {
      // Unlike the residue, a colour text that cannot be read leaves the present colour in place.
      if (std::optional<Color> color = molecularReferenceColorFromText(cells[index])) reference.setColor(*color);
    }
  }
}

}  // namespace tessivane
