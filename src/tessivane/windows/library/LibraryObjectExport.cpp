// LibraryObjectExport - the export of the objects selected in a library list.
#include "tessivane/windows/library/LibraryObjectExport.h"

#include <typeinfo>

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/SpectrumSingle.h"
#include "tessivane/displays/framework/ExportActions.h"

namespace tessivane {

// The first matching class decides, so each object is exported at most once, and the order of
// objects is the order of the exports. Null entries are skipped.
void LibraryObjectExport::exportObjects(const std::vector<ManagedObject*>& objects, ExportActions& actions) {
  for (ManagedObject* object : objects) {
    if (object == nullptr) continue;
    if (auto* chromatogram = dynamic_cast<Chromatogram*>(object)) {
      actions.exportChromatogramInMZMLFormat(chromatogram);
    } else if (typeid(*object) == typeid(DatabaseSearchResult)) {
      // typeid compares the exact class, where dynamic_cast would also accept subclasses: an
      // object of a class derived from DatabaseSearchResult is not exported as Mascot XML. The
      // exact match is also what makes the static_cast valid.
      actions.exportDatabaseSearchResultInMascotXMLFormat(static_cast<DatabaseSearchResult*>(object));
    } else if (auto* group = dynamic_cast<IonGroup*>(object)) {
      actions.exportIonGroupInTextFormat(group);
    } else if (auto* spectrum = dynamic_cast<SpectrumSingle*>(object)) {
      actions.exportSpectrumInTextFormat(spectrum);
    }
  }
}

}  // namespace tessivane
