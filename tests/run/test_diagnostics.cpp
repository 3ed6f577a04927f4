// Banners, the two message tables and the character helpers.
#include <gtest/gtest.h>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "support/test_support.hpp"

namespace telworn {
namespace {

using testing::TestRun;

// A message line: the text, then the routine name in columns 70-77.
std::string at70(std::string text, std::string routine) {
    text.resize(69, ' ');
    routine.resize(8, ' ');
    return text + routine;
}

TEST(Diagnostics, BannerKinds) {
    struct Case {
        int kind;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {0, {}},
        {-3, {}},
        {1, {"", " ** WARNING ==>"}},
        {2, {"", " ** ERROR  >==>"}},
        {3, {"", " ** ERROR  >==>"}},
    };
    for (const Case& c : cases) {
        TestRun t;
        writeBanner(t.run.files.report, c.kind);
        EXPECT_EQ(t.report(), c.records) << "kind " << c.kind;
    }
}

TEST(Diagnostics, WarningCarriesRoutineNameAtColumn70) {
    TestRun t;
    t.run.warning(5, "CELLck");
    ASSERT_EQ(t.report().size(), 3u);
    const std::string& line = t.report()[2];
    EXPECT_EQ(line.substr(0, 26), "   AI, BI AND/OR CI > 50A ");
    EXPECT_EQ(line.size(), 77u);
    EXPECT_EQ(line.substr(69), "CELLck  ");
    EXPECT_EQ(t.ds.warningCount, 1);
    EXPECT_EQ(t.ds.errorCount, 0);
}

TEST(Diagnostics, NumbersOutsideTheTablesPrintMessageOne) {
    for (int n : {0, 32, -1}) {
        TestRun t;
        warn(t.run.files.report, n, "QXname");
        ASSERT_EQ(t.report().size(), 3u);
        EXPECT_EQ(t.report()[2].rfind("  The QX NAME begins with a LOWER CASE ALPHABETIC CHARACTER", 0), 0u);
        EXPECT_EQ(t.ds.warningCount, 0) << "warn itself does not count";
    }
    for (int n : {0, 48}) {
        TestRun t;
        error(t.run.files.report, n, "QXname");
        EXPECT_EQ(t.report()[2].rfind("  The QX NAME does not START with an ALPHABETIC CHARACTER", 0), 0u);
    }
}

TEST(Diagnostics, MessagesQuotedExactly) {
    struct Case {
        bool warning;
        int number;
        std::vector<std::string> lines;  // after the banner
        std::string routine;
    };
    const Case cases[] = {
        {false, 8, {at70("  IED3(1) = T ONLY ALLOWED for ORHTORHOMBIC", "QXtran")}, "QXtran"},
        {false, 11,
         {"  for MONOCLINIC TWO ANGLES must be INPUT as BLANKS.",
          at70(" PROGRAM ASSUMING beta-UNIQUE", "CELLck")}, "CELLck"},
        {false, 18, {at70(" INITIAL and TRANSFORMED VOLUMES and Z'S DO NOT AGREE", "CELLrd")}, "CELLrd"},
        {true, 16, {at70("  PRELIMINARY ZAM QUALITY MARKset to \" O \" due to DASHES in FORMULA", "Empir")}, "Empir"},
        {true, 20,
         {"  A NAME RECORD has 10 or more WORDS, PROGRAM CHECKS FIRST 10",
          at70("  SUBROUTINE for ELEMENT CHECKING NOT CALLED", "NAME")}, "NAME"},
        {false, 43, {at70("   CELL PARAMETER STANDARD DEVIATION GREATERTHAN CELL PARAMETER", "SIGMck")}, "SIGMck"},
    };
    for (const Case& c : cases) {
        TestRun t;
        if (c.warning)
            t.run.warning(c.number, c.routine);
        else
            t.run.error(c.number, c.routine);
        std::vector<std::string> body(t.report().begin() + 2, t.report().end());
        EXPECT_EQ(body, c.lines) << (c.warning ? "W" : "E") << c.number;
    }
}

TEST(Diagnostics, StepWithoutNameLeavesColumns70To77Blank) {
    TestRun t;
    t.run.error(30, kNoRoutine);
    EXPECT_EQ(t.report()[2], at70("  FILE SPECIFICATION ENTERED on RECORD TYPE 5 (COL 1-4)", ""));
    EXPECT_EQ(t.ds.errorCount, 1);
}

// The run keeps each finding as the report prints it: table messages with their number and
// routine name, a step's own message (banner, then its layout) with its text.
TEST(Diagnostics, RunKeepsEachFindingItPrints) {
    TestRun t;
    t.run.error(29, "FNlst");
    writeBanner(t.run.files.report, 1);
    static constexpr fortio::Format kOwn = fortio::layout<"(' CALCULATED and APPROXIMATE DENSITIES DIFFER by',I5,' %',/,'   second line  ')">;
    t.run.files.report.write(kOwn, {int32_t{31}});
    static constexpr fortio::Format kAfter = fortio::layout<"(' not part of the finding')">;
    t.run.files.report.write(kAfter);
    t.run.warning(0, kNoRoutine);  // out of the table: message 1, as printed

    ASSERT_EQ(t.run.findings.size(), 3u);
    const Finding& e = t.run.findings[0];
    EXPECT_EQ(e.kind, 2);
    EXPECT_EQ(e.number, 29);
    EXPECT_EQ(e.routine, "FNlst");
    EXPECT_EQ(e.text, "INPUT CELL COULD NOT INDEX ANY LINE");
    const Finding& own = t.run.findings[1];
    EXPECT_EQ(own.kind, 1);
    EXPECT_EQ(own.number, 0);
    EXPECT_EQ(own.routine, "");
    EXPECT_EQ(own.text, "CALCULATED and APPROXIMATE DENSITIES DIFFER by   31 %\n  second line");
    EXPECT_EQ(t.run.findings[2].number, 1);
    EXPECT_EQ(t.run.findings[2].text, " The QX NAME begins with a LOWER CASE ALPHABETIC CHARACTER");

    // What the report holds is what it held before findings were kept.
    TestRun plain;
    plain.run.files.report.keepFindings(nullptr);
    plain.run.error(29, "FNlst");
    writeBanner(plain.run.files.report, 1);
    plain.run.files.report.write(kOwn, {int32_t{31}});
    plain.run.files.report.write(kAfter);
    plain.run.warning(0, kNoRoutine);
    EXPECT_EQ(t.report(), plain.report());
    EXPECT_TRUE(plain.run.findings.empty());
}

TEST(CharUtils, ClassifyAndChangeCase) {
    struct Case {
        char in;
        int mode;
        int cls;
        char out;
    };
    const Case cases[] = {
        {'u', kToUpper, kLetter, 'U'}, {'U', kToUpper, kLetter, 'U'}, {'Q', kToLower, kLetter, 'q'},
        {'q', kKeepCase, kLetter, 'q'}, {'7', kToLower, kDigit, '7'},  {' ', kToUpper, kBlank, ' '},
        {'*', kToUpper, kOther, '*'},   {'@', kToLower, kOther, '@'},  {'[', kToLower, kOther, '['},
        {'`', kToUpper, kOther, '`'},   {'{', kToUpper, kOther, '{'},  {'\xe9', kToUpper, kOther, '\xe9'},
    };
    for (const Case& c : cases) {
        char ch = c.in;
        EXPECT_EQ(classifyChar(ch, c.mode), c.cls) << c.in;
        EXPECT_EQ(ch, c.out) << c.in;
    }
}

TEST(CharUtils, LastNonBlank) {
    EXPECT_EQ(lastNonBlank(std::string(80, ' ')), 0);
    EXPECT_EQ(lastNonBlank(""), 0);
    EXPECT_EQ(lastNonBlank("AB" + std::string(78, ' ')), 2);
    EXPECT_EQ(lastNonBlank(" A B"), 4);
}

}  // namespace
}  // namespace telworn
