// SelectAndScaleSheetModel - what the select-and-scale sheet edits and does to a spectrum pane: the
// m/z range (kept in order once used), the amplification of its intensities and the m/z zoom
// slider. Amplifying makes one magnifier of the range on top of the magnifiers the pane had when the
// sheet opened; later amplifications change only its factor until a reset. OK keeps the
// magnifiers; Cancel puts back those of the opening.
//
// The sheet's controls bind to the observable keys "xRange1", "xRange2", "yAmplification",
// "yAmplificationMax" and "xSliderValue". The pane is reached through a resolver that answers
// nullptr once it is gone; everything then does nothing. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/observe/Observable.h"
#include "tessivane/drawing/rules/Rects.h"

namespace tessivane {

class SpectrumPaneAccess;

class SelectAndScaleSheetModel : public Observable {
public:
  using PaneResolver = std::function<SpectrumPaneAccess*()>;
  inline static constexpr int cancelReturnCode = 0;
  inline static constexpr int okReturnCode = 1;

  // Prepares the sheet over the pane: amplification 1, the zoom slider at the shown width, the
  // pane's magnifiers kept for Cancel, and the range of the pane's single selection range.
  explicit SelectAndScaleSheetModel(PaneResolver pane);

  std::optional<double> xRange1() const { return xRange1_; }
  std::optional<double> xRange2() const { return xRange2_; }
  void setXRange1(std::optional<double> value) { set("xRange1", xRange1_, value); }
  void setXRange2(std::optional<double> value) { set("xRange2", xRange2_, value); }
  std::optional<double> yAmplification() const { return yAmplification_; }
  void setYAmplification(std::optional<double> value) { set("yAmplification", yAmplification_, value); }
  std::optional<double> yAmplificationMax() const { return yAmplificationMax_; }
  double xSliderValue() const { return xSliderValue_; }
  void setXSliderValue(double value);

  // The magnifiers of the opening (none after a reset) and those this sheet made.
  const std::optional<std::vector<Rect>>& oldMagnifiers() const { return oldMagnifiers_; }
  const std::vector<Rect>& newMagnifiers() const { return newMagnifiers_; }

  // Makes the magnifier of the range and amplification and gives the pane it followed by
  // staticMagnifiers; redraws; answers the new magnifier (none or one).
  std::vector<Rect> selectAndScale(const std::vector<Rect>& staticMagnifiers);
  // The amplification control's action.
  void scaleYFromPanel();
  // The zoom slider's action.
  void scaleXFromPanel();
  // Removes every magnifier of the pane; a later Cancel restores none.
  void resetMagnifiers();
  // Makes the range the pane's selection.
  void setSpectrumSelection();
  // The end of the sheet: OK (1) keeps the magnifiers, Cancel (0) restores the opening's.
  void endSheet(int returnCode);

private:
  void set(const char* key, std::optional<double>& field, std::optional<double> value);
  void setYAmplificationMax(std::optional<double> value) { set("yAmplificationMax", yAmplificationMax_, value); }
  SpectrumPaneAccess* pane() const { return pane_ ? pane_() : nullptr; }

  PaneResolver pane_;
  std::optional<double> xRange1_;
  std::optional<double> xRange2_;
  std::optional<double> yAmplification_;
  std::optional<double> yAmplificationMax_;
  double xSliderValue_ = 1.0;
  std::optional<std::vector<Rect>> oldMagnifiers_;
  std::vector<Rect> newMagnifiers_;
};

}  // namespace tessivane
