// TabSeparatedField - text made fit to be one field of a tab-separated line: a tab, carriage
// return or line feed becomes one blank, so that no field splits a line or a row; other control
// characters are left out. Other bytes (UTF-8 included) pass unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tessivane {

std::string tabSeparatedField(std::string_view text);

}  // namespace tessivane
