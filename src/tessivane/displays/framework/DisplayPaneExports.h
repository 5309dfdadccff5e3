// DisplayPaneExports - the export of a pane's one stored object as a ruvXML or ruvTxt document,
// after a save panel on the pane's window, with an alert that tells how it went. What differs from
// kind to kind (the entity, the texts) stands in the table of displays/actions/rules/PaneExports.h;
// the object and its name come from the pane's hooks (exportedObject, exportedObjectName). Owned by
// its pane; main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

class QWidget;

namespace tessivane {

class DisplayPane;
class ManagedObject;

class DisplayPaneExports {
public:
  explicit DisplayPaneExports(DisplayPane& pane);

  // The export of the selector's format, when the kind has one: a save panel as a sheet on the
  // window, proposing "<kind>-<name>"; nothing without a manager, an object of the member's entity
  // or a window.
  bool exportsFor(std::string_view selector) const;
  // Whether the export of the selector's format would open its save panel now: the kind has one,
  // and there are a manager, an object of the member's entity and a window.
  bool canAct(std::string_view selector) const;
  void exportShownObject(std::string_view selector);
  // The save panel of the selector's export; chosen gets the file and the window once the user
  // confirmed one. False when the export does nothing (no manager, object or window).
  using FileChosen = std::function<void(const std::filesystem::path& file, QWidget* window)>;
  bool runSavePanel(std::string_view selector, FileChosen chosen);
  // The end of the export's save panel: writes object into file (nothing without either) and tells
  // the result in an alert on window. Whether the write succeeded.
  static bool finishSavePanel(std::string_view paneClass, std::string_view selector, ManagedObject* object,
                              const std::filesystem::path& file, QWidget* window);

private:
  DisplayPane& pane_;
};

}  // namespace tessivane
