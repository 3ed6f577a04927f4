#include "driver/setup.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"

namespace telworn {

namespace {

constexpr const char* kAssigning = " ERROR OCCURRED in ASSIGNING ";
constexpr const char* kToUnit = " File to UNIT ";
constexpr const char* kStopped = " EXECUTION STOPPED **";
constexpr const char* kBegin = "** begin ";

// What file message k says, in words, for the line on standard error.
constexpr const char* kFileWhat[] = {"the file-name list",  "the reference-code file", "the extinction file",
                                     "the data-bank file",  "the standard-name file",  "the data file",
                                     "the standard mineral file"};

// File message k for file `name`; the report is not open yet for the file-name list and the data
// file, so those two go to the console. The first file that fails is the run's failure; for the
// data-bank file, which is created, the reason is the failed open's own (errno).
void fileMessage(Run& run, int k, int32_t unit, const std::string& name) {
    const int createError = errno;
    if (run.failure.empty()) {
        const bool output = k == 4;
        const std::string reason =
            !output ? run.files.openFailure(name) : createError != 0 ? std::strerror(createError) : "";
        run.failure = std::string(output ? "cannot create " : "cannot open ") + kFileWhat[k - 1] +
                      (k == 6 || name.empty() ? "" : " " + name) + (reason.empty() ? "" : ": " + reason);
    }
    static constexpr fortio::Format kMessage1 =
        fortio::layout<"(A29,' DATA SOURCE',' FILE NAMES    <TELWORNF.VLD>',/,/,'  PLEASE check to ','see that the file exists in the default subdirectory.',/,50X,A9,' 1 **')">;
    static constexpr fortio::Format kMessage2 = fortio::layout<"(A29,' CODEN ',A14,I3,A21,/,50X,A9,'2 **')">;
    static constexpr fortio::Format kMessage3 = fortio::layout<"(A29,' EXTINCTION',A14,I3,A21,/,50X,A9,'3 **')">;
    static constexpr fortio::Format kMessage4 = fortio::layout<"(A29,' DATA BASE output',A14,I3,A21,/,50X,A9,' 4 **')">;
    static constexpr fortio::Format kMessage5 = fortio::layout<"(A29,' STANDARD NAME',A14,I3,A21,/,50X,A9,' 5 **')">;
    static constexpr fortio::Format kMessage6 = fortio::layout<"(A29,' INPUT DATA',A14,I3,A21,/,50X,A9,' 6 **')">;
    static constexpr fortio::Format kMessage7 = fortio::layout<"(A29,' STANDARD MINERAL',A14,I3,A21,/,50X,A9,' 7 **')">;
    static constexpr fortio::Format kErrorBanner = fortio::layout<"(/,' ** ERROR  >==>')">;
    static const fortio::Format* const kMessages[] = {&kMessage1, &kMessage2, &kMessage3, &kMessage4,
                                                      &kMessage5, &kMessage6, &kMessage7};
    const fortio::Format& layout = *kMessages[k - 1];
    fortio::Items items;
    if (k == 1)
        items = {kAssigning, kBegin};
    else
        items = {kAssigning, kToUnit, unit, kStopped, kBegin};
    if (run.files.report.isOpen()) {
        writeBanner(run.files.report, 2);
        run.files.report.write(layout, items);
    } else {
        run.console.write(kErrorBanner);
        run.console.write(layout, items);
    }
}

// The control card, field by field, so that an unreadable field can be named.
struct ControlField {
    const char* name;
    int first, width;
    int32_t Control::*target;
};

constexpr ControlField kControlFields[] = {
    {"IJOB", 1, 5, &Control::IJOB},     {"INCODN", 6, 5, &Control::INCODN},
    {"IBK", 11, 5, &Control::IBK},      {"IWHO", 16, 5, &Control::IWHO},
    {"IOUT", 21, 5, &Control::IOUT},    {"IINPUT", 26, 5, &Control::IINPUT},
    {"seriesOption", 31, 5, &Control::seriesOption},
    {"IFRMT", 41, 5, &Control::IFRMT},  {"ITHMX", 46, 5, &Control::ITHMX},
    {"ICOL", 51, 5, &Control::ICOL},    {"IXQX", 56, 5, &Control::IXQX},
    {"IXPD", 61, 5, &Control::IXPD},    {"IPHKL", 70, 1, &Control::IPHKL},
    {"IDOLSQ", 75, 1, &Control::IDOLSQ},
};

void controlCardError(Run& run, const std::string& text, const std::string& failure) {
    run.failure = failure;
    static constexpr fortio::Format kUnreadable = fortio::layout<"(/,' ** ERROR  >==>',/,' CONTROL CARD ',A)">;
    run.files.report.write(kUnreadable, {text});
    run.console.write(kUnreadable, {text});
    throw StopRun(1);
}

void readControlCard(Run& run) {
    static constexpr fortio::Format kControlCard = fortio::layout<"(7I5,5X,5I5,2(4X,I1))">;
    std::optional<std::string_view> record = run.files.data.next();
    if (!record) controlCardError(run, "MISSING: the data file is empty", "the data file is empty: no control card");
    // A data file saved as UTF-8 text may begin with the byte-order mark, which is no column.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (record->starts_with(kByteOrderMark)) record->remove_prefix(kByteOrderMark.size());
    Control& c = run.ds.control;
    fortio::ReadResult r = kControlCard.read(
        *record, {&c.IJOB, &c.INCODN, &c.IBK, &c.IWHO, &c.IOUT, &c.IINPUT, &c.seriesOption, &c.IFRMT,
                  &c.ITHMX, &c.ICOL, &c.IXQX, &c.IXPD, &c.IPHKL, &c.IDOLSQ});
    if (!r) {
        const ControlField& f = kControlFields[r.item - 1];
        const std::string columns =
            std::to_string(f.first) + (f.width > 1 ? "-" + std::to_string(f.first + f.width - 1) : "");
        controlCardError(run, "FIELD " + std::string(f.name) + " (COLUMNS " + columns + ") is NOT an INTEGER",
                         "control card field " + std::string(f.name) + " (columns " + columns + ") is not an integer");
    }
}

void writeRunKind(Run& run) {
    static constexpr fortio::Format kDataBankRun = fortio::layout<"(/,' DATA BANK Evaluation Run')">;
    static constexpr fortio::Format kFileQx = fortio::layout<"(' ',5X,'FILE = QX')">;
    static constexpr fortio::Format kFileZam = fortio::layout<"(' ',5X,'FILE = VELDA ZAM')">;
    static constexpr fortio::Format kNumericalRun = fortio::layout<"(/,'      Numerical Analysis Run ')">;
    static constexpr fortio::Format kWithGeneration = fortio::layout<"('+',26X,'with D-Spacing Generation')">;
    static constexpr fortio::Format kQxSuppressed = fortio::layout<"(6X,'QX Prin',A25,'QX=',I2,')')">;
    static constexpr fortio::Format kPowderSuppressed = fortio::layout<"(6X,'POWDER PATTERN Lis',A25,'PD=',I2,')')">;
    static constexpr fortio::Format kSeries = fortio::layout<"(' ',5X,'ZORBUL 25 Option not Implemented')">;
    static constexpr fortio::Format kFormPage = fortio::layout<"(' ',5X,'P1 FORMAT PAGE to be PRINTED')">;
    constexpr const char* kSuppressed = "ting to be Suppressed (IX";
    const Control& c = run.ds.control;
    OutputUnit& report = run.files.report;
    if (c.IJOB == 1) {
        report.write(kDataBankRun);
        if (c.IWHO == 1 || c.IWHO == 3) report.write(kFileQx);
        if (c.IWHO > 1) report.write(kFileZam);
    } else {
        report.write(kNumericalRun);
        if (c.IJOB == 2) report.write(kWithGeneration);
    }
    if (c.IXQX != 0) report.write(kQxSuppressed, {kSuppressed, c.IXQX});
    if (c.IXPD != 0) report.write(kPowderSuppressed, {kSuppressed, c.IXPD});
    if (c.seriesOption != 0) report.write(kSeries);
    if (c.IFRMT != 0) report.write(kFormPage);
}

void writeParameters(Run& run) {
    static constexpr fortio::Format kEcho =
        fortio::layout<"(/,' PARAMETERS as INPUT:',/,5X,' IJOB   =',I5,10X,' INCODN =',I5,10X,' IBK    =',I5,/,5X,' IWHO   =',I5,10X,' IOUT   =',I5,10X,' IINPUT =',I5,/,5X,' IFRMT  =',I5,10X,' ITHMX  =',I5,10X,' ICOL   =',I5,/,5X,' IXQX   =',I5,10X,' IXPD   =',I5,10X,' IPHKL  =',I5,/,5X,' IDOLSQ =',I5)">;
    const Control& c = run.ds.control;
    fortio::Items items = {c.IJOB, c.INCODN, c.IBK, c.IWHO,  c.IOUT,  c.IINPUT, c.IFRMT,
                           c.ITHMX, c.ICOL, c.IXQX, c.IXPD, c.IPHKL, c.IDOLSQ};
    run.console.write(kEcho, items);
    run.files.report.write(kEcho, items);
}

// Opens auxiliary file `k` for the run: from the files read once for many runs when the run has
// them, else from the name the list gave.
bool openAuxiliary(Run& run, InputUnit& unit, AuxiliaryFile k) {
    const Files& files = run.files;
    if (!files.auxiliary) return files.openInput(unit, files.auxiliaryNames[k]);
    unit.openShared(files.auxiliary->records(k));
    return unit.isOpen();
}

// Reads the names of the file-name list into the run; false when the list cannot be read.
bool openFileNameList(Run& run) {
    Files& files = run.files;
    InputUnit nameList;
    if (!files.openInput(nameList, files.fileNameList)) return false;
    files.auxiliaryNames = readFileNameList(nameList, files.fileNameList);
    return true;
}

}  // namespace

void titlePage(Run& run) {
    static constexpr fortio::Format kHeading =
        fortio::layout<"(/,28X,'*     T E L W O R N      *',/,"
        "10X,'Tests and Evaluation of Lattices With Observed Reflections and Names',/,"
        "26X,'for the single-user personal computer',/,/,/)">;
    static constexpr fortio::Format kCredits =
        fortio::layout<"(10X,'TELWORN evaluates one crystallographic and powder-diffraction',/,"
        "10X,'data set per run: cell, space group, pattern, formula and names',/,"
        "10X,'are checked, derived and compared with what the editor punched.',/)">;
    static constexpr fortio::Format kGrant =
        fortio::layout<"(10X,'Written by the TELWORN project as free software.',/)">;
    static constexpr fortio::Format kImplementer =
        fortio::layout<"(10X,'Implementation in C++20 by the TELWORN developers.',/)">;
    static constexpr fortio::Format kPressEnter = fortio::layout<"(10X,'Press  <ENTER>  key to CONTINUE.    ',$)">;
    run.console.write(kHeading);
    run.console.write(kCredits);
    run.console.write(kGrant);
    run.console.write(kImplementer);
    // An unattended run (input from a pipe or a file) does not wait: its input is the answers.
    if (run.console.interactive()) {
        run.console.write(kPressEnter);
        (void)run.console.readLine();
    }
}

std::array<std::string, 5> readFileNameList(InputUnit& list, std::string_view listName) {
    return fileNameListNames(list, folderOf(std::string(listName)));
}

bool setupRun(Run& run) {
    static constexpr fortio::Format kAskDataFile = fortio::layout<"('0   Enter Name of input DATAfile  >- ')">;
    static constexpr fortio::Format kRevision =
        fortio::layout<"(/,/,10X,'VELDA - ORNU   ** Mendwerk PC-90 **',5X,'Revision ',A2,5X,2(A2,'/'),A2)">;
    Files& files = run.files;
    const UnitTable& units = run.ds.unitTable;
    Control& c = run.ds.control;
    bool ok = true;

    titlePage(run);

    static constexpr fortio::Format kNote = fortio::layout<"('  ',A)">;
    // Without a list in the folder, an installed TELWORN takes its own and says so.
    if (!files.auxiliary && files.fileNameList == kFileNameList && !files.installedFileNameList.empty() &&
        !files.exists(files.fileNameList)) {
        run.console.write(kNote, {std::string("No ") + kFileNameList + " in this folder: the installed list " +
                                  files.installedFileNameList + " is used"});
        files.fileNameList = files.installedFileNameList;
    }
    if (files.auxiliary ? !files.auxiliary->listFound() : !openFileNameList(run)) {
        fileMessage(run, 1, units.data, files.fileNameList);
        // The message names the default list; say which list was looked for.
        if (files.fileNameList != kFileNameList)
            run.console.write(kNote, {"The file-name list looked for is " + files.fileNameList});
        return false;
    }
    if (files.auxiliary) files.auxiliaryNames = files.auxiliary->names();

    std::string dataName = run.arguments.empty() ? "" : run.arguments[0];
    if (lastNonBlank(dataName) == 0) {
        run.console.write(kAskDataFile);
        dataName = run.console.readLine().value_or("");
    }
    // The name is used as given (not cut to 64 columns): a longer path would name another file.
    dataName.resize(static_cast<std::size_t>(lastNonBlank(dataName)));
    files.dataFileName = dataName;
    if (files.deckText) {
        files.data.openText(*files.deckText);
    } else if (dataName.empty() || !files.openInput(files.data, dataName)) {
        if (dataName.empty()) run.failure = "no data file named";
        fileMessage(run, 6, units.data, dataName);
        return false;
    }

    if (!files.openOutput(files.report, kReportFile)) {
        const int createError = errno;
        static constexpr fortio::Format kNoReport = fortio::layout<"(' ',A)">;
        run.console.write(kNoReport, {std::string("CANNOT CREATE ") + kReportFile});
        run.failure = std::string("cannot create ") + kReportFile + ": " + std::strerror(createError);
        return false;
    }
    readControlCard(run);

    fortio::Items revision = {kRevisionCode, kRevisionYear, kRevisionMonth, kRevisionDay};
    files.report.write(kRevision, revision);
    run.console.write(kRevision, revision);

    c.IOUT = 2;
    writeRunKind(run);

    c.ICOL = 0;
    writeParameters(run);

    if (c.INCODN != 0) c.referenceCheckOn = 1;
    if (c.INCODN == 1 && !openAuxiliary(run, files.referenceCodes, kReferenceCodes)) {
        fileMessage(run, 2, units.referenceCodes, files.auxiliaryNames[2]);
        ok = false;
    }
    if (!openAuxiliary(run, files.extinction, kExtinctions)) {
        fileMessage(run, 3, units.extinction, files.auxiliaryNames[3]);
        ok = false;
    }
    if (!files.openOutput(files.dataBank, kDataBankFile)) {
        fileMessage(run, 4, units.dataBank, kDataBankFile);
        ok = false;
    }
    if (c.IJOB == 1 && (c.IWHO == 1 || c.IWHO == 2)) {
        const std::string& names = files.auxiliaryNames[c.IWHO == 2 ? 0 : 1];
        if (!openAuxiliary(run, files.standardNames, c.IWHO == 2 ? kZamNames : kQxNames)) {
            fileMessage(run, 5, units.standardNames, names);
            ok = false;
        }
    }
    if (c.IJOB == 1 && c.IWHO == 2 && !openAuxiliary(run, files.standardMinerals, kStandardMinerals)) {
        fileMessage(run, 7, units.standardMinerals, files.auxiliaryNames[4]);
        ok = false;
    }
    return ok;
}

}  // namespace telworn
