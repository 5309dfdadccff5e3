// ResidueLibraryFile - the residue library file ("aaLibrary"): a CBOR dictionary whose entries are
// keyed archives of residue lists:
//   "Standard Amino Acids": data, "Modified Amino Acids": data,
//   "Termini": {"N-Terminus": data, "C-Terminus": data}
// Files are outside input: their size and nesting are bounded before decoding, and the archives
// may hold nothing but arrays of "Residue" and "ModifiedResidue" objects.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "numerics/chemistry/ModifiedResidue.h"
#include "numerics/chemistry/Residue.h"
#include "platform/core/Error.h"
#include "platform/core/Value.h"

namespace tessivane::residue_library_file {

inline constexpr std::string_view standardAminoAcidsKey = "Standard Amino Acids";
inline constexpr std::string_view modifiedAminoAcidsKey = "Modified Amino Acids";
inline constexpr std::string_view terminiKey = "Termini";
inline constexpr std::string_view nTerminusKey = "N-Terminus";
inline constexpr std::string_view cTerminusKey = "C-Terminus";

// Library files larger than this are not read.
inline constexpr std::size_t maxFileBytes = std::size_t{64} << 20;

// The bytes of a file, refused beyond maxFileBytes.
[[nodiscard]] Expected<Data> readBytes(const std::filesystem::path& file);

// The dictionary the bytes encode; nothing for bytes that are no dictionary.
std::optional<Value::Dictionary> decodeContents(std::span<const std::uint8_t> bytes);
Data encodeContents(const Value::Dictionary& contents);

Data archivedResidues(const Residues& residues);
Data archivedResidues(const ModifiedResidues& residues);

// True when every residue list of the contents can be read (absent and empty lists can).
bool entriesAreReadable(const Value::Dictionary& contents);

// The list an entry holds: empty for an absent entry, empty data or data that is not an archive
// of such residues (an unreadable entry is logged).
Residues unarchivedResidues(const Value* entry);
ModifiedResidues unarchivedModifiedResidues(const Value* entry);

}  // namespace tessivane::residue_library_file
