// SpectrumExchangeTestSupport - a store with a data library whose spectra are written as exchange
// documents and read back into a second store, with what the tests look at in the documents and in
// the spectra read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentContainer.h"
#include "rawforge/FormatImportTestFixture.h"
#include "stored/SpectrumSingle.h"
#include "stored/TessivaneModel.h"
#include "exchange/EntityExchangeFamily.h"
#include "exchange/RuvTxtImporter.h"
#include "exchange/XMLImporter.h"

namespace tessivane::testing {

class SpectrumExchangeTestFixture : public FormatImportTestFixture {
protected:
  void SetUp() override {
    FormatImportTestFixture::SetUp();
    registerEntityExchangeFamily(delegate.services());
    second_ = std::make_unique<PersistentContainer>("Second", tessivaneModel());
    second_->setPersistentStoreDescription({.url = folder_.path() / "second.store"});
    ASSERT_TRUE(second_->loadPersistentStores().has_value());
    // As a program lends its services to every store it opens: what is read into the second store
    // finds the data library and the queues of the test's delegate through it.
    delegate.services().lendTo(*second_->persistentStoreCoordinator());
  }

  ManagedObjectContext& secondContext() { return second_->viewContext(); }

  std::filesystem::path path(std::string_view name) const { return folder_.path() / name; }

  static std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path documentOf(std::string_view text, std::string_view name) {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }

  // The spectra of entityName (without sub-entities) in the second store.
  std::vector<SpectrumSingle*> secondSpectra(std::string_view entityName) {
    Expected<ObjectList> found =
        secondContext().executeFetchRequest({.entityName = std::string(entityName), .includesSubentities = false});
    EXPECT_TRUE(found.has_value());
    std::vector<SpectrumSingle*> spectra;
    for (ManagedObject* object : found.value_or(ObjectList{})) spectra.push_back(static_cast<SpectrumSingle*>(object));
    return spectra;
  }

  Expected<void> readRuvXML(const std::filesystem::path& document) {
    ManagedObjectContext fileContext(ManagedObjectContext::ConcurrencyType::privateQueue);
    fileContext.setParentContext(&secondContext());
    XMLImporter importer(document, fileContext);
    return importer.parse();
  }

  Expected<void> readRuvTxt(const std::filesystem::path& document) {
    RuvTxtImporter importer(document, secondContext());
    return importer.readDocument();
  }

  // The spectrum's data file: inside a new folder of the library's spectra folder with the
  // extension, named like the file.
  void expectFileInNewFolder(const SpectrumSingle& spectrum, std::string_view extension) {
    const std::filesystem::path file(spectrum.dataFileRelativePath().value_or(""));
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.parent_path().parent_path(), "MassSpectrometry Data/Spectra");
    EXPECT_EQ(file.parent_path().extension(), extension);
    EXPECT_TRUE(file.parent_path().filename().string().starts_with(file.filename().string()));
    EXPECT_TRUE(std::filesystem::is_regular_file(inLibrary(file.string())));
  }

  std::unique_ptr<PersistentContainer> second_;
};

}  // namespace tessivane::testing
