// Reference codes: the lookup in the reference-code file, the program's own codes, the framing
// rules of the reference card, and the shipped reference-code file.
#include <gtest/gtest.h>

#include <set>

#include "dataset/card.hpp"
#include "input/deck_fixture.hpp"
#include "input/reference_codes.hpp"

namespace telworn::testing {
namespace {

const std::string kErrorBanner = " ** ERROR  >==>";
const std::string kWarningBanner = " ** WARNING ==>";

const std::vector<std::string> kSmallFile = {
    "AMMIAYAm. Mineral.",
    "ZEKRDZZ. Kristallogr.",
    "JACGAR",  // a record without text
    "ACCRA9Acta Crystallogr.",
};

std::string status(const std::string& code, const std::string& text, char column80) {
    std::string s = card::blank();
    card::put(s, 1, 6, code);
    card::put(s, 8, 72, text);
    card::put(s, 80, column80);
    return s;
}

std::vector<std::string> notFound(const std::string& code, const std::string& entries) {
    return {"", kWarningBanner, "   The CODEN \"" + code + "\" is EITHER MISSPELLED or NOT in the FILE of" + entries + " ENTRIES"};
}

struct LookupCase {
    std::string code;
    int32_t IWHO;
    std::string slot;
    std::vector<std::string> report;
};

TEST(ReferenceCodes, FoundSpecialAndNotInTheFile) {
    const std::string misspelled = "*** misspelled or not in coden file ***";
    const std::vector<LookupCase> cases = {
        {"ZEKRDZ", 2, status("ZEKRDZ", "Z. Kristallogr.", ' '), {}},
        {"ACCRA9", 2, status("ACCRA9", "Acta Crystallogr.", ' '), {}},
        {"JACGAR", 2, status("JACGAR", "", ' '), {}},
        {"000ZAM", 1, status("000ZAM", "For original reference see ZAM card", ' '), {}},
        {"99BOOK", 2, status("99BOOK", "Book reference. Check title and publisher", ' '), {}},
        {"XXXXXX", 2, status("XXXXXX", "To be asigned by VELDA headquarters", 'X'), {}},
        // Outside ZAM runs the placeholder is an ordinary code.
        {"XXXXXX", 1, status("XXXXXX", misspelled, 'X'), notFound("XXXXXX", "    4")},
        {"XXXXXX", 3, status("XXXXXX", misspelled, 'X'), notFound("XXXXXX", "    4")},
        {"AMMIAX", 2, status("AMMIAX", misspelled, 'X'), notFound("AMMIAX", "    4")},
        {"ammiay", 2, status("ammiay", misspelled, 'X'), notFound("ammiay", "    4")},  // compared exactly
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.code + " IWHO " + std::to_string(c.IWHO));
        TestRun t;
        t.ds.control.IWHO = c.IWHO;
        t.run.files.referenceCodes.openRecords(kSmallFile);
        t.ds.referenceCardTexts[3] = punch('9', {{1, c.code}, {22, "Smith, J. (1990)."}});
        checkReferenceCode(t.run, 3);
        EXPECT_EQ(t.ds.referenceStatus[3], c.slot);
        EXPECT_EQ(t.report(), c.report);
        EXPECT_EQ(t.ds.warningCount, c.report.empty() ? 0 : 1);
        EXPECT_EQ(t.ds.errorCount, 0);
    }
}

TEST(ReferenceCodes, EveryLookupReadsTheFileFromItsStart) {
    TestRun t;
    t.run.files.referenceCodes.openRecords(kSmallFile);
    const std::vector<std::string> codes = {"ACCRA9", "AMMIAY", "NOSUCH", "ZEKRDZ", "NOSUCH"};
    for (std::size_t i = 0; i < codes.size(); ++i)
        t.ds.referenceCardTexts[static_cast<int>(i) + 1] = punch('9', {{1, codes[i]}});
    for (int n = 1; n <= 5; ++n) checkReferenceCode(t.run, n);
    EXPECT_EQ(t.ds.referenceStatus[2], status("AMMIAY", "Am. Mineral.", ' '));
    EXPECT_EQ(t.ds.referenceStatus[4], status("ZEKRDZ", "Z. Kristallogr.", ' '));
    const std::vector<std::string> once = notFound("NOSUCH", "    4");
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(t.report(), twice);
    EXPECT_EQ(t.ds.warningCount, 2);
}

TEST(ReferenceCodes, EmptyOrUnopenedFileHasNoEntries) {
    for (bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "empty file" : "file not opened");
        TestRun t;
        if (opened) t.run.files.referenceCodes.openRecords({});
        t.ds.referenceCardTexts[1] = punch('9', {{1, "AMMIAY"}});
        checkReferenceCode(t.run, 1);
        EXPECT_EQ(t.report(), notFound("AMMIAY", "    0"));
        EXPECT_EQ(t.ds.warningCount, 1);
    }
}

