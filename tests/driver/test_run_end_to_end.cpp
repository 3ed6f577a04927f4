// The program as a user runs it: in a directory of its own, with a file-name list, a data file
// and the auxiliary files, checking the console, the report and the exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::CommandResult;
using testing::TempDir;
using testing::runCommand;
using testing::splitRecords;

// A card: columns 1-71 of data, the identifier, the crystal system and the type code.
std::string card(const std::string& data, const std::string& id, char system, char type) {
    std::string c = data;
    c.resize(71, ' ');
    return c + id + system + type;
}

struct Workspace {
    TempDir dir;
    explicit Workspace(const std::string& controlCard, bool withNameList = true) {
        if (withNameList) {
            dir.write("TELWORNF.VLD", "zam.dat\nqx.dat\nref.dat\next.dat\nmin.dat\n");
            for (const char* f : {"zam.dat", "qx.dat", "ref.dat", "ext.dat", "min.dat"}) dir.write(f, "");
        }
        // A numerical run on a data set without a cell: cards 1 and K are all it needs.
        dir.write("deck.dat", controlCard + "\n" + card("", "TEST001", 'X', '1') + "\n" +
                                  card("", "TEST001", 'X', 'K') + "\n");
    }
    // The console (standard output) of a run; its standard error is err().
    CommandResult run(const std::string& arguments, const std::string& input = "") const {
        return runCommand("cd '" + dir.path + "' && printf '%s' '" + input + "' | SOURCE_DATE_EPOCH=0 '" +
                          TELWORN_EXE + "' " + arguments + " 2>" + kStandardError);
    }
    std::string err() const { return dir.read(kStandardError); }
    static constexpr const char* kStandardError = "stderr.txt";
};

// The control card "(7I5,5X,5I5,2(4X,I1))" from its fields.
std::string controlCard(int ijob, int incodn, int ibk, int iwho, int iout, int iinput, int series, int ifrmt,
                        int ithmx, int icol, int ixqx, int ixpd, int iphkl, int idolsq) {
    char buffer[81];
    std::snprintf(buffer, sizeof buffer, "%5d%5d%5d%5d%5d%5d%5d     %5d%5d%5d%5d%5d    %1d    %1d", ijob, incodn, ibk,
                  iwho, iout, iinput, series, ifrmt, ithmx, icol, ixqx, ixpd, iphkl, idolsq);
    return buffer;
}

// A record as the console shows it: the carriage-control character is not printed.
std::string shown(const std::string& record) { return record.empty() ? record : record.substr(1); }

std::vector<std::string> progressLabels(const std::string& console) {
    std::vector<std::string> labels;
    const std::string tag = " ==  Return from -- ";
    for (const std::string& line : splitRecords(console))
        if (line.rfind(tag, 0) == 0) labels.push_back(line.substr(tag.size()));
    return labels;
}

TEST(RunEndToEnd, NumericalRunOfADeckWithoutCell) {
    Workspace w(controlCard(3, 0, 0, 2, 0, 7, 0, 2, 90, 5, 0, 0, 3, 1));
    CommandResult r = w.run("deck.dat");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Enter Name of input DATAfile"), std::string::npos) << "no prompt with a name given";

    const std::string banner = "          VELDA - ORNU   ** Mendwerk PC-90 **     Revision pc     90/07/12";
    EXPECT_NE(r.out.find("\n" + shown(banner) + "\n"), std::string::npos);
    // The echo shows IOUT forced to 2 and ICOL to 0, the same on the console and in the report.
    const std::vector<std::string> echo = {
        " PARAMETERS as INPUT:",
        "      IJOB   =    3           INCODN =    0           IBK    =    0",
        "      IWHO   =    2           IOUT   =    2           IINPUT =    7",
        "      IFRMT  =    2           ITHMX  =   90           ICOL   =    0",
        "      IXQX   =    0           IXPD   =    0           IPHKL  =    3",
        "      IDOLSQ =    1",
    };
    std::string echoText;
    for (const std::string& l : echo) echoText += shown(l) + "\n";
    EXPECT_NE(r.out.find(echoText), std::string::npos) << r.out;

    std::vector<std::string> report = splitRecords(w.dir.read("TELWORN.OUT"));
    ASSERT_GE(report.size(), 12u);
    EXPECT_EQ(report[0], "");
    EXPECT_EQ(report[1], "");
    EXPECT_EQ(report[2], banner);
    EXPECT_EQ(report[3], "");
    EXPECT_EQ(report[4], "      Numerical Analysis Run ");
    EXPECT_EQ(report[5], "      P1 FORMAT PAGE to be PRINTED");
    EXPECT_EQ(std::vector<std::string>(report.begin() + 7, report.begin() + 13), echo);
    EXPECT_EQ(report[14], std::string(78, '.'));

    // No cell: the name-check progress line repeats the last label, "INTENSIT" does not occur.
    const std::vector<std::string> labels = {"BEGIN ..", "READ ...", "STATUS .", "RADIATN ", "RADIATN ",
                                             "FORMULA ", "LIST    ", "QX Forma"};
    EXPECT_EQ(progressLabels(r.out), labels) << r.out;
    EXPECT_NE(r.out.find("  $ $  DATA SET PROCESSED  $ $   Job Completed"), std::string::npos);
    EXPECT_EQ(r.out.find("P1 FORM"), std::string::npos) << "IFRMT 2 prints no form page";
}

