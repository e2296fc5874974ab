#pragma once

namespace quill::shell {

// How WebKit's processes allocate. WebKit's own allocator gives the memory that each garbage
// collection frees back to the system in a burst a few hundred milliseconds later, and the web
// process then faults the same pages in again: while output floods the console, those bursts cost
// it frames of 40-80 ms. The C library's allocator (what builds of WebKit without their own
// allocator use) keeps those pages. It also goes without WebKit's Gigacage, a guard against
// hostile scripts; the web view runs the embedded page only.
//
// Sets Malloc=1 for WebKit's processes (set_for_webkit: not for the programs the host starts)
// unless the environment already has Malloc (WebKit takes any value of it for the same ask). Call it on the main thread before any other thread starts and before the first web view.
void use_system_allocator();

} // namespace quill::shell
