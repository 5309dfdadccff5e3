// SequenceToMarkerWindowController - the sequence-to-marker sheet ("SequenceToMarkerConversion"):
// the settings of a prepared conversion (its view controller) with OK and Cancel. As a sheet it
// ends with 1 (OK) or -1001 (Cancel); a window not shown as a sheet is closed by either. Main
// thread only.
#pragma once

#include <QtCore/QPointer>
#include <functional>
#include <memory>
#include <string_view>

#include "tessivane/windows/panels/SequenceToMarkerViewController.h"

class QDialog;
class QObject;
class QWidget;

namespace tessivane {

class SequenceToMarkerWindowController {
public:
  static constexpr std::string_view nibName = "SequenceToMarkerConversion";
  static constexpr int okReturnCode = 1;
  static constexpr int cancelReturnCode = -1001;

  SequenceToMarkerWindowController();
  ~SequenceToMarkerWindowController();
  SequenceToMarkerWindowController(const SequenceToMarkerWindowController&) = delete;
  SequenceToMarkerWindowController& operator=(const SequenceToMarkerWindowController&) = delete;

  QDialog* window() const;
  SequenceToMarkerViewController& viewController() { return viewController_; }

  // Queues the window as a sheet on window; completion gets its return code once it has ended.
  void beginSheetOn(QWidget* window, std::function<void(int returnCode)> completion);
  bool isSheet() const { return isSheet_; }

  // The OK and Cancel buttons.
  void okWindow();
  void cancelWindow();

private:
  void endWith(int returnCode);

  SequenceToMarkerViewController viewController_;
  std::unique_ptr<QObject> connections_;
  QPointer<QDialog> window_;
  bool isSheet_ = false;
};

}  // namespace tessivane
