// SearchResultImportMark - the marks of search result imports, one file for each result.
#include "foundations/SearchResultImportMark.h"

#include <fmt/format.h>

#include "foundations/DataLibrary.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectID.h"

namespace tessivane {

// Gives the import mark of a search result a path that follows from the result alone: folder finds
// or makes the directory of marks, fileOf builds the file name from entity name and primary key,
// and place joins the two and hands the path to ImportMark. When the directory cannot be had, its
// error is passed on and no mark is placed.
Expected<std::filesystem::path> SearchResultImportMark::folder(const DataLibrary& library) {
  Expected<std::filesystem::path> temporary = library.URLforTemporaryDataFolder();
  if (!temporary) return unexpected(temporary.error());
  const std::filesystem::path marks = *temporary / std::string(folderName);
  std::error_code error;
  std::filesystem::create_directory(marks, error);
  // create_directory reports no error for a directory that is already there, so a folder left by
  // an earlier import passes. A symbolic link is refused even when it leads to a directory.
  if (error || std::filesystem::is_symlink(marks) || !std::filesystem::is_directory(marks))
    return unexpected(Error::io(fmt::format("{}: the folder of import marks cannot be made{}", marks.string(),
                                            error ? ": " + error.message() : std::string())));
  return marks;
}

std::filesystem::path SearchResultImportMark::fileOf(const std::filesystem::path& folder, const ManagedObjectID& result) {
  return folder / fmt::format("{}-p{}{}", result.entity().name(), result.primaryKey(), fileExtension);
}

Expected<ImportMark> SearchResultImportMark::place(const DataLibrary& library, const ManagedObjectID& result) {
  Expected<std::filesystem::path> marks = folder(library);
  if (!marks) return unexpected(marks.error());
  return ImportMark::place(fileOf(*marks, result), result.uriRepresentation());
}

}  // namespace tessivane
