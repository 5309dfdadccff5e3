// Screenshots - PNG files of what a test showed, kept in build/<tree>/screenshots/.
#include <cstdlib>
#include <system_error>

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtGui/QImage>

#include "support/gui/GuiTestSupport.h"

namespace tessivane::testing {

// The folder comes from TESSIVANE_SCREENSHOTS, or is "screenshots" under the working directory
// when that is unset. Failures to make the folder or write the picture are EXPECTs: the test fails
// but runs on, and the path comes back even without a file.
std::filesystem::path saveScreenshot(const QImage& image, std::string_view name) {
  const char* folder = std::getenv("TESSIVANE_SCREENSHOTS");
  std::filesystem::path directory = folder != nullptr ? folder : "screenshots";
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  EXPECT_FALSE(error) << directory << ": " << error.message();
  std::filesystem::path file = directory / (std::string(name) + ".png");
  EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG")) << "cannot write " << file;
  return file;
}

}  // namespace tessivane::testing
