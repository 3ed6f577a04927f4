// The library's evaluation, import and auxiliary files over the program's own steps: a run on
// files held in memory, exactly as `telworn` runs on a folder.
#include "telworn/telworn.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <sstream>
#include <system_error>

#include "driver/job_driver.hpp"
#include "driver/setup.hpp"
#include "export/entry.hpp"
#include "export/json_summary.hpp"
#include "import/cif_import.hpp"
#include "run/run.hpp"

namespace telworn::api {

namespace fs = std::filesystem;

// The name the data file has in the run's memory folder; the auxiliary files keep the names
// their list gives them.
constexpr std::string_view kDataFile = "DATAFILE";

struct Auxiliary::Files {
    std::string fileNameList;
    MemoryFolder folder;           // the list as TELWORNF.VLD and each file it names
    std::string referenceCodes;    // for the import; empty when the list names none
    std::string zamNames, minerals;  // for the import's name check and mineral groups; likewise
    // The same files as records, read from `folder` once: every evaluation reads them, none
    // cuts them into records again.
    std::shared_ptr<const telworn::Auxiliary> records;
};

std::string version() { return TELWORN_VERSION; }

namespace {

// The whole contents of a file, through the run's own reader (regular files only).
std::optional<std::string> readText(const std::string& path) {
    InputUnit unit;
    if (!unit.openFile(path)) return std::nullopt;
    std::string text;
    while (std::optional<std::string> record = unit.next()) {
        text += *record;
        text += '\n';
    }
    return text;
}

// Where this code is: the Python module or the program it is linked into.
fs::path codeLocation() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&installedFileNameList), &info) != 0 && info.dli_fname)
        return fs::path(info.dli_fname);
    return {};
}

}  // namespace

std::string installedFileNameList() {
    // PREFIX/bin/program, PREFIX/lib/pythonX/dist-packages/telworn.so: the list is in the first
    // folder above that has share/telworn/TELWORNF.VLD; else where the build installs it.
    std::error_code ec;
    fs::path here = fs::weakly_canonical(codeLocation(), ec);
    for (int up = 0; up < 5 && !here.empty() && here != here.parent_path(); ++up) {
        here = here.parent_path();
        const fs::path list = here / "share" / "telworn" / "TELWORNF.VLD";
        if (fs::is_regular_file(list, ec)) return list.string();
    }
    return TELWORN_INSTALLED_DATADIR "/telworn/TELWORNF.VLD";
}

Auxiliary::Auxiliary(const std::string& fileNameList) {
    auto files = std::make_shared<Files>();
    files->fileNameList = fileNameList.empty() ? installedFileNameList() : fileNameList;
    InputUnit list;
    if (!list.openFile(files->fileNameList))
        throw Error("telworn: cannot read the file-name list " + files->fileNameList);
    const std::array<std::string, 5> names = readFileNameList(list, files->fileNameList);
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k].empty()) continue;
        std::optional<std::string> text = readText(names[k]);
        if (!text)
            throw Error("telworn: cannot read " + names[k] + ", named in line " + std::to_string(k + 1) + " of " +
                        files->fileNameList);
        if (k == 0) files->zamNames = *text;
        if (k == 2) files->referenceCodes = *text;
        if (k == 4) files->minerals = *text;
        files->folder.inputs[names[k]] = std::move(*text);
    }
    // The run reads the list as TELWORNF.VLD of its own folder, whose names are then relative
    // to it: the list is rewritten with the names resolved above.
    std::string resolved;
    for (const std::string& name : names) resolved += name + "\n";
    files->folder.inputs[kFileNameList] = resolved;
    files->records = std::make_shared<const telworn::Auxiliary>(kFileNameList, &files->folder);
    files_ = std::move(files);
}

const std::string& Auxiliary::fileNameList() const { return files_->fileNameList; }

Result evaluate(std::string_view dataFile, const Auxiliary& auxiliary, const EvaluateOptions& options) {
    MemoryFolder folder;
    folder.base = &auxiliary.files().folder;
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

}  // namespace telworn::api
