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

}  // namespace tessivane
