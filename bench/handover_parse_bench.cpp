// The running copy splits a second start's hand-over text into paths on its user-interface
// thread; the time must grow with the text's length, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "app/CommandLine.h"

namespace {

// n quoted preset paths, as a second start with n files on its command line hands them over.
std::string HandOverText(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ' ';
        text += "\"/home/user/Music/presets/folder " + std::to_string(i % 97) + "/preset number " +
                std::to_string(i) + (i % 2 == 0 ? ".PS2\"" : ".ps\"");
    }
    return text;
}

void SplitHandOver(benchmark::State& state) {
    const std::string text = HandOverText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto paths = vtn::app::SplitCommandLine(text);
        benchmark::DoNotOptimize(paths);
    }
    state.counters["paths"] = static_cast<double>(state.range(0));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(SplitHandOver)->Arg(1000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
