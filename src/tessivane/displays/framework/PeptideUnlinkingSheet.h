// PeptideUnlinkingSheet - the sheet in which the user unlinks the peptides of a search result or a
// search group from their fragment spectra: a score threshold field and a significance level field
// (typing in one empties the other) over the buttons that unlink everything, cancel, and unlink by
// the threshold given. Its tool tips show while the user default "displayInfoMessages" is on.
// Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QWidget;

namespace tessivane::PeptideUnlinkingSheet {

inline constexpr int scoreThresholdFieldTag = 1;
inline constexpr int unlinkAllButtonTag = 2;
inline constexpr int cancelButtonTag = 3;
inline constexpr int unlinkByThresholdButtonTag = 4;
inline constexpr int significanceLevelFieldTag = 5;
enum ReturnCode { cancelled = 0, byThreshold = 1, all = 2 };

// A new sheet on parent ("PeptideIDUnlinkingDialog"); unlinkAllTitle names the button that unlinks
// everything; ended gets the return code once it closes.
QDialog* make(QWidget& parent, const QString& unlinkAllTitle, std::function<void(int returnCode)> ended);
// Shows sheet window-modal, its tool tips following the user default.
void open(QDialog& sheet);

// The threshold an ended sheet asks for: the score threshold when typed ("databaseThreshold"),
// else the significance level ("significanceLevel"); none when both are empty.
struct Threshold {
  std::string text;
  std::string_view type;
};
std::optional<Threshold> thresholdOf(QDialog& sheet);

}  // namespace tessivane::PeptideUnlinkingSheet