TEST(ReferenceCodes, FileWithCrlfEndsAndLongRecords) {
    TempDir dir;
    dir.write("codes.dat", "AMMIAYAm. Mineral.\r\nZEKRDZ" + std::string(72, 'z') + "BEYOND\r\n");
    TestRun t;
    ASSERT_TRUE(t.run.files.referenceCodes.openFile(dir.path + "/codes.dat"));
    t.ds.referenceCardTexts[1] = punch('9', {{1, "AMMIAY"}});
    t.ds.referenceCardTexts[2] = punch('9', {{1, "ZEKRDZ"}});
    checkReferenceCode(t.run, 1);
    checkReferenceCode(t.run, 2);
    EXPECT_EQ(t.ds.referenceStatus[1], status("AMMIAY", "Am. Mineral.", ' '));
    EXPECT_EQ(t.ds.referenceStatus[2], status("ZEKRDZ", std::string(72, 'z'), ' '));
    EXPECT_TRUE(t.report().empty());
}

struct CardCase {
    std::string name;
    std::vector<std::string> cards;  // reference cards 1..n; the last one is checked
    std::vector<std::string> report;
    std::string slot;
    int errors;
};

TEST(ReferenceCodes, FramingOfTheReferenceCard) {
    const std::string absentCard = punch('9', {{22, "Jones, A. (1971)."}});
    const std::vector<CardCase> cases = {
        {"CodeLookedUp", {punch('9', {{1, "AMMIAY"}, {7, "  56"}, {12, " 112"}})}, {}, status("AMMIAY", "Am. Mineral.", ' '), 0},
        {"Column16NotBlankStillLookedUp",
         {punch('9', {{1, "AMMIAY"}, {16, "X"}})},
         {"", kErrorBanner, " ****  REFERENCE CARD:  COLUMN 16 OR 21 IS NOT BLANK"},
         status("AMMIAY", "Am. Mineral.", ' '),
         1},
        {"Column21NotBlankAndCodeAbsent",
         {punch('9', {{21, "7"}})},
         {"", kErrorBanner, " ****  REFERENCE CARD:  COLUMN 16 OR 21 IS NOT BLANK", "", kErrorBanner,
          "  CODEN ABSENT on FOLLOWING REFERENCE (CARD TYPE 9)", " " + punch('9', {{21, "7"}}).substr(0, 71)},
         status("", "", 'X'),
         2},
        {"CodeAbsentOnTheFirstCard",
         {absentCard},
         {"", kErrorBanner, "  CODEN ABSENT on FOLLOWING REFERENCE (CARD TYPE 9)", " " + absentCard.substr(0, 71)},
         status("", "", 'X'),
         1},
        {"ContinuationOfThePreviousReference",
         {punch('9', {{1, "AMMIAY"}, {70, "C"}}), absentCard},
         {},
         card::blank(),
         0},
        {"CodeAbsentAfterACompleteReference",
         {punch('9', {{1, "AMMIAY"}}), absentCard},
         {"", kErrorBanner, "  CODEN ABSENT on FOLLOWING REFERENCE (CARD TYPE 9)", " " + absentCard.substr(0, 71)},
         status("", "", 'X'),
         1},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRun t;
        t.ds.control.IWHO = 2;
        t.run.files.referenceCodes.openRecords(kSmallFile);
        const int last = static_cast<int>(c.cards.size());
        for (int n = 1; n <= last; ++n) t.ds.referenceCardTexts[n] = c.cards[static_cast<std::size_t>(n - 1)];
        checkReferenceCard(t.run, last);
        EXPECT_EQ(t.report(), c.report);
        EXPECT_EQ(t.ds.referenceStatus[last], c.slot);
        EXPECT_EQ(t.ds.errorCount, c.errors);
        EXPECT_EQ(t.ds.warningCount, 0);
    }
}