TEST(RunEndToEnd, DeckWithoutEndCardIsNotEvaluatedAndSaysWhy) {
    Workspace w(controlCard(3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    w.dir.write("deck.dat", controlCard(3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + "\n" + card("", "TEST001", 'X', '1') + "\n");
    CommandResult r = w.run("deck.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(progressLabels(r.out), (std::vector<std::string>{"BEGIN ..", "READ ..."})) << r.out;
    const std::string why = " DATA FILE ENDED before the END CARD (TYPE K).  DATA SET NOT EVALUATED";
    std::vector<std::string> report = splitRecords(w.dir.read("TELWORN.OUT"));
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report[report.size() - 2], " ** ERROR  >==>");
    EXPECT_EQ(report.back(), why);
    EXPECT_NE(r.out.find(shown(why)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Job Completed"), std::string::npos);
}

TEST(RunEndToEnd, UnknownInputKindAtTheLineCardsIsNotEvaluatedAndSaysWhy) {
    // Card F without a cut-off: the input kind "Z" is first needed by the line card.
    const std::string control = controlCard(3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Workspace w(control);
    w.dir.write("deck.dat", control + "\n" + card("", "TEST001", 'X', '1') + "\n" +
                                card(std::string(29, ' ') + "Z", "TEST001", 'X', 'F') + "\n" +
                                card(" 2.8200100", "TEST001", 'X', 'I') + "\n" + card("", "TEST001", 'X', 'K') + "\n");
    CommandResult r = w.run("deck.dat");
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> why = {" iedf(3)  col 30 of CARDF  UNRECOGNIZED", "", " ** ERROR  >==>",
                                          " RUN STOPPED while READING the DECK.  DATA SET NOT EVALUATED"};
    std::vector<std::string> report = splitRecords(w.dir.read("TELWORN.OUT"));
    ASSERT_GE(report.size(), why.size());
    EXPECT_EQ(std::vector<std::string>(report.end() - 4, report.end()), why);
    std::string shownWhy;
    for (const std::string& l : why) shownWhy += shown(l) + "\n";
    const std::size_t at = r.out.find(shownWhy);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Then only the line that closes every run.
    EXPECT_EQ(r.out.substr(at + shownWhy.size()), "\n  $ $  DATA SET PROCESSED  $ $   Job Completed\n");
}

TEST(RunEndToEnd, DataFileNameAskedForWhenNotGiven) {
    Workspace w(controlCard(2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 2, 0, 0));
    CommandResult r = w.run("", "deck.dat\n");
    EXPECT_NE(r.out.find("\n   Enter Name of input DATAfile  >- "), std::string::npos) << r.out;
    std::vector<std::string> report = splitRecords(w.dir.read("TELWORN.OUT"));
    ASSERT_GE(report.size(), 8u);
    // The second run-kind text overprints the first, so that both stand on one line.
    EXPECT_EQ(report[4], "      Numerical Analysis Run ");
    EXPECT_EQ(report[5], "+" + std::string(26, ' ') + "with D-Spacing Generation");
    EXPECT_EQ(report[6], "      QX Printing to be Suppressed (IXQX= 1)");
    EXPECT_EQ(report[7], "      POWDER PATTERN Listing to be Suppressed (IXPD= 2)");
}

TEST(RunEndToEnd, DataBankRunForBothFilesOpensNoNameFiles) {
    Workspace w(controlCard(1, 0, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));
    std::remove((w.dir.path + "/zam.dat").c_str());
    std::remove((w.dir.path + "/qx.dat").c_str());
    std::remove((w.dir.path + "/min.dat").c_str());
    CommandResult r = w.run("deck.dat");
    std::vector<std::string> report = splitRecords(w.dir.read("TELWORN.OUT"));
    EXPECT_EQ(report[4], " DATA BANK Evaluation Run");
    EXPECT_EQ(report[5], "      FILE = QX");
    EXPECT_EQ(report[6], "      FILE = VELDA ZAM");
    EXPECT_EQ(report[7], "      ZORBUL 25 Option not Implemented");
    EXPECT_EQ(r.out.find("ERROR OCCURRED"), std::string::npos) << r.out;
}

TEST(RunEndToEnd, MissingFileNameListStopsAtOnce) {
    Workspace w(controlCard(2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), false);
    CommandResult r = w.run("deck.dat");
    EXPECT_EQ(r.status, 1);
    const std::string expected =
        "\n** ERROR  >==>\nERROR OCCURRED in ASSIGNING  DATA SOURCE FILE NAMES    <TELWORNF.VLD>\n\n"
        " PLEASE check to see that the file exists in the default subdirectory.\n" +
        std::string(49, ' ') + "** begin  1 **\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    EXPECT_EQ(progressLabels(r.out), std::vector<std::string>{"BEGIN .."});
    EXPECT_NE(r.out.find("  $ $  DATA SET PROCESSED  $ $   Job Completed"), std::string::npos);
    EXPECT_EQ(r.out.find("Enter Name"), std::string::npos);
}

TEST(RunEndToEnd, MissingDataFileIsReportedOnTheConsole) {
    Workspace w(controlCard(2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    CommandResult r = w.run("nosuch.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nERROR OCCURRED in ASSIGNING  INPUT DATA File to UNIT   1 EXECUTION STOPPED **\n" +
                         std::string(49, ' ') + "** begin  6 **"),
              std::string::npos)
        << r.out;
    // A closed console input with no name given ends the same way, without waiting.
    CommandResult none = w.run("");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("INPUT DATA File to UNIT"), std::string::npos);
}

TEST(RunEndToEnd, MissingAuxiliaryFilesAreAllReportedAndTheDeckIsNotRead) {
    Workspace w(controlCard(1, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    for (const char* f : {"ref.dat", "ext.dat", "zam.dat", "min.dat"}) std::remove((w.dir.path + "/" + f).c_str());
    CommandResult r = w.run("deck.dat");
    EXPECT_EQ(r.status, 1);
    std::string report = w.dir.read("TELWORN.OUT");
    for (const char* text : {" CODEN  File to UNIT  10 EXECUTION STOPPED **", " EXTINCTION File to UNIT  14",
                             " STANDARD NAME File to UNIT  16", " STANDARD MINERAL File to UNIT  20"})
        EXPECT_NE(report.find(text), std::string::npos) << text;
    EXPECT_NE(report.find(std::string(50, ' ') + "** begin 2 **"), std::string::npos);
    EXPECT_EQ(progressLabels(r.out), std::vector<std::string>{"BEGIN .."});
}

TEST(RunEndToEnd, UnreadableControlCardNamesTheField) {
    Workspace w("    2    0    0   2X");
    CommandResult r = w.run("deck.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("CONTROL CARD FIELD IWHO (COLUMNS 16-20) is NOT an INTEGER"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Job Completed"), std::string::npos);
}

TEST(RunEndToEnd, CommandLine) {
    Workspace w(controlCard(3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    CommandResult help = w.run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: telworn"), std::string::npos);
    CommandResult version = w.run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("telworn ", 0), 0u);
    EXPECT_EQ(w.run("a.dat b.dat").status, 2);
    EXPECT_EQ(w.run("--frobnicate").status, 2);
    EXPECT_EQ(w.err(), "telworn: unknown option --frobnicate (telworn --help shows the usage)\n");
    // `--` ends the options; `--opt=value` is `--opt value`.
    w.dir.write("--deck.dat", w.dir.read("deck.dat"));
    EXPECT_EQ(w.run("--vld=TELWORNF.VLD -- --deck.dat").status, 0) << w.err();
    EXPECT_EQ(w.err(), "");
}

// A run that does not evaluate its data set says so in one line on standard error as well, with
// the file and the system's reason; the console protocol is unchanged.
TEST(RunEndToEnd, FailuresSayWhyOnStandardError) {
    const std::string control = controlCard(3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    struct Case {
        const char* arguments;
        const char* expected;  // the line on standard error
        int status;
    };
    const Case cases[] = {
        {"deck.dat", "", 0},
        {"nosuch.dat", "telworn: nosuch.dat: cannot open the data file: No such file or directory\n", 1},
        {"folder", "telworn: folder: cannot open the data file: Is a directory\n", 1},
        {"--vld nolist.vld deck.dat",
         "telworn: deck.dat: cannot open the file-name list nolist.vld: No such file or directory\n", 1},
        {"rejected.dat", "telworn: rejected.dat: the deck was rejected; see TELWORN.OUT\n", 1},
        {"errors.dat", "telworn: errors.dat: 4 errors in the data set; see TELWORN.OUT\n", 0},
        {"short.dat", "telworn: short.dat: the data file ended before the end card; see TELWORN.OUT\n", 1},
        {"badcontrol.dat",
         "telworn: badcontrol.dat: control card field IWHO (columns 16-20) is not an integer; see TELWORN.OUT\n", 1},
        {"noext.dat",
         "telworn: noext.dat: cannot open the extinction file ext.dat: Is a directory; see TELWORN.OUT\n", 1},
        {"nobank.dat",
         "telworn: nobank.dat: cannot create the data-bank file DATAFILE.OUT: Is a directory; see TELWORN.OUT\n", 1},
        {"unreadable.dat", "telworn: unreadable.dat: cannot open the data file: Permission denied\n", 1},
    };
    for (const Case& c : cases) {
        Workspace w(control);
        ASSERT_EQ(std::system(("mkdir '" + w.dir.path + "/folder'").c_str()), 0);
        w.dir.write("short.dat", control + "\n" + card("", "TEST001", 'X', '1') + "\n");
        w.dir.write("badcontrol.dat", "    2    0    0   2X\n");
        // The same cards: a numerical run with generation rejects them, a data-bank run finds errors.
        const std::string cards = w.dir.read("deck.dat").substr(control.size() + 1);
        w.dir.write("rejected.dat", controlCard(2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + "\n" + cards);
        w.dir.write("errors.dat", controlCard(1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + "\n" + cards);
        w.dir.write("noext.dat", w.dir.read("deck.dat"));
        const std::string arguments = c.arguments;
        if (arguments == "noext.dat") {
            ASSERT_EQ(std::system(("cd '" + w.dir.path + "' && rm ext.dat && mkdir ext.dat").c_str()), 0);
        }
        if (arguments == "nobank.dat") {
            ASSERT_EQ(std::system(("cd '" + w.dir.path + "' && cp deck.dat nobank.dat && mkdir DATAFILE.OUT").c_str()), 0);
        }
        if (arguments == "unreadable.dat") {
            if (geteuid() == 0) continue;  // root reads any file
            w.dir.write("unreadable.dat", "");
            ASSERT_EQ(std::system(("chmod 0 '" + w.dir.path + "/unreadable.dat'").c_str()), 0);
        }
        const CommandResult r = w.run(c.arguments);
        EXPECT_EQ(w.err(), c.expected) << c.arguments;
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_NE(r.out.find("Job Completed"), std::string::npos) << c.arguments;
    }
}

// A file of several decks: the first is evaluated as a run of it alone, and the console and standard
// error say how many follow.
TEST(RunEndToEnd, DecksAfterTheFirstAreNamedNotEvaluated) {
    const std::string control = controlCard(3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Workspace w(control);
    const std::string deck = w.dir.read("deck.dat");
    ASSERT_EQ(w.run("deck.dat").status, 0);
    const std::string alone = w.dir.read("TELWORN.OUT");
    w.dir.write("three.dat", deck + deck + deck);
    const CommandResult r = w.run("three.dat");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(w.dir.read("TELWORN.OUT"), alone);
    const std::string note = "2 more decks follow in the data file, not evaluated: telworn-batch (or telworn --out DIR) "
                             "evaluates each";
    EXPECT_NE(r.out.find("\n\n " + note + "\n\n  $ $  DATA SET PROCESSED"), std::string::npos) << r.out;
    EXPECT_EQ(w.err(), "telworn: three.dat: " + note + "\n");
}

// --no-wait: no pause after the title page, also on a terminal.
TEST(RunEndToEnd, NoWaitSkipsThePauseOnATerminal) {
    if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "script (util-linux) not found";
    Workspace w(controlCard(3, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    const CommandResult r = runCommand("cd '" + w.dir.path + "' && timeout 20 script -qec \"'" + TELWORN_EXE +
                                       "' --no-wait deck.dat\" /dev/null </dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Job Completed"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Press  <ENTER>"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace telworn
