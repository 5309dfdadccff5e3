// CellSumsInWindowOrder: each cell adds its intensities in window order, whatever the order the
// spectra complete in and however many threads add the stripes of cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "stored/extraction/CellSumsInWindowOrder.h"

namespace tessivane {
namespace {

struct Collected {
  std::size_t cell;
  double y;
};

// Spectra over cells whose intensities span many orders of magnitude, so that a sum in another
// order rounds differently; a spectrum may hit a cell twice, and out of cell order.
std::vector<std::vector<Collected>> spectraOverCells(std::size_t spectra, std::size_t cells) {
  std::mt19937 random(5);
  std::uniform_int_distribution<std::size_t> cell(0, cells - 1);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::vector<std::vector<Collected>> made(spectra);
  for (std::vector<Collected>& spectrum : made) {
    for (int i = 0; i < 3000; ++i) spectrum.push_back({cell(random), std::ldexp(mantissa(random), exponent(random))});
    std::sort(spectrum.begin(), spectrum.end(), [](const Collected& a, const Collected& b) { return a.cell < b.cell; });
    std::swap(spectrum[10], spectrum[2000]);  // out of cell order
    spectrum.push_back(spectrum[500]);        // a cell twice
  }
  return made;
}

std::map<std::size_t, std::uint64_t> bitsOfSums(const CellSumsInWindowOrder& sums) {
  std::map<std::size_t, std::uint64_t> bits;
  sums.forEachPositiveSum([&](std::size_t cell, double sum) { bits[cell] = std::bit_cast<std::uint64_t>(sum); });
  return bits;
}

TEST(CellSumsInWindowOrder, EachCellAddsInWindowOrderWhateverTheCompletionAndThreads) {
  constexpr std::size_t cells = 40000;  // many stripes of cells
  const std::vector<std::vector<Collected>> spectra = spectraOverCells(40, cells);
  std::map<std::size_t, double> walked;  // a walk through the window, spectrum by spectrum
  for (const std::vector<Collected>& spectrum : spectra)
    for (const Collected& point : spectrum) walked[point.cell] += point.y;
  std::map<std::size_t, std::uint64_t> expected;
  for (const auto& [cell, sum] : walked) expected[cell] = std::bit_cast<std::uint64_t>(sum);

  struct Case {
    const char* what;
    int threads;
    std::uint32_t shuffle;  // 0: in window order
  };
  const Case cases[] = {{"in order, one thread", 1, 0},
                        {"shuffled, one thread", 1, 3},
                        {"in order, four threads", 4, 0},
                        {"shuffled, four threads", 4, 8}};
  for (const Case& c : cases) {
    std::vector<std::size_t> order(spectra.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (c.shuffle != 0) std::shuffle(order.begin(), order.end(), std::mt19937(c.shuffle));
    CellSumsInWindowOrder sums(cells, spectra.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t n = next++; n < order.size(); n = next++) {
        const std::size_t position = order[n];
        for (const Collected& point : spectra[position]) sums.collect(position, point.cell, point.y);
        const std::size_t done[] = {position};
        sums.complete(done);
      }
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < c.threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
    sums.addCompleted();
    EXPECT_EQ(bitsOfSums(sums), expected) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
