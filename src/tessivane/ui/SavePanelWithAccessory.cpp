/*
 * Extends Qt's widget-based file dialog by adding rows to its grid layout, one for the message and
 * one for the radio buttons. A click travels from the button group to the main notification queue
 * with the group as sender; the observer then reads the checked tag back from the group and resets
 * the name filter and default suffix. Because the observer is registered for that group,
 * setAccessoryChoices has to run before allowedTypesFollowChoices, which otherwise observes
 * nothing.
 */
#include "tessivane/ui/SavePanelWithAccessory.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>

#include "platform/observe/NotificationCenter.h"
#include "platform/observe/NotificationQueue.h"
#include "platform/ops/MainNotificationQueue.h"

namespace tessivane {

SavePanelWithAccessory::SavePanelWithAccessory(QWidget* parent, const QString& message)
    : QFileDialog(parent), message_(message) {
  // Set first because only Qt's own dialog has a widget layout to extend; a native one would show
  // neither message nor accessory.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setWindowTitle(message);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    auto* label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("saveMessage"));
    grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
  }
}

SavePanelWithAccessory::~SavePanelWithAccessory() {
  stopFollowingChoices();
}

// Types {"png", "pdf"} give the single filter "*.png *.pdf" and the suffix "png"; an empty list
// gives an empty filter and suffix.
void SavePanelWithAccessory::setAllowedFileTypes(QStringList types) {
  allowedFileTypes_ = std::move(types);
  QStringList patterns;
  for (const QString& type : allowedFileTypes_) patterns.push_back(QStringLiteral("*.") + type);
  setNameFilter(patterns.join(QLatin1Char(' ')));
  setDefaultSuffix(allowedFileTypes_.isEmpty() ? QString() : allowedFileTypes_.front());
}

void SavePanelWithAccessory::setNameFieldStringValue(const QString& name) {
  if (!name.isEmpty()) selectFile(name);
}

void SavePanelWithAccessory::setAccessoryChoices(const std::vector<Choice>& choices, int selectedTag) {
  if (accessory_ != nullptr) return;
  accessory_ = new QWidget(this);
  accessory_->setObjectName(QStringLiteral("exportPanelAccessory"));
  auto* row = new QHBoxLayout(accessory_);
  row->setContentsMargins(0, 4, 0, 0);
  buttons_ = new QButtonGroup(accessory_);
  buttons_->setExclusive(true);
  for (const Choice& choice : choices) {
    auto* button = new QRadioButton(choice.title, accessory_);
    // The tag becomes the button's id in the group; Qt reserves -1 for ids it picks itself.
    buttons_->addButton(button, choice.tag);
    // When no tag equals selectedTag, no button is checked and selectedAccessoryTag answers none.
    // Checking here posts nothing, since idClicked reports clicks only.
    button->setChecked(choice.tag == selectedTag);
    row->addWidget(button);
  }
  row->addStretch(1);
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(accessory_, grid->rowCount(), 0, 1, grid->columnCount());
  const void* sender = buttons_;
  QObject::connect(buttons_, &QButtonGroup::idClicked, accessory_, [sender](int) {
    mainNotificationQueue().enqueue(
        Notification{.name = std::string(fileTypeSelectedNotification), .object = sender, .userInfo = {}},
        PostingStyle::whenIdle);
  });
}

std::optional<int> SavePanelWithAccessory::selectedAccessoryTag() const {
  // checkedId would answer -1 with nothing checked, so that case is told apart first.
  if (buttons_ == nullptr || buttons_->checkedButton() == nullptr) return std::nullopt;
  return buttons_->checkedId();
}

void SavePanelWithAccessory::clickAccessoryChoice(int tag) {
  if (buttons_ == nullptr) return;
  if (QAbstractButton* button = buttons_->button(tag)) button->click();
}

void SavePanelWithAccessory::allowedTypesFollowChoices(std::vector<std::pair<int, QString>> types) {
  stopFollowingChoices();
  if (buttons_ == nullptr) return;
  const QButtonGroup* own = buttons_;
  choiceObservation_ = NotificationCenter::defaultCenter().addObserver(
      std::string(fileTypeSelectedNotification), own, [this, own, types = std::move(types)](const Notification&) {
        // Read at delivery, not at the click: after several quick clicks the last choice counts.
        const int tag = own->checkedId();
        for (const auto& [choice, type] : types)
          if (choice == tag) setAllowedFileTypes({type});
      });
}

void SavePanelWithAccessory::stopFollowingChoices() {
  choiceObservation_.cancel();
}

std::string SavePanelWithAccessory::chosenFile() const {
  const QStringList files = selectedFiles();
  return files.isEmpty() ? std::string() : files.front().toStdString();
}

}  // namespace tessivane
