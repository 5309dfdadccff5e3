// DataPropertiesViewController - the properties of the object in focus.
#include "tessivane/windows/library/DataPropertiesViewController.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>
#include <any>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/AttributeDescription.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObject.h"
#include "stored/StoredObject.h"
#include "tessivane/application/TableOfContentObject.h"
#include "tessivane/ui/ArrayControllerModel.h"
#include "tessivane/ui/CellDelegate.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/library/rules/PropertyEdit.h"

namespace tessivane {
namespace {

// Used twice, for the model's column descriptor and for the table's first column in view(), so
// both start from the same width.
constexpr int propertyNameColumnWidth = 150;

// The pointer form of any_cast gives null on another type instead of throwing. The result points
// into content, so the caller keeps the std::any in a local for as long as the text is read.
const std::string* textContent(const std::any& content) {
  return std::any_cast<std::string>(&content);
}

// Works as textContent does, for a list: null when content is empty or holds another type, and
// valid only while content lives.
const std::vector<std::string>* listContent(const std::any& content) {
  return std::any_cast<std::vector<std::string>>(&content);
}

// The value a descriptor shows: its attribute content, else its relationship content.
std::any shownContent(const PropertyDescriptor& descriptor) {
  // The choice rests on whether the std::any holds something, not on what it holds: an attribute
  // whose text is "" still counts as content and keeps the relationship from being asked.
  std::any content = descriptor.attributeContent();
  return content.has_value() ? content : descriptor.relationshipContent();
}

// The attribute an edit of descriptor writes, when it writes to a stored attribute.
const AttributeDescription* editedAttribute(const PropertyDescriptor& descriptor) {
  // any_cast matches the exact type, so an object stored under a derived pointer type is not found
  // here. Hence two null checks: the first for a descriptor that represents something else, the
  // second for one that holds a null ManagedObject pointer.
  ManagedObject* const* stored = std::any_cast<ManagedObject*>(&descriptor.representedObject());
  if (stored == nullptr || *stored == nullptr) return nullptr;
  return (*stored)->entity().attribute(descriptor.attributeKey());
}

}  // namespace

// The model keeps no rows of its own: it asks rows_ for the count, and the column functions look
// each row up when called. They capture this, which holds because the controller cannot be copied
// and owns the model.
DataPropertiesViewController::DataPropertiesViewController()
    : model_(std::make_unique<ArrayControllerModel>([this] { return rows_.count(); })),
      delegate_(std::make_unique<CellDelegate>()) {
  showArrangedObjects(*model_, rows_);
  model_->setColumns({
      ColumnDescriptor{.identifier = std::string(propertyNameColumn),
                       .title = QStringLiteral("Property"),
                       .value =
                           [this](std::size_t row) {
                             const PropertyDescriptor* descriptor = descriptorAt(row);
                             return descriptor != nullptr ? QString::fromStdString(descriptor->propertyName())
                                                          : QString();
                           },
                       .width = propertyNameColumnWidth},
      ColumnDescriptor{
          .identifier = std::string(attributeContentColumn),
          .title = QStringLiteral("Value"),
          .value = [this](std::size_t row) { return valueText(row); },
          .setValue = [this](std::size_t row, const QString& text) { setValueText(row, text); },
          .isEditable = [this](std::size_t row) { return isEditable(row) || showsPopUp(row); },
          .roleValue = [this](std::size_t row, int role) -> QVariant {
            // The pop-up's choices are the whole list, while the cell itself shows the first line
            // through valueText.
            if (role == PopUpChoicesRole) return valueList(row);
            // An empty QVariant leaves the role unset, so a tool tip exists only while a refusal
            // is kept for the row.
            if (role == Qt::ToolTipRole && !refusal(row).isEmpty()) return refusal(row);
            if (role == Qt::BackgroundRole && isEditable(row))
              return NamedColors::color(NamedColor::textBackgroundColor);
            return {};
          },
          .cellKind = [this](std::size_t row) { return showsPopUp(row) ? CellKind::popUp : CellKind::text; }},
  });
}

// The observations end first, since their callbacks use rows_ and view_. The table is deleted in
// the body, while the model and delegate it points to still exist: members are destroyed after it.
// If a parent widget has already deleted the table, the QPointer is null and the delete does
// nothing.
DataPropertiesViewController::~DataPropertiesViewController() {
  descriptionObservation_.cancel();
  deletionObservation_.cancel();
  delete view_.data();
}

QTableView* DataPropertiesViewController::view() {
  // The QPointer becomes null when a parent deletes the table, so a later call builds a new one on
  // the same model and delegate.
  if (view_ != nullptr) return view_;
  view_ = new QTableView();
  view_->setObjectName(QString::fromLatin1(nibName.data(), static_cast<qsizetype>(nibName.size())));
  view_->setModel(model_.get());
  view_->setItemDelegate(delegate_.get());
  view_->verticalHeader()->hide();
  view_->horizontalHeader()->setStretchLastSection(true);
  view_->setColumnWidth(0, propertyNameColumnWidth);
  view_->setShowGrid(false);
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  // Cells draw a background only where they can be edited: the table lies on the window's colour.
  view_->setAutoFillBackground(false);
  view_->viewport()->setBackgroundRole(QPalette::Window);
  return view_;
}

void DataPropertiesViewController::setRepresentedEntry(TableOfContentObject* entry, const NumberFormatter& countFormatter) {
  // Clears what was shown before: observations, refusals, rows and showsEntry_. It has to come
  // before showsEntry_ is set below, as it resets that flag to false.
  setRepresentedObject(nullptr);
  if (entry == nullptr) return;
  showsEntry_ = true;
  rows_.setContent(entry->propertiesDescription(countFormatter));
  // The count is read when shown: the table shows it anew as the entry's objects change.
  descriptionObservation_ = entry->observe(std::string(TableOfContentObject::displayedObjectsKey), [this](const Change&) {
    // The table may not have been made yet, as rows can be set before the first call of view().
    if (view_ != nullptr) view_->viewport()->update();
  });
}

// The old observations are cancelled before the handle changes, so that no callback for the former
// object reloads the rows of the new one. With nullptr nothing is observed and reloadProperties
// leaves the table empty.
void DataPropertiesViewController::setRepresentedObject(ManagedObject* object) {
  descriptionObservation_.cancel();
  deletionObservation_.cancel();
  showsEntry_ = false;
  described_ = ManagedObjectHandle(object);
  if (object != nullptr) {
    descriptionObservation_ =
        object->observe(std::string(propertiesDescriptionKey), [this](const Change&) { reloadProperties(); });
    // The handle is emptied before the reload, so reloadProperties finds no object and removes the
    // rows, whose descriptors reach into the one being deleted.
    deletionObservation_ = object->observe(std::string(ManagedObject::isDeletedKey), [this](const Change&) {
      described_ = ManagedObjectHandle();
      reloadProperties();
    });
  }
  reloadProperties();
}

// Refusals are kept by row number, and a reload can put another property in that row, so they all
// go. A change of the object's description therefore also drops the messages of rows that were not
// edited.
void DataPropertiesViewController::reloadProperties() {
  refusals_.clear();
  // The cast gives null both for an empty handle and for an object that is no StoredObject; either
  // way the table shows no rows.
  auto* stored = dynamic_cast<StoredObject*>(described_.get());
  if (stored == nullptr || stored->isDeleted()) {
    rows_.setContent({});
    return;
  }
  rows_.setContent(stored->propertiesDescription());
}

const PropertyDescriptor* DataPropertiesViewController::descriptorAt(std::size_t row) const {
  // The rows' generators and edits reach into the object: nothing once it is gone.
  if (row >= rows_.count()) return nullptr;
  // An entry's rows skip the check below: described_ is empty while they are shown, and the check
  // would hide them.
  if (showsEntry_) return &rows_.objectAtArrangedIndex(row);
  ManagedObject* object = described_.get();
  if (object == nullptr || object->isDeleted()) return nullptr;
  return &rows_.objectAtArrangedIndex(row);
}

// A pop-up cell shows the first line of its list: {"A", "B"} gives "A", and an empty list gives an
// empty text, as does content of another type.
QString DataPropertiesViewController::valueText(std::size_t row) const {
  const PropertyDescriptor* descriptor = descriptorAt(row);
  if (descriptor == nullptr) return {};
  const std::any content = shownContent(*descriptor);
  if (const std::string* text = textContent(content)) return QString::fromStdString(*text);
  if (const std::vector<std::string>* list = listContent(content))
    return list->empty() ? QString() : QString::fromStdString(list->front());
  return {};
}

QStringList DataPropertiesViewController::valueList(std::size_t row) const {
  const PropertyDescriptor* descriptor = descriptorAt(row);
  if (descriptor == nullptr) return {};
  QStringList lines;
  // Held in a local because the list pointer below points into it.
  const std::any content = shownContent(*descriptor);
  if (const std::vector<std::string>* list = listContent(content))
    for (const std::string& line : *list) lines.push_back(QString::fromStdString(line));
  return lines;
}

// Whatever is there but is not text makes a pop-up, an empty list included. A property with no
// content at all is a text cell.
bool DataPropertiesViewController::showsPopUp(std::size_t row) const {
  const PropertyDescriptor* descriptor = descriptorAt(row);
  if (descriptor == nullptr) return false;
  const std::any content = shownContent(*descriptor);
  return content.has_value() && textContent(content) == nullptr;
}

// Stricter than the column's own isEditable, which also lets a pop-up open; the text background
// and setValueText go by this one.
bool DataPropertiesViewController::isEditable(std::size_t row) const {
  const PropertyDescriptor* descriptor = descriptorAt(row);
  return descriptor != nullptr && descriptor->editable() && !showsPopUp(row);
}

QString DataPropertiesViewController::refusal(std::size_t row) const {
  auto found = refusals_.find(row);
  return found != refusals_.end() ? found->second : QString();
}

void DataPropertiesViewController::setValueText(std::size_t row, const QString& text) {
  if (!isEditable(row)) return;  // a pop-up's choice only shows the list
  // The pointer is not null here, because isEditable has just found the descriptor of the same
  // row.
  const PropertyDescriptor& descriptor = *descriptorAt(row);
  const AttributeDescription* attribute = editedAttribute(descriptor);
  if (attribute == nullptr) return;
  // The attribute's type decides how the text is read. A text that does not fit is stopped before
  // the write, so the stored value stays as it was.
  const PropertyEdit edit = PropertyEdit::ofText(text.toStdString(), attribute->attributeType());
  if (!edit.accepted()) {
    refusals_[row] = QString::fromStdString(edit.refusal);
    return;
  }
  // The write can still fail after the text was accepted. The reason then goes both to the log,
  // with the property's name, and to the row's tool tip.
  if (Expected<void> written = descriptor.setAttributeContent(edit.value); !written) {
    logError(windowsLogCategory,
             "The property \"" + descriptor.propertyName() + "\" was not changed: " + written.error().description());
    refusals_[row] = QString::fromStdString(written.error().description());
    return;
  }
  // A successful edit removes the reason left by an earlier attempt on this row. The entry may be
  // gone already if the write led to a reload; erasing a missing key does nothing.
  refusals_.erase(row);
}

}  // namespace tessivane
