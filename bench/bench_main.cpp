// telworn-bench: the cell reduction beside an independent Niggli reduction on the same cells,
// reflection generation for a large cell, one whole in-process evaluation of each example, and
// all examples through the many-deck evaluation. Google Benchmark measures and reports (any of
// its reporters and options); tools/bench_ratios.py gives the ratios of its JSON output (a time
// depends on the machine, a ratio much less).
//
//   telworn-bench [--examples DIR] [--benchmark_filter=REGEX] [other Google Benchmark options]
//
// The example decks and their file-name list are found in DIR, else in an examples/ folder beside
// the program or above it (the source tree of a build folder).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <gemmi/cellred.hpp>
#include <gemmi/unitcell.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cell/cell_checks.hpp"
#include "cell/cell_transformation.hpp"
#include "cell/niggli_reduction.hpp"
#include "cell/reduction_driver.hpp"
#include "driver/job_driver.hpp"
#include "driver/many_decks.hpp"
#include "dataset/card.hpp"
#include "pattern/reflection_generation.hpp"
#include "run/run.hpp"

namespace {

using namespace telworn;
namespace fs = std::filesystem;

constexpr int kCells = 10000;

// A primitive cell as six parameters (edges in angstroms, angles in degrees).
using Cell = std::array<double, 6>;

// Cells of all fourteen lattices, drawn at random, on their primitive axes: ordinary cells, cells
// near a boundary of the reduction (edges equal to 1E-5, angles within 1E-3 degrees of 90 or of
// the values where a reduced form changes type) and extreme cells (edge ratios up to 1E4, angles
// near 0 and 180 degrees of the primitive cell of a long centred cell).
std::vector<Cell> generatedCells() {
    std::mt19937 random(20261224);
    std::uniform_real_distribution<double> edge(3.0, 30.0), unit(0.0, 1.0);
    const char* lattices[] = {"aP", "mP", "mC", "oP", "oC", "oI", "oF", "tP", "tI", "hP", "hR", "cP", "cI", "cF"};
    std::vector<Cell> cells;
    while (static_cast<int>(cells.size()) < kCells) {
        const std::string lattice = lattices[cells.size() % 14];
        const int kind = static_cast<int>(cells.size() / 14 % 3);  // 0 ordinary, 1 near a boundary, 2 extreme
        double a = edge(random), b = edge(random), c = edge(random);
        double al = 90, be = 90, ga = 90;
        if (kind == 2) c = a * std::pow(10.0, 1.0 + 3.0 * unit(random));
        switch (lattice[0]) {
        case 'a': al = 60 + 60 * unit(random); be = 60 + 60 * unit(random); ga = 60 + 60 * unit(random); break;
        case 'm': be = 90 + 30 * unit(random); break;
        case 't': b = a; break;
        case 'h': b = a; ga = 120; break;
        case 'c': b = c = a; break;
        default: break;
        }
        if (kind == 1) {
            b = a * (1 + 1e-5);
            if (lattice[0] == 'a' || lattice[0] == 'm') be = 90 + 1e-3;
        }
        gemmi::UnitCell u(a, b, c, al, be, ga);
        char centring = lattice[1] == 'R' ? 'R' : lattice[1];
        if (lattice[0] == 'a' || lattice[0] == 'c' || lattice[0] == 'o' || lattice[0] == 't') centring = lattice[1];
        if (centring == 'R') centring = 'R';
        const gemmi::GruberVector g(u, centring);
        const std::array<double, 6> p = g.cell_parameters();
        if (!(p[0] > 0.1 && p[1] > 0.1 && p[2] > 0.1) || p[0] > 9999 || p[1] > 9999 || p[2] > 9999) continue;
        cells.push_back({p[0], p[1], p[2], p[3], p[4], p[5]});
    }
    return cells;
}

const std::vector<Cell>& cells() {
    static const std::vector<Cell> all = generatedCells();
    return all;
}

// The cell state just before the reduction: the cell punched as an anorthic P cell, checked and
// carried through the (identity) setting transformation, as the reduction driver leaves it.
struct Prepared {
    CellState state;
    bool ok = false;
};

std::string fixedField(double v, int width, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, v);
    return text;
}

