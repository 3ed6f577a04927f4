// The library's evaluation, import and auxiliary files over the program's own steps: a run on
// files held in memory, exactly as `telworn` runs on a folder.
#include "telworn/telworn.hpp"

#include <optional>
#include <sstream>

#include "driver/job_driver.hpp"
#include "driver/setup.hpp"
#include "export/entry.hpp"
#include "export/json_summary.hpp"
#include "import/cif_import.hpp"
#include "indexing/indexing.hpp"
#include "run/auxiliary.hpp"
#include "run/run.hpp"

namespace telworn::api {

// The data file's name in the run's memory folder when the caller gives none.
constexpr std::string_view kDataFile = "DATAFILE";

struct Auxiliary::Files {
    // The list and its files as records, read once: every evaluation reads them, none cuts them
    // into records again.
    std::shared_ptr<const telworn::Auxiliary> records;
    // The import reads three of them whole: the standard names, the reference codes, the minerals.
    std::string zamNames, referenceCodes, minerals;
};

std::string version() { return TELWORN_VERSION; }

std::string installedFileNameList() {
    const std::string installed = telworn::installedFileNameList();
    // Where this build installs it, so that the message names the place looked at.
    return installed.empty() ? TELWORN_INSTALLED_DATADIR "/telworn/TELWORNF.VLD" : installed;
}

Auxiliary::Auxiliary(const std::string& fileNameList) {
    auto files = std::make_shared<Files>();
    files->records = std::make_shared<const telworn::Auxiliary>(fileNameList.empty() ? installedFileNameList() : fileNameList);
    const telworn::Auxiliary& read = *files->records;
    if (!read.listFound()) throw Error("telworn: cannot read the file-name list " + read.fileNameList());
    for (int k = 0; k < kAuxiliaryFiles; ++k) {
        const std::string& name = read.names()[static_cast<std::size_t>(k)];
        if (name.empty()) continue;
        const auto unreadable = [&] {
            return Error("telworn: cannot read " + name + ", named in line " + std::to_string(k + 1) + " of " +
                         read.fileNameList());
        };
        if (!read.records(static_cast<AuxiliaryFile>(k))) throw unreadable();
        std::string* whole = k == kZamNames         ? &files->zamNames
                             : k == kReferenceCodes  ? &files->referenceCodes
                             : k == kStandardMinerals ? &files->minerals
                                                      : nullptr;
        if (!whole) continue;
        std::optional<std::string> text = readRegularFile(name);
        if (!text) throw unreadable();
        *whole = std::move(*text);
    }
    files_ = std::move(files);
}

const std::string& Auxiliary::fileNameList() const { return files_->records->fileNameList(); }

Result evaluate(std::string_view dataFile, const Auxiliary& auxiliary, const EvaluateOptions& options) {
    MemoryFolder folder;
    const std::string name = options.dataFileName.empty() ? std::string(kDataFile) : options.dataFileName;
    folder.inputs[name] = std::string(dataFile);

    std::ostringstream shown;
    std::istringstream answers;
    Console console(shown, answers, false);
    const Clock clock = options.epoch ? Clock::fixed(static_cast<std::time_t>(*options.epoch)) : Clock::fromEnvironment();
    Result result;
    try {
        Run run(console, clock, {name});
        run.files.memory = &folder;
        run.files.auxiliary = auxiliary.files().records;
        result.exitStatus = runDriver(run);
        result.listing = run.files.written[kReportFile];
        result.datafile = run.files.written[kDataBankFile];
        result.form = run.files.written["P1FORM.OUT"];
        std::ostringstream summary;
        writeJsonSummary(describeEntry(run, result.exitStatus), summary);
        result.summary = summary.str();
        for (const telworn::Finding& f : run.findings)
            result.findings.push_back({f.kind >= 2 ? "error" : "warning", f.number, f.routine, f.text});
    } catch (const std::exception& e) {
        throw Error(std::string("telworn: internal error: ") + e.what());
    }
    result.console = shown.str();
    return result;
}

ImportResult importCif(std::string_view cifText, const Auxiliary& auxiliary, const ImportOptions& options) {
    import::ImportOptions o;
    o.run = options.run;
    o.id = options.id;
    o.radiation = options.radiation;
    o.twoThetaMax = options.twoThetaMax;
    o.formPage = options.formPage;
    o.referenceCodes = auxiliary.files().referenceCodes;
    o.standardNames = auxiliary.files().zamNames;
    o.minerals = auxiliary.files().minerals;
    o.block = options.block;
    o.allBlocks = options.allBlocks;
    import::ImportResult r = import::importCif(cifText, options.fileName, o);
    if (r.status != 0) {
        std::string message = "telworn-import: no deck made from " + options.fileName;
        for (const std::string& m : r.messages) message += "\n" + m;
        throw Error(message);
    }
    return ImportResult{std::move(r.deck), std::move(r.messages)};
}

IndexResult index(const std::vector<Peak>& lines, const Auxiliary& auxiliary, const IndexOptions& options) {
    indexing::Options o;
    o.wavelength = options.wavelength;
    o.maxVolume = options.maxVolume;
    o.systems = options.systems;
    o.timeLimit = options.timeLimit;
    o.deck = options.deck;
    o.auxiliary = auxiliary.files().records;
    std::vector<indexing::Peak> peaks;
    for (const Peak& p : lines) peaks.push_back({p.d, p.intensity});
    const indexing::Result r = indexing::index(peaks, o);
    if (!r.error.empty()) throw Error("telworn-index: " + r.error);
    IndexResult out;
    out.timedOut = r.timedOut;
    for (const indexing::Solution& s : r.solutions)
        out.solutions.push_back({s.system, s.lattice, s.spaceGroup, s.cell, s.esd, s.volume, s.M20, s.MN, s.FN, s.FNN,
                                 s.zeroShift, s.indexed, s.unindexed, s.unindexedLines, s.reduced, s.deck});
    return out;
}

std::pair<std::vector<Peak>, double> linesOfDeck(std::string_view deck, const Auxiliary& auxiliary) {
    const indexing::DeckLines found = indexing::linesOfDeck(deck, auxiliary.files().records);
    if (!found.error.empty()) throw Error("telworn-index: " + found.error);
    std::vector<Peak> lines;
    for (const indexing::Peak& p : found.lines) lines.push_back({p.d, p.intensity});
    return {lines, found.wavelength};
}

}  // namespace telworn::api
