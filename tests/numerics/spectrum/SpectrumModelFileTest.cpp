// Spectrum model files: the two models come back as written; what is not such a file is an error
// that names it, and is never decoded as anything else.
#include "numerics/spectrum/SpectrumModelFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/archive/KeyedArchiver.h"
#include "support/TemporaryFolder.h"

namespace tessivane {
namespace {

using ::testing::HasSubstr;

// Writes model files to a temporary folder and reads them back, then hands the reader paths that
// hold no such file. A null pointer in place of a model leaves that model out, and it reads back
// as an empty optional. Failures arrive as the error of an Expected, so has_value is asserted
// before the contents are touched.
TEST(SpectrumModelFile, ModelsComeBackAsWritten) {
  testing::TemporaryFolder folder("models");
  SpectrumModel standard = SpectrumModel::standardSpectrumModel();
  std::filesystem::path both = folder.path() / "both.spectrumModel";
  ASSERT_TRUE(SpectrumModelFile::write(both, &standard, &standard).has_value());
  Expected<SpectrumModelFileContents> read = SpectrumModelFile::read(both);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  ASSERT_TRUE(read->spectrumModel.has_value());
  ASSERT_TRUE(read->fragmentSpectrumModel.has_value());
  // Equality is judged on the archived form, so everything the model archives is compared at once.
  EXPECT_EQ(read->spectrumModel->archivedData(), standard.archivedData());

  std::filesystem::path fragmentOnly = folder.path() / "fragment.spectrumModel";
  ASSERT_TRUE(SpectrumModelFile::write(fragmentOnly, nullptr, &standard).has_value());
  read = SpectrumModelFile::read(fragmentOnly);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_FALSE(read->spectrumModel.has_value());
  EXPECT_TRUE(read->fragmentSpectrumModel.has_value());
}

TEST(SpectrumModelFile, WhatIsNoModelFileIsAnError) {
  testing::TemporaryFolder folder("models");
  struct Case {
    const char* what;
    // Called when the loop reaches the case, so the folder or file is created just before it is
    // read.
    std::function<std::filesystem::path()> make;
    const char* message;
  };
  // Returns a maker, not a path. Name and bytes are captured by value because these parameters are
  // gone when the maker runs; the folder outlives the table and is captured by reference.
  auto file = [&](const char* name, Data bytes) {
    return [&folder, name, bytes] {
      std::filesystem::path path = folder.path() / name;
      // The temporary stream closes at the end of this statement, so the bytes are on disk before
      // the path is handed on.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
      return path;
    };
  };
  // Yields bytes of a well-formed archive, so the cases built with it can fail only on what the
  // archive holds.
  auto archive = [](std::function<void(KeyedArchiver&)> fill) {
    KeyedArchiver archiver;
    fill(archiver);
    return archiver.encodedData();
  };
  const Case cases[] = {
      {"a folder",
       [&] {
         std::filesystem::create_directory(folder.path() / "folder");
         return folder.path() / "folder";
       },
       "not a file"},
      {"missing", [&] { return folder.path() / "missing"; }, "missing"},
      {"empty", file("empty", {}), "empty"},
      {"not an archive", file("garbage", {0xff, 0x13, 0x00, 0x42}), "not a file of spectrum models"},
      {"a model that is text",
       file("text", archive([](KeyedArchiver& a) { a.encodeString("spectrumModel", "Gauss"); })),
       "not a file of spectrum models"},
      {"bytes that are no model",
       file("bytes", archive([](KeyedArchiver& a) { a.encodeData("fragmentSpectrumModel", Data{1, 2, 3}); })),
       "not a file of spectrum models"},
  };
  for (const Case& c : cases) {
    Expected<SpectrumModelFileContents> read = SpectrumModelFile::read(c.make());
    ASSERT_FALSE(read.has_value()) << c.what;
    // For the missing and the empty file the text looked for is the file's own name, which checks
    // that the error names it.
    EXPECT_THAT(read.error().description(), HasSubstr(c.message)) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
