// MzMLExportTestSupport - runs the mzML export of a run and waits for its completion, and reads the
// file it wrote without the export's own code: the schema's verdict (xmllint), every offset of the
// index, the index list offset and the file checksum.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Sha1Digest.h"
#include "platform/ops/MainQueue.h"
#include "exchange/ChromatogramMzMLExport.h"
#include "foundations/ProcessServices.h"
#include "support/TestData.h"

namespace tessivane::testing {

struct MzMLExportOutcome {
  int calls = 0;
  bool success = false;
  std::optional<Error> error;
  std::int64_t spectra = 0;
  std::int64_t fragmentSpectra = 0;
  std::vector<ProgressUpdaterValues> progress;
};

// Exports run (of the main context, on the main thread) and serves the main queue until the
// completion came and the queue has nothing left to do.
inline MzMLExportOutcome exportRunAsMzML(const ProcessServices& services, Chromatogram& run, const std::filesystem::path& file,
                                         std::optional<bool> onlyUnassigned = std::nullopt,
                                         MzMLExportOptions options = {}) {
  struct Shared {
    std::mutex mutex;
    MzMLExportOutcome outcome;
  };
  auto shared = std::make_shared<Shared>();
  saveAsMZMLToFileOnlyUnassignedFragmentSpectraWithProgressUpdaterAndCompletionBlock(
      services, run, file, onlyUnassigned,
      [shared](const ProgressUpdaterValues& values) {
        std::lock_guard lock(shared->mutex);
        shared->outcome.progress.push_back(values);
      },
      [shared](bool success, std::optional<Error> error, std::int64_t spectra, std::int64_t fragments) {
        std::lock_guard lock(shared->mutex);
        ++shared->outcome.calls;
        shared->outcome.success = success;
        shared->outcome.error = std::move(error);
        shared->outcome.spectra = spectra;
        shared->outcome.fragmentSpectra = fragments;
      },
      options);
  const auto completed = [&] {
    std::lock_guard lock(shared->mutex);
    return shared->outcome.calls > 0;
  };
  EXPECT_TRUE(MainQueue::shared().runUntil(completed, std::chrono::minutes(5)));
  (void)MainQueue::shared().runUntil([] { return false; }, std::chrono::milliseconds(20));  // anything after it
  std::lock_guard lock(shared->mutex);
  return shared->outcome;
}

inline std::string mzMLFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text between the first "start" after from and the next "end"; empty when there is none.
inline std::string mzMLTextBetween(const std::string& text, std::string_view start, std::string_view end,
                                   std::size_t from = 0) {
  const std::size_t begin = text.find(start, from);
  if (begin == std::string::npos) return {};
  const std::size_t stop = text.find(end, begin + start.size());
  if (stop == std::string::npos) return {};
  return text.substr(begin + start.size(), stop - begin - start.size());
}

// xmllint's verdict on file against the indexed mzML 1.1 schema: empty when valid, else its messages.
inline std::string mzMLSchemaComplaints(const std::filesystem::path& file) {
  const std::filesystem::path log = file.string() + ".xmllint.log";
  const std::string command = "xmllint --noout --schema '" + testDataPath("mzML_idx_1_10.xsd").string() + "' '" +
                              file.string() + "' 2>'" + log.string() + "'";
  const int status = std::system(command.c_str());
  std::string messages = mzMLFileText(log);
  std::filesystem::remove(log);
  return status == 0 ? std::string() : "status " + std::to_string(status) + ": " + messages;
}

// Checks the index of text: the index list offset points at "<indexList ", every offset at the
// element its idRef names, the checksum is the SHA-1 of the bytes up to the end of its start tag.
// Answers the idRefs of the spectrum index in order.
inline std::vector<std::string> checkedMzMLIndex(const std::string& text) {
  std::vector<std::string> ids;
  const std::string listOffsetText = mzMLTextBetween(text, "<indexListOffset>", "</indexListOffset>");
  EXPECT_FALSE(listOffsetText.empty());
  if (listOffsetText.empty()) return ids;
  const std::size_t listOffset = std::stoull(listOffsetText);
  EXPECT_EQ(text.compare(listOffset, 11, "<indexList "), 0) << "the index list offset " << listOffset;

  const std::size_t checksumStart = text.find("<fileChecksum>");
  EXPECT_NE(checksumStart, std::string::npos);
  if (checksumStart != std::string::npos) {
    const std::size_t covered = checksumStart + std::string_view("<fileChecksum>").size();
    Sha1Digest digest;
    digest.update(std::string_view(text).substr(0, covered));
    EXPECT_EQ(mzMLTextBetween(text, "<fileChecksum>", "</fileChecksum>"), digest.hexDigest());
  }

  std::size_t at = listOffset;
  for (;;) {
    at = text.find("<offset idRef=\"", at);
    if (at == std::string::npos) break;
    at += 15;
    const std::string id = text.substr(at, text.find('"', at) - at);
    const std::size_t offset = std::stoull(mzMLTextBetween(text, ">", "</offset>", at));
    if (id == "TIC") {
      constexpr std::string_view chromatogramTag = "<chromatogram index=\"0\" id=\"TIC\" ";
      EXPECT_EQ(text.compare(offset, chromatogramTag.size(), chromatogramTag), 0) << offset;
      continue;
    }
    ids.push_back(id);
    const std::string startTag = text.substr(offset, text.find('>', offset) - offset);
    EXPECT_EQ(startTag.rfind("<spectrum index=\"", 0), 0u) << id << " at " << offset;
    EXPECT_NE(startTag.find(" id=\"" + id + "\""), std::string::npos) << startTag;
  }
  return ids;
}

}  // namespace tessivane::testing
