// FolderXMLExport - the lists' export of their selected stored objects into a folder, one ruvXML
// file each: the folder is chosen in a panel shown as a sheet on the list's window, the files are
// written in the background by an XMLExportOperation that gets object IDs only (never objects of
// the main context) with its progress window, and the outcome is told in an alert on the window
// once the operation has ended. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "foundations/ProcessServices.h"
#include "platform/core/Error.h"
#include "platform/store/ManagedObjectID.h"

class QWidget;

namespace tessivane {

namespace FolderXMLExport {

// Asks for the folder, then exports objectIDs into it (an empty list still asks and reports 0).
void chooseFolderAndExport(QWidget* window, ProcessServices services, std::vector<ManagedObjectID> objectIDs);
// Starts the export into folder; the report comes to window from the main queue once it ended.
// False when the operation could not be queued.
bool exportIntoFolder(QWidget* window, ProcessServices services, std::vector<ManagedObjectID> objectIDs,
                      std::filesystem::path folder);
// The report of an ended export as an alert sheet on window: cancelled, the count of files, the
// one error, or the list of several.
void report(QWidget* window, bool cancelled, std::int64_t exportedFiles, std::span<const Error> errors);

}  // namespace FolderXMLExport
}  // namespace tessivane