Prepared prepare(Run& run, const Cell& c) {
    DataSet& ds = run.ds;
    ds = DataSet{};
    ds.crystalSystem = 'A';
    ds.dataSetId = "BENCH01";
    card::put(ds.cellCardText, 72, 7, ds.dataSetId);
    card::put(ds.cellCardText, 79, 'A');
    card::put(ds.cellCardText, 80, '1');
    static const int kFirst[6] = {1, 10, 19, 28, 36, 44}, kWidth[6] = {9, 9, 9, 8, 8, 8}, kDecimals[6] = {4, 4, 4, 3, 3, 3};
    float* targets[6] = {&ds.AI, &ds.BI, &ds.CI, &ds.ALPHI, &ds.BETI, &ds.GAMI};
    for (int i = 0; i < 6; ++i) {
        const std::string text = fixedField(c[i], kWidth[i], kDecimals[i]);
        card::put(ds.cellCardText, kFirst[i], kWidth[i], text);
        *targets[i] = std::strtof(text.c_str(), nullptr);
    }
    ds.spaceGroupSymbol = "P-1     ";
    Prepared p;
    if (!ERRgen(run) || !CELLck(run)) return p;
    ESDcrd(run);
    ReductionControl& rc = ds.cell.reductionControl;
    rc.ISECT = 1;
    rc.settingIndex = 1;
    SETM(run);
    CELLtr(run);
    p.state = ds.cell;
    p.ok = true;
    return p;
}

// The reductions of all prepared cells, each from its starting state; with `reduce` false only
// the starting states are set (the copy that the ratio takes off the reduction's time).
void reduceAll(benchmark::State& state, bool reduce) {
    Console console(std::cerr, std::cin, false);
    Run run(console, Clock::fixed(0));
    run.files.report.openMemory();
    std::vector<Prepared> prepared;
    for (const Cell& c : cells()) prepared.push_back(prepare(run, c));
    for (auto _ : state) {
        for (const Prepared& p : prepared) {
            if (!p.ok) continue;
            run.ds.cell = p.state;
            ReductionControl& rc = run.ds.cell.reductionControl;
            rc.cosineTolerance = 1.0e-6f;
            rc.mainConditionsTested = 0;
            if (reduce) REDUCE(run);
            benchmark::DoNotOptimize(run.ds.cell);
        }
        state.PauseTiming();
        run.files.report.openMemory();  // the warnings of the reduction, dropped
        state.ResumeTiming();
    }
    int64_t reduced = 0;
    for (const Prepared& p : prepared) reduced += p.ok;
    state.counters["cells"] = static_cast<double>(reduced);
    state.SetItemsProcessed(state.iterations() * reduced);
}

void BM_Reduce(benchmark::State& state) { reduceAll(state, true); }
BENCHMARK(BM_Reduce)->Unit(benchmark::kMillisecond);
void BM_ReduceStart(benchmark::State& state) { reduceAll(state, false); }
BENCHMARK(BM_ReduceStart)->Unit(benchmark::kMillisecond);

