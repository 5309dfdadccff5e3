// DataPropertiesViewController - the lower half of a window's utility pane: a table of the
// properties of the stored object in focus, a name column and a value column
// ("attributeContent"). A value is text (on the text background only where it can be edited) or,
// for a property that lists related objects, a pop-up of that list. An edit writes through the
// property to the stored object; a number attribute refuses text that is no finite number and
// keeps its value, saying why in the cell's tool tip.
//
// The rows are the object's property descriptors, read again whenever its "propertiesDescription"
// changes. The object is held by a guarded handle: once it is deleted the table shows no rows and
// writes nothing. A LIBRARY entry of the source list shows its own two rows instead (its name and
// the number of its objects), read again as its objects change. Main thread.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <map>
#include <memory>
#include <string_view>

#include "foundations/PropertyDescriptor.h"
#include "platform/observe/Subscription.h"
#include "tessivane/displays/framework/ManagedObjectHandle.h"
#include "tessivane/ui/rules/ArrangedObjects.h"

class QTableView;

namespace tessivane {

class ArrayControllerModel;
class CellDelegate;
class ManagedObject;
class NumberFormatter;
class TableOfContentObject;

class DataPropertiesViewController {
public:
  static constexpr std::string_view nibName = "DataPropertiesView";
  static constexpr std::string_view propertyNameColumn = "propertyName";
  static constexpr std::string_view attributeContentColumn = "attributeContent";
  static constexpr std::string_view propertiesDescriptionKey = "propertiesDescription";

  DataPropertiesViewController();
  ~DataPropertiesViewController();
  DataPropertiesViewController(const DataPropertiesViewController&) = delete;
  DataPropertiesViewController& operator=(const DataPropertiesViewController&) = delete;

  // The table, made on the first call; the caller places it (the controller deletes it).
  QTableView* view();
  ArrayControllerModel& model() { return *model_; }

  // The object described; nullptr for none or once it is gone.
  ManagedObject* representedObject() const { return described_.get(); }
  void setRepresentedObject(ManagedObject* object);
  // Shows the rows of entry (none: no rows), its count written by countFormatter.
  void setRepresentedEntry(TableOfContentObject* entry, const NumberFormatter& countFormatter);
  // The rows: the described object's property descriptors.
  const ArrangedObjects<PropertyDescriptor>& propertiesController() const { return rows_; }

  // What the value cell of a row shows: text, or the list of a pop-up; nothing past the rows.
  QString valueText(std::size_t row) const;
  QStringList valueList(std::size_t row) const;
  bool showsPopUp(std::size_t row) const;
  bool isEditable(std::size_t row) const;
  // Writes text typed into the value cell of row; the reason of a refusal stays in its tool tip.
  void setValueText(std::size_t row, const QString& text);
  QString refusal(std::size_t row) const;

private:
  void reloadProperties();
  const PropertyDescriptor* descriptorAt(std::size_t row) const;

  ManagedObjectHandle described_;
  // The rows shown are an entry's, which need no stored object.
  bool showsEntry_ = false;
  ArrangedObjects<PropertyDescriptor> rows_;
  std::unique_ptr<ArrayControllerModel> model_;
  std::unique_ptr<CellDelegate> delegate_;
  QPointer<QTableView> view_;
  std::map<std::size_t, QString> refusals_;
  Subscription descriptionObservation_;
  Subscription deletionObservation_;
};

}  // namespace tessivane
