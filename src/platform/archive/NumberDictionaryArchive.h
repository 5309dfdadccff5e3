// NumberDictionaryArchive - the archive of a dictionary whose values are all numbers (a table of
// quantities by key), written and read without a value tree. Kept in thousands of rows and
// rewritten for many of them at once, such tables cost more to take apart and put together again
// through ArchiveValue than the work done on their numbers.
//
// The bytes written are those KeyedArchiver::archivedData writes for the same dictionary of
// doubles. The reader takes only that form and answers false for any other, which
// KeyedUnarchiver then reads in full.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Value.h"

namespace tessivane {

struct ArchivedNumberEntry {
  std::string_view key;
  double value = 0.0;
};

// The archive of entries, which must come in increasing byte order of their keys, each key once
// and none beginning with "$".
Data archivedNumberDictionary(std::span<const ArchivedNumberEntry> entries);

// The entries of an archive in the form archivedNumberDictionary writes, in their order, the keys
// viewing bytes; false, with entries cleared, for any other form.
bool readArchivedNumberDictionary(std::span<const std::uint8_t> bytes, std::vector<ArchivedNumberEntry>& entries);

}  // namespace tessivane
