// RuvTxtDocumentWriter - writeRuvTxtDocument: the ruvTxt document of one stored object.
//
// The document, in UTF-8: the header line ("Object", "Container", "Container-Object Relationship",
// then the columns of each entity in the order the entities first occur), one line per object
// (ruvTxtRows, RuvTxtRowProvider.h), root first, and a last line of three tabs. Cells are separated
// by tabs and every line ends with a carriage return. The lines are laid out once all of them are
// known, so that each stands under the final header.
//
// Call on the thread of the object's context.
#pragma once

#include <filesystem>

#include "platform/core/Error.h"
#include "exchange/RuvTxtBlocks.h"

namespace tessivane {

class ManagedObject;

// Writes the document to destination atomically: the file is written under a temporary name and
// renamed over destination, so a failure leaves an existing file as it was. The error of the
// file system is answered.
[[nodiscard]] Expected<void> writeRuvTxtDocument(ManagedObject& object, const std::filesystem::path& destination);

// Hands the document to sink in pieces; answers the first error of the sink.
[[nodiscard]] Expected<void> writeRuvTxtDocument(ManagedObject& object, const RuvTxtBlocks::Sink& sink);

}  // namespace tessivane
