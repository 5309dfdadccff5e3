// ActiveCodes - the residue codes with which sequences are written: one-character codes as they
// are, longer codes in parentheses ("(Mox)").
#pragma once

#include <string>
#include <vector>

namespace tessivane {

struct ActiveCodes {
  std::vector<std::string> shortCodes;
  std::vector<std::string> longCodes;
};

}  // namespace tessivane
