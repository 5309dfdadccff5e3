// XMLExportFileName - the files of the batch ruvXML export: "<Kind>-<Name>.ruvXML" in the chosen
// folder, never one that exists already.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/Error.h"

namespace tessivane {

// "<kind>-<name>" as one safe component of a path: "/", "\\", ":", NUL and the other control characters become
// "-", a leading "." becomes "-" (no hidden file, no "." or ".."), and a long name is cut at a
// character boundary so that a suffix and the extension still fit the file system's limit.
std::string ruvXMLExportBaseName(std::string_view kind, std::string_view name);

// Creates an empty file in folder under the first free name of "<baseName>.ruvXML",
// "<baseName>_0.ruvXML", "<baseName>_1.ruvXML" and so on, exclusively (a file that appears meanwhile
// is never taken over), and answers its path. The caller writes the document over it, or removes it
// when the write fails. An error names the folder and the cause (no such folder, no permission...).
[[nodiscard]] Expected<std::filesystem::path> reserveRuvXMLExportFile(const std::filesystem::path& folder,
                                                                      std::string_view baseName);

}  // namespace tessivane
