// SavePanelWithAccessory - a save panel (Qt's own file dialog, so that widgets can be added to it)
// whose allowed file types the caller sets, with an optional accessory below the fields: a row of
// radio buttons told apart by tags, as the exports that write one of several formats offer them.
//
// A click on a radio button posts "fileTypeSelected" with the accessory's button group as object
// through the main notification queue, delivered when the queue is idle; whoever runs the panel
// observes it and sets the allowed types to the chosen format's (allowedTypesFollowChoices does so
// for a table of tags to types). The panel shows the message beneath its fields, since a sheet has
// no title bar, and proposes a name when one is set. Main thread only.
#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/observe/Subscription.h"

class QButtonGroup;

namespace tessivane {

class SavePanelWithAccessory : public QFileDialog {
public:
  static constexpr std::string_view fileTypeSelectedNotification = "fileTypeSelected";

  struct Choice {
    int tag = 0;
    QString title;
  };

  SavePanelWithAccessory(QWidget* parent, const QString& message);
  ~SavePanelWithAccessory() override;

  // The extensions a saved file may have (without dots); the first is appended to a name without
  // one.
  void setAllowedFileTypes(QStringList types);
  const QStringList& allowedFileTypes() const { return allowedFileTypes_; }
  void setNameFieldStringValue(const QString& name);
  QString message() const { return message_; }

  // Adds the accessory: one radio button per choice, the one of selectedTag checked. Once only.
  void setAccessoryChoices(const std::vector<Choice>& choices, int selectedTag);
  QWidget* accessoryView() const { return accessory_; }
  QButtonGroup* accessoryButtons() const { return buttons_; }
  // The tag of the checked choice; none without an accessory.
  std::optional<int> selectedAccessoryTag() const;
  // Checks the choice of tag as a click would, posting the notification.
  void clickAccessoryChoice(int tag);

  // Observes "fileTypeSelected" from this panel's accessory: the allowed types become those of
  // the chosen tag in types; a tag missing there changes nothing. Ends when the panel goes or
  // stopFollowingChoices is called.
  void allowedTypesFollowChoices(std::vector<std::pair<int, QString>> types);
  void stopFollowingChoices();
  bool followsChoices() const { return choiceObservation_.isActive(); }

  // The file chosen, or an empty path.
  std::string chosenFile() const;

private:
  QString message_;
  QStringList allowedFileTypes_;
  QWidget* accessory_ = nullptr;
  QButtonGroup* buttons_ = nullptr;
  Subscription choiceObservation_;
};

}  // namespace tessivane
