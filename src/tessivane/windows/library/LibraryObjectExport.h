// LibraryObjectExport - "Export" of a library list: each selected object, in list order, goes to
// the export action of its class: a run as mzML, a search result as Mascot XML, an ion group and a
// spectrum as text. Other objects (search joins among them) are passed over. Each export asks for
// its file itself, so several objects are exported one after the other. Main thread.
#pragma once

#include <vector>

namespace tessivane {

class ExportActions;
class ManagedObject;

class LibraryObjectExport {
public:
  static void exportObjects(const std::vector<ManagedObject*>& objects, ExportActions& actions);
};

}  // namespace tessivane
