// FreedMemory - gives the heap pages the process freed back to the system.
//
// Work spread over threads allocates from an arena per thread, and each arena keeps the pages its
// thread freed: a process that frees a batch, a window or a stage on several threads would keep
// several times what it holds at once. One trim releases the free pages of every arena; a call
// while another thread trims leaves it to that one (a trim makes every thread drop its mappings of
// the pages, so trims one after another cost the whole process).
#pragma once

namespace tessivane {

void returnFreedMemoryToSystem();

// Keeps up to freedMemoryKeptBytes of the heap pages the process frees for its next allocations,
// and takes blocks below freedMemoryMappingBytes from the heap too, rather than giving pages back
// with every free that empties the heap's top or a block of its own mapping: work that allocates
// and frees much memory again and again (fetches of many objects, the windows of an import, the
// batches of a stage) otherwise has the kernel map and zero the same pages anew each time, a third
// of a large fetch. The long operations give what is kept back when they end
// (returnFreedMemoryToSystem). Each program calls it once, at its start.
inline constexpr int freedMemoryKeptBytes = 128 << 20;
inline constexpr int freedMemoryMappingBytes = 32 << 20;
void keepFreedMemoryForReuse();

}  // namespace tessivane