void BM_GemmiNiggli(benchmark::State& state) {
    std::vector<gemmi::GruberVector> vectors;
    for (const Cell& c : cells()) vectors.emplace_back(gemmi::UnitCell(c[0], c[1], c[2], c[3], c[4], c[5]), 'P');
    for (auto _ : state) {
        for (const gemmi::GruberVector& v : vectors) {
            gemmi::GruberVector g(v.parameters());
            benchmark::DoNotOptimize(g.niggli_reduce(1e-9, 100000));
            benchmark::DoNotOptimize(g.A);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(vectors.size()));
}
BENCHMARK(BM_GemmiNiggli)->Unit(benchmark::kMillisecond);

// The pattern of a large anorthic cell down to 1.2 angstroms: the generation fills its 700
// entries, raises DMIN and starts again, as a protein-sized cell makes it.
void BM_HKLgenLargeCell(benchmark::State& state) {
    Console console(std::cerr, std::cin, false);
    Run run(console, Clock::fixed(0));
    run.files.report.openMemory();
    for (auto _ : state) {
        state.PauseTiming();
        run.ds = DataSet{};
        run.files.report.openMemory();
        WorkCell& w = run.ds.pattern.workCell;
        const float edges[3] = {31.2f, 37.9f, 44.6f}, degrees[3] = {91.5f, 103.2f, 95.7f};
        for (int i = 1; i <= 3; ++i) {
            w.edge[i] = edges[i - 1];
            w.angle[i] = degrees[i - 1] * 60.0f;  // minutes of arc
            w.cosAngle[i] = std::cos(w.angle[i] * 0.00029088821f);
            w.sinAngle[i] = std::sin(w.angle[i] * 0.00029088821f);
        }
        run.ds.spaceGroup.generationCode = 6;
        RECcel(run);
        EXTlst(run);
        run.ds.pattern.calc.DMIN = 1.2f;
        state.ResumeTiming();
        HKLgen(run);
        HKLsrt(run);
        HKLmrg(run);
        benchmark::DoNotOptimize(run.ds.pattern.calc.calcCount);
    }
}
BENCHMARK(BM_HKLgenLargeCell)->Unit(benchmark::kMillisecond);

// The example decks and the auxiliary files their file-name list names, read once.
struct Examples {
    fs::path folder;
    std::shared_ptr<const Auxiliary> auxiliary;
    std::vector<Deck> decks;
};

const Examples* examples = nullptr;

// A scratch folder of this process, removed at the end.
struct Scratch {
    fs::path path = fs::temp_directory_path() / ("telworn-bench-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(path); }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// One whole evaluation of an example deck in process, as the many-deck evaluation runs each deck:
// the auxiliary files as read once, the deck's text in memory, its files in a scratch folder.
void BM_Evaluate(benchmark::State& state, const Deck* deck) {
    Scratch scratch;
    std::ostringstream console;
    std::istringstream noInput;
    int status = 0;
    for (auto _ : state) {
        console.str("");
        Console c(console, noInput, false);
        Run run(c, Clock::fixed(946684800), {deck->name});
        run.files.directory = scratch.path.string();
        run.files.auxiliary = examples->auxiliary;
        run.files.deckText = &*deck->text;
        status = runDriver(run);
    }
    if (status > 1) state.SkipWithError("the run failed");
}

// Every example through the many-deck evaluation, each into a folder of its own with its console
// output: the work of one telworn --out process per deck, less its start.
void BM_EvaluateDecks(benchmark::State& state) {
    Scratch scratch;
    ManyDecksOptions options;
    for (auto _ : state) benchmark::DoNotOptimize(evaluateDecks(examples->auxiliary, examples->decks, scratch.path.string(), options));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(examples->decks.size()));
    state.counters["decks"] = static_cast<double>(examples->decks.size());
}
BENCHMARK(BM_EvaluateDecks)->Unit(benchmark::kMillisecond);

// The folder of the examples: --examples DIR (taken out of the arguments), else examples/ beside
// the program or in a folder above it.
std::optional<fs::path> examplesFolder(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string value;
        int taken = 0;
        if (a == "--examples" && i + 1 < argc) {
            value = argv[i + 1];
            taken = 2;
        } else if (a.rfind("--examples=", 0) == 0) {
            value = a.substr(11);
            taken = 1;
        }
        if (taken == 0) continue;
        for (int k = i; k + taken < argc; ++k) argv[k] = argv[k + taken];
        argc -= taken;
        return fs::path(value);
    }
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    for (fs::path dir = self.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        std::error_code missing;
        if (fs::is_regular_file(dir / "examples" / "TELWORNF.VLD", missing)) return dir / "examples";
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<fs::path> folder = examplesFolder(argc, argv);
    if (!folder || !fs::is_regular_file(*folder / "TELWORNF.VLD")) {
        std::cerr << "telworn-bench: no examples folder with a TELWORNF.VLD; give one with --examples DIR\n";
        return 2;
    }
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(*folder))
        if (e.path().extension() == ".dat") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    Examples found{*folder, std::make_shared<const Auxiliary>((*folder / "TELWORNF.VLD").string()), decksOfFiles(paths)};
    examples = &found;
    for (const Deck& deck : found.decks)
        benchmark::RegisterBenchmark(("BM_Evaluate/" + deck.name + ".dat").c_str(), BM_Evaluate, &deck)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
