// telworn-probe: runs the unit-cell steps of one data set on parameters given on the command line
// and prints what they derived, one keyword line per result, for the cross-checks of the cell
// subsystem (usage below). Parameters are punched as given; the line "seconds" gives the time
// the cell steps took.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cell/cell_checks.hpp"
#include "cell/lattice_symmetry.hpp"
#include "cell/reduction_driver.hpp"
#include "cli/command_line.hpp"
#include "run/run.hpp"
#include "dataset/card.hpp"
#include "spacegroup/qx_symbol.hpp"
#include "spacegroup/space_group_table.hpp"

namespace {

using namespace telworn;

constexpr const char* kUsage =
    "usage: telworn-probe SYSTEM SYMBOL a b c alpha beta gamma [Z [IED3 [IJOB]]]\n"
    "       telworn-probe --batch\n"
    "       telworn-probe --help | --version\n"
    "\n"
    "Runs the unit-cell steps of one data set on the parameters given and prints what they\n"
    "derived, one keyword line per result. SYSTEM is the crystal-system code (A M O T H R C),\n"
    "SYMBOL the space-group symbol or just its lattice letter; '-' stands for a field left\n"
    "blank. With --batch each line of the standard input is one such argument list, and the\n"
    "results of each end with a line \"end\".\n"
    "\n"
    "Exit status: 0 done, 2 parameters that cannot be punched, 3 an internal error.\n";

bool isBlank(const std::string& s) { return s == "-" || s.empty(); }

// A value as a card field would hold it: the text right-justified in its columns, the value read
// from the text (blank reads as 0).
bool punch(std::string& cardText, int first, int width, const std::string& arg, float& value) {
    value = 0.0f;
    if (isBlank(arg)) return true;
    if (static_cast<int>(arg.size()) > width) return false;
    char* end = nullptr;
    value = std::strtof(arg.c_str(), &end);
    if (end == arg.c_str() || *end != '\0') return false;
    card::put(cardText, first + width - static_cast<int>(arg.size()), static_cast<int>(arg.size()), arg);
    return true;
}

void line(const char* key, std::vector<fortio::Item> items, const char* layout) {
    const fortio::RuntimeFormat f(layout);
    items.insert(items.begin(), fortio::Item(key));
    for (const std::string& r : f.write(items).records) std::cout << r << '\n';
}

std::vector<fortio::Item> nine(const Matrix3& m) {
    std::vector<fortio::Item> v;
    for (int k = 1; k <= 9; ++k) v.emplace_back(m.element(k));
    return v;
}

int probe(const std::vector<std::string>& arg) {
    if (arg.size() < 8) {
        std::cerr << "telworn-probe: eight parameters at least: SYSTEM SYMBOL a b c alpha beta gamma\n";
        return 2;
    }
    if (arg[0].size() != 1) {
        std::cerr << "telworn-probe: the crystal system is one letter\n";
        return 2;
    }
    Console console(std::cerr, std::cin, false);
    Run run(console, Clock::fixed(0));
    run.files.report.openMemory();
    DataSet& ds = run.ds;
    ds.crystalSystem = arg[0][0];
    ds.dataSetId = "PROBE01";
    card::put(ds.cellCardText, 72, 7, ds.dataSetId);
    card::put(ds.cellCardText, 79, ds.crystalSystem);
    card::put(ds.cellCardText, 80, '1');
    static const int kFirst[6] = {1, 10, 19, 28, 36, 44}, kWidth[6] = {9, 9, 9, 8, 8, 8};
    float* targets[6] = {&ds.AI, &ds.BI, &ds.CI, &ds.ALPHI, &ds.BETI, &ds.GAMI};
    for (int i = 0; i < 6; ++i)
        if (!punch(ds.cellCardText, kFirst[i], kWidth[i], arg[static_cast<std::size_t>(i + 2)], *targets[i])) {
            std::cerr << "telworn-probe: cannot punch '" << arg[static_cast<std::size_t>(i + 2)] << "'\n";
            return 2;
        }
    if (!isBlank(arg[1])) {
        if (arg[1].size() > 8) {
            std::cerr << "telworn-probe: a space-group symbol has at most 8 characters\n";
            return 2;
        }
        ds.spaceGroupSymbol = arg[1];
        ds.spaceGroupSymbol.resize(8, ' ');
    }
    card::put(ds.spaceGroupCardText, 1, 8, ds.spaceGroupSymbol);
    if (arg.size() > 8 && !isBlank(arg[8])) {
        std::string zText = arg[8];
        if (!punch(ds.spaceGroupCardText, 20, 6, zText, ds.formulaUnitsZ)) {
            std::cerr << "telworn-probe: cannot read Z '" << zText << "'\n";
            return 2;
        }
    }
    if (arg.size() > 9 && !isBlank(arg[9])) ds.IED3[1] = arg[9][0];
    if (arg.size() > 10 && !isBlank(arg[10])) ds.control.IJOB = std::atoi(arg[10].c_str());

    // The cell block in the job driver's order, timed.
    const auto started = std::chrono::steady_clock::now();
    bool ok = ERRgen(run);
    if (ok) ok = CELLck(run);
    if (ok) {
        ChkSpg(run);
        ESDcrd(run);
        CELLrd(run);
        SPACG(run);
        SYM(run);
        SPGnum(run, 1);
        SPGnum(run, 2);
        if (ds.spaceGroup.qxSpaceGroupFlag == '*') QXasp(run);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;

    const CellState& cs = ds.cell;
    const char* kCell = "(A,1X,A1,1X,7(1X,E16.9))";
    line("accepted", {ok ? 1 : 0}, "(A,1X,I1)");
    line("completed", {ds.crystalSystem, ds.AI, ds.BI, ds.CI, ds.ALPHI, ds.BETI, ds.GAMI, cs.cellVolume}, kCell);
    line("flags", {cs.IFA, cs.IFB, cs.IFC, cs.hexAxesRhombohedral}, "(A,4(1X,I2))");
    line("esd", {ds.cellEsd[1], ds.cellEsd[2], ds.cellEsd[3], ds.cellEsd[4], ds.cellEsd[5], ds.cellEsd[6]},
         "(A,6(1X,E16.9))");
    if (ok) {
        const ReducedCellRecord& r = cs.reducedCellRecord;
        line("reduced", {r.a, r.b, r.c, r.alpha, r.beta, r.gamma, r.volume}, "(A,7(1X,E16.9))");
        line("reducedform", {r.A, r.B, r.C, r.D, r.E, r.F, cs.reducedForm.type}, "(A,6(1X,E16.9),1X,I2)");
        // The form in double as the reduction left it, and its tolerance, to the last bit.
        std::ostringstream exact;
        exact.precision(17);
        exact << "exactform";
        for (double x : r.exactForm) exact << ' ' << x;
        exact << ' ' << r.niggliTolerance;
        std::cout << exact.str() << '\n';
        auto m = nine(r.matrix);
        line("reducedmatrix", m, "(A,9(1X,E16.9))");
        const TransformedCell& t = cs.transformedCell;
        line("qxcell", {t.a, t.b, t.c, t.alphaDeg, t.betaDeg, t.gammaDeg, t.volume, t.Z, cs.settingDeterminant},
             "(A,9(1X,E16.9))");
        line("qxesd", {t.esdA, t.esdB, t.esdC, t.esdAlpha, t.esdBeta, t.esdGamma}, "(A,6(1X,E16.9))");
        line("qxmatrix", nine(cs.transformMatrix), "(A,9(1X,E16.9))");
        line("setting1", nine(cs.settingMatrix[1]), "(A,9(1X,E16.9))");
        line("setting2", nine(cs.settingMatrix[2]), "(A,9(1X,E16.9))");
        const LatticeSymmetry& s = cs.symmetry;
        line("lattice", {s.checked ? 1 : 0, s.latticeCharacter, s.reducedLattice, s.qxLattice, s.symmetryFlag},
             "(A,1X,I1,1X,I2,1X,A2,1X,A2,1X,A1)");
        line("conventional", {s.conventionalCell[0], s.conventionalCell[1], s.conventionalCell[2],
                              s.conventionalCell[3], s.conventionalCell[4], s.conventionalCell[5]},
             "(A,6(1X,E16.9))");
        line("spacegroup", {ds.spaceGroupSymbol, ds.spaceGroup.spaceGroupNumber, ds.spaceGroup.spaceGroupFlag},
             "(A,1X,'[',A8,'] [',A4,'] [',A1,']')");
        line("qxsymbol", {ds.spaceGroup.qxSpaceGroupSymbol, ds.spaceGroup.qxSpaceGroupNumber,
                          ds.spaceGroup.qxSpaceGroupFlag, ds.spaceGroup.qxSettingFlag},
             "(A,1X,'[',A8,'] [',A4,'] [',A1,'] [',A1,']')");
        line("cardC", {ds.matrixCardText}, "(A,1X,'[',A80,']')");
        line("cardD", {ds.reducedCellCardText}, "(A,1X,'[',A80,']')");
        line("card2", {ds.esdCardText}, "(A,1X,'[',A80,']')");
    }
    line("counts", {ds.warningCount, ds.errorCount}, "(A,2(1X,I4))");
    line("seconds", {static_cast<float>(spent.count())}, "(A,1X,E16.9)");
    for (const std::string& r : run.files.report.records()) std::cout << "report [" << r << "]\n";
    return 0;
}

}  // namespace

int guarded(const std::vector<std::string>& arg) {
    try {
        return probe(arg);
    } catch (const std::exception& e) {
        std::cerr << "telworn-probe: " << e.what() << '\n';
        return 3;
    }
}

int main(int argc, char** argv) {
    bool batch = false;
    std::vector<std::string> arg;

    telworn::cli::CommandLine cli("telworn-probe", kUsage, TELWORN_VERSION);
    CLI::App& app = cli.app();
    app.add_flag("--batch", batch);
    app.add_option("PARAMETERS", arg);
    app.positionals_at_end();
    if (const std::optional<int> end = cli.parse(argc, argv)) return *end;
    if (batch) {
        if (!arg.empty()) return cli.wrong("--batch takes its parameters from the standard input");
        std::string text;
        int worst = 0;
        while (std::getline(std::cin, text)) {
            std::istringstream words(text);
            std::vector<std::string> one;
            for (std::string w; words >> w;) one.push_back(w);
            int status = guarded(one);
            if (status != 0) std::cout << "status " << status << '\n';
            std::cout << "end" << std::endl;
            worst = std::max(worst, status);
        }
        return worst;
    }
    return guarded(arg);
}
