// ResidueLibraryFile - the residue library file ("aaLibrary").
#include "numerics/chemistry/ResidueLibraryFile.h"

#include <fstream>

#include <fmt/core.h>

#include "numerics/LogCategory.h"
#include "numerics/chemistry/ChemistryArchiveTypes.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/core/Log.h"
#include "platform/core/ValueCodec.h"

namespace tessivane::residue_library_file {
namespace {

// The outer dictionary holds just one nested dictionary, and each residue list sits in it as a
// single block of data, so small limits are enough. The residues inside a block are decoded later,
// by decodeList.
DecodeLimits fileLimits() { return DecodeLimits{.maxBytes = maxFileBytes, .maxDepth = 8, .maxElements = 64}; }

// Serves both list types. The elements keep their order, and an empty list still gives an archive
// of an empty array.
template <typename List>
Data archivedList(const List& residues) {
  ArchiveValue::Array array;
  array.reserve(residues.size());
  for (const auto& residue : residues) array.emplace_back(residue);
  return KeyedArchiver::archivedData(ArchiveValue(std::move(array)));
}

// The elements of an archived array, each of type T; an error for anything else.
template <typename T>
Expected<std::vector<std::shared_ptr<T>>> decodeList(const Data& bytes) {
  registerChemistryArchiveTypes();
  // Both type names are admitted whichever T is asked for, because a modified residue refers to
  // the residue it is based upon. The check of each element against T follows in the loop.
  Expected<ArchiveValue> root =
      KeyedUnarchiver::unarchivedValue(bytes, {Residue::typeName, ModifiedResidue::typeName});
  if (!root) return unexpected(root.error());
  const ArchiveValue::Array* array = root->arrayValue();
  if (array == nullptr) return unexpected(Error::malformedInput("the archive holds no list of residues"));
  std::vector<std::shared_ptr<T>> residues;
  for (const ArchiveValue& element : *array) {
    std::shared_ptr<T> residue = element.objectAs<T>();
    // One element of another type rejects the whole list, so a caller never receives part of one.
    if (!residue) return unexpected(Error::malformedInput(fmt::format("the list holds something other than a {}", T::typeName)));
    residues.push_back(std::move(residue));
  }
  return residues;
}

template <typename T>
std::vector<std::shared_ptr<T>> listFromEntry(const Value* entry) {
  if (entry == nullptr) return {};
  const Data* bytes = entry->dataValue();
  if (bytes == nullptr) {
    logWarning(numericsLogCategory, "a residue list entry of the library file is not data; it is read as empty");
    return {};
  }
  // Empty data counts as an empty list and returns before the unarchiver could reject it and cause
  // a warning.
  if (bytes->empty()) return {};
  Expected<std::vector<std::shared_ptr<T>>> residues = decodeList<T>(*bytes);
  if (residues) return std::move(*residues);
  // The failure ends here as a log line. A caller that must tell an unreadable list from an empty
  // one has to ask entriesAreReadable first.
  logWarning(numericsLogCategory,
             fmt::format("unreadable residue list, read as empty: {}", residues.error().description()));
  return {};
}

// True for an absent or empty entry and for one that holds a readable list.
template <typename T>
bool isReadableEntry(const Value* entry) {
  if (entry == nullptr) return true;
  const Data* bytes = entry->dataValue();
  // Decodes the whole list and discards it, so checking and then loading a library decodes each
  // list twice.
  return bytes != nullptr && (bytes->empty() || decodeList<T>(*bytes).has_value());
}

}  // namespace

bool entriesAreReadable(const Value::Dictionary& contents) {
  auto entry = [&](std::string_view key) -> const Value* {
    auto found = contents.find(key);
    return found != contents.end() ? &found->second : nullptr;
  };
  const Value* termini = entry(terminiKey);
  // An absent key passes, so contents with none of the keys are readable too; presence has to be
  // tested separately.
  return isReadableEntry<Residue>(entry(standardAminoAcidsKey)) &&
         isReadableEntry<ModifiedResidue>(entry(modifiedAminoAcidsKey)) &&
         isReadableEntry<ModifiedResidue>(termini != nullptr ? termini->find(nTerminusKey) : nullptr) &&
         isReadableEntry<ModifiedResidue>(termini != nullptr ? termini->find(cTerminusKey) : nullptr);
}

Expected<Data> readBytes(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  // Must precede the size check: on failure file_size returns the largest uintmax_t, which would
  // be reported as a file that is too large.
  if (error) return unexpected(Error::io(fmt::format("cannot read \"{}\": {}", file.string(), error.message())));
  // Checked before the buffer is allocated. The limit is 64 * 1,048,576 = 67,108,864 bytes, and a
  // file of exactly that size is still read.
  if (size > maxFileBytes) {
    return unexpected(Error::limitExceeded(fmt::format("\"{}\" is too large for a residue library", file.string())));
  }
  std::ifstream stream(file, std::ios::binary);
  Data bytes(static_cast<std::size_t>(size));
  stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The file may change after its size was taken. If it shrank, read comes up short and the stream
  // fails; if it grew, peek finds another byte. A file that could not be opened also ends here.
  if (!stream || stream.peek() != std::ifstream::traits_type::eof()) {
    return unexpected(Error::io(fmt::format("cannot read \"{}\" whole", file.string())));
  }
  return bytes;
}

std::optional<Value::Dictionary> decodeContents(std::span<const std::uint8_t> bytes) {
  Expected<Value> contents = decodeCbor(bytes, fileLimits());
  // The decoding error is dropped, so broken CBOR and a valid value of another kind look the same
  // to the caller.
  if (!contents || contents->dictionaryValue() == nullptr) return std::nullopt;
  return std::move(*contents->dictionaryValue());
}

Data encodeContents(const Value::Dictionary& contents) { return encodeCbor(Value(contents)); }

Data archivedResidues(const Residues& residues) { return archivedList(residues); }
Data archivedResidues(const ModifiedResidues& residues) { return archivedList(residues); }

Residues unarchivedResidues(const Value* entry) { return listFromEntry<Residue>(entry); }
ModifiedResidues unarchivedModifiedResidues(const Value* entry) { return listFromEntry<ModifiedResidue>(entry); }

}  // namespace tessivane::residue_library_file