// The deck reader applies the rules to every reference card when the control card asks for it.
TEST(ReferenceCodes, ReaderChecksReferenceCardsOnlyWhenAsked) {
    const std::string found = punch('9', {{1, "ZEKRDZ"}, {22, "Author, A. (1985)."}, {70, "C"}});
    const std::string continued = punch('9', {{22, "second line of the reference"}, {71, "2"}});
    const std::string unknown = punch('9', {{1, "QQQQQQ"}, {71, "3"}});
    for (int32_t incodn : {1, 0}) {
        SCOPED_TRACE("INCODN " + std::to_string(incodn));
        TestRun t;
        Control control = numericalRun();
        control.INCODN = incodn;
        t.run.files.referenceCodes.openRecords(kSmallFile);
        readCards(t, {cubicCell(), found, continued, unknown, punch('K')}, control);
        EXPECT_EQ(t.ds.count('9'), 3);
        if (incodn == 1) {
            EXPECT_EQ(afterHeading(t), notFound("QQQQQQ", "    4"));
            EXPECT_EQ(t.ds.referenceStatus[1], status("ZEKRDZ", "Z. Kristallogr.", ' '));
            EXPECT_EQ(t.ds.referenceStatus[2], card::blank());
            EXPECT_EQ(t.ds.referenceStatus[3], status("QQQQQQ", "*** misspelled or not in coden file ***", 'X'));
            EXPECT_EQ(t.ds.warningCount, 1);
        } else {
            EXPECT_TRUE(afterHeading(t).empty());
            for (int n = 1; n <= 3; ++n) EXPECT_EQ(t.ds.referenceStatus[n], card::blank());
            EXPECT_EQ(t.ds.warningCount, 0);
        }
        EXPECT_EQ(t.ds.errorCount, 0);
    }
}

// The sixth character of a CODEN is a check character over the first five: letters count 1..26,
// weighted 11, 7, 5, 3, 1; the sum modulo 34 maps 0 to "9", 1..26 to "A".."Z", 27..33 to "2".."8".
char codenCheckCharacter(std::string_view code) {
    static constexpr int kWeights[5] = {11, 7, 5, 3, 1};
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        char c = code[static_cast<std::size_t>(i)];
        if (c < 'A' || c > 'Z') return '?';
        sum += (c - 'A' + 1) * kWeights[i];
    }
    int r = sum % 34;
    if (r == 0) return '9';
    if (r <= 26) return static_cast<char>('A' + r - 1);
    return static_cast<char>('2' + r - 27);
}

TEST(ReferenceCodes, CodenCheckCharacterOfKnownCodes) {
    for (std::string_view code : {"ACCRA9", "ACBCAR", "AMMIAY", "ZEKRDZ", "JACGAR", "INOCAJ", "JSSCBI", "PODIE2"})
        EXPECT_EQ(codenCheckCharacter(code), code[5]) << code;
    EXPECT_NE(codenCheckCharacter("ACCRA8"), '8');
}

TEST(ReferenceCodes, ShippedFileResolvesEveryCode) {
    const std::string path = std::string(TELWORN_SOURCE_DIR) + "/data/refcodes.dat";
    TestRun t;
    ASSERT_TRUE(t.run.files.referenceCodes.openFile(path)) << path;
    std::vector<std::string> records;
    while (auto r = t.run.files.referenceCodes.next()) records.emplace_back(*r);
    ASSERT_GE(records.size(), 100u);

    std::set<std::string> codes;
    std::string previous;
    for (const std::string& r : records) {
        SCOPED_TRACE(r);
        ASSERT_GE(r.size(), 8u);
        ASSERT_LE(r.size(), 78u);  // the text fits columns 7-78
        const std::string code = r.substr(0, 6);
        EXPECT_EQ(codenCheckCharacter(code), code[5]);
        EXPECT_NE(r[6], ' ');  // the text starts in column 7
        EXPECT_TRUE(codes.insert(code).second) << "duplicate";
        EXPECT_LT(previous, code) << "not sorted";
        previous = code;
        for (char c : r) EXPECT_TRUE(c >= ' ' && c <= '~') << "not printable ASCII";
    }
    for (std::string_view special : {"000ZAM", "XXXXXX", "99BOOK"}) EXPECT_EQ(codes.count(std::string(special)), 0u);

    // Each code resolves to its own text, the last one as well as the first.
    t.ds.control.IWHO = 2;
    for (const std::string& r : records) {
        t.ds.referenceCardTexts[1] = punch('9', {{1, r.substr(0, 6)}});
        checkReferenceCode(t.run, 1);
        EXPECT_EQ(t.ds.referenceStatus[1], status(r.substr(0, 6), r.substr(6), ' '));
    }
    EXPECT_TRUE(t.report().empty());

    const std::vector<std::pair<std::string, std::string>> wellKnown = {
        {"ACCRA9", "Acta Crystallogr."}, {"AMMIAY", "Am. Mineral."}, {"ZEKRDZ", "Z. Kristallogr."},
        {"JACGAR", "J. Appl. Crystallogr."}, {"ACBCAR", "Acta Crystallogr., Sect. B: Struct. Crystallogr. Cryst. Chem."}};
    for (const auto& [code, text] : wellKnown) {
        t.ds.referenceCardTexts[1] = punch('9', {{1, code}});
        checkReferenceCode(t.run, 1);
        EXPECT_EQ(t.ds.referenceStatus[1], status(code, text, ' '));
    }
}

}  // namespace
}  // namespace telworn::testing
