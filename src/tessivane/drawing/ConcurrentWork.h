// ConcurrentWork - pieces of one drawing step done on a few threads at once, for work whose pieces
// touch nothing in common (bands of an image, separate data series), so that the outcome is the
// same whichever thread does which piece.
#pragma once

#include <cstddef>
#include <functional>

namespace tessivane {

// The threads that can help the calling one; none on a single processor.
std::size_t concurrentHelperCount();

// Runs piece(index) for each index below count, on the calling thread and on up to
// concurrentHelperCount() threads of a pool kept for the process, each thread taking the next
// piece in turn; returns when every piece has run. A piece that throws ends the taking of pieces;
// the first exception is thrown again here once every thread is done. Called on a thread of the
// pool, it takes every piece itself.
void runConcurrently(std::size_t count, const std::function<void(std::size_t)>& piece);

}  // namespace tessivane
