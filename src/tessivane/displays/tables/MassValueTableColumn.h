// MassValueTableColumn - a table column of masses that follows the user's mass precision: its
// cells are formatted by a formatter made anew from "NumberOfXLabelDigits" (MassValueFormat), and
// made again, with only this column's cells reloaded, each time "massPrecisionChanged" is posted.
// A column shown by no model, or whose model no longer has it, ignores the notification. A setting
// that is no whole number or lies outside 1...15 is used clamped, with a log line. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QPointer>

#include "platform/observe/Subscription.h"
#include "platform/text/NumberFormatter.h"
#include "tessivane/ui/ArrayControllerModel.h"

namespace tessivane {

class NotificationCenter;
class UserDefaults;

class MassValueTableColumn {
public:
  using MassAtRow = std::function<std::optional<double>(std::size_t row)>;

  // decimalSeparator: the user's locale's (userDecimalSeparator) in the application.
  MassValueTableColumn(UserDefaults& defaults, NotificationCenter& notifications, std::string decimalSeparator);
  MassValueTableColumn(const MassValueTableColumn&) = delete;
  MassValueTableColumn& operator=(const MassValueTableColumn&) = delete;

  // The column's descriptor: masses as formatted text, and as numbers for the table's text form
  // and filter. It stays usable after the column is gone, with the last formatter.
  ColumnDescriptor descriptor(std::string identifier, QString title, MassAtRow mass) const;
  // The model that shows the column (nullptr: none), whose column identifier is reloaded.
  void setModel(ArrayControllerModel* model, std::string identifier);

  // Makes the formatter anew from the setting and reloads the column's cells.
  void updateMassValueFormatter();
  NumberFormatter massValueFormatter() const;
  const NumberFormatter& formatter() const { return *formatter_; }

private:
  UserDefaults& defaults_;
  std::string decimalSeparator_;
  std::shared_ptr<NumberFormatter> formatter_;
  QPointer<ArrayControllerModel> model_;
  std::string identifier_;
  Subscription precisionChanges_;
};

}  // namespace tessivane
