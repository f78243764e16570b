#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace bench_support {

// The main of a benchmark program that draws. Drawing needs a display; on a machine without one
// the program runs itself again under a private Xvfb (Mesa's software OpenGL), as the tests do.
// Without xvfb-run it goes on, and the drawing benchmarks report that they cannot open a window.
inline int RunDrawingBenchmarks(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("BOREHOLE_BENCH_UNDER_XVFB")) {
    setenv("BOREHOLE_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x1280x24")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_support
