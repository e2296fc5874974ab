#pragma once

namespace quill::shell {

// Where the web process paints the page. Without a GPU, GL is a software rasteriser, and painting
// through it costs the console whole frames while output streams in; WebKit's own CPU painting
// draws the same page in a fraction of that. A machine with a GPU keeps painting through it.
enum class Painting {
    Gpu,
    Cpu,
};

// Gpu when `dri_dir` holds a GPU render node ("renderD…"), else Cpu.
Painting painting_for(char const* dri_dir);

// Asks WebKit's processes for CPU painting on a machine without a render node under /dev/dri
// (set_for_webkit: the programs the host starts don't get the ask). An explicit
// WEBKIT_SKIA_ENABLE_CPU_RENDERING in the environment stays as it is. Call it on the main thread
// before any other thread starts and before the first web view.
void choose_painting(char const* dri_dir = "/dev/dri");

} // namespace quill::shell
