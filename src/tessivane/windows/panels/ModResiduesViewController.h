// ModResiduesViewController - the tab of the residue library window with the modified amino acids
// (their base residue chosen from the standard ones); its defaults button puts the standard
// modifications back. Main thread only.
#pragma once

#include <string_view>

#include "tessivane/windows/panels/ResiduesViewController.h"

namespace tessivane {

class ModResiduesViewController final : public ResiduesViewController {
public:
  static constexpr std::string_view title = "Modified Amino Acids";

  explicit ModResiduesViewController(ResidueLibrary& library, QWidget* parent = nullptr);

  ResidueListTable& modifiedResiduesController() const { return residuesController(); }
  // Replaces the modified amino acids by the standard modifications.
  void activateDefaultModifiedAA();

protected:
  void activateDefaults() override { activateDefaultModifiedAA(); }
};

}  // namespace tessivane
