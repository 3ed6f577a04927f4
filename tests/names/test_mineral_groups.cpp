// The mineral group check against the standard mineral file.
#include <gtest/gtest.h>

#include "names/mineral_groups.hpp"
#include "names_fixture.hpp"

namespace telworn {
namespace {

using testing::TestRun;

// A first flag card with the given 4-column group fields from column 25 on.
std::string flagCard(const std::vector<std::string>& fields) {
    std::string c = card::blank();
    card::put(c, 1, 4, "I  M");
    for (std::size_t k = 0; k < fields.size(); ++k) card::put(c, 25 + 4 * static_cast<int>(k), 4, fields[k]);
    return c;
}

// A small mineral file: BBB without subgroups, GAR with two, OLI with the one subgroup RST.
std::vector<std::string> smallFile() {
    return {
        "BBB   Bbb group             0",
        "GAR   Garnet                2",
        "   PYR   Pyralspite",
        "   UGR   Ugrandite",
        "OLI   Olivine               1",
        "   RST   Rest of group",
        "SPI   Spinel                3",
        "   SPI   Spinel series",
        "   MAG   Magnetite series",
        "   CHR   Chromite series",
    };
}

struct GroupRun {
    explicit GroupRun(std::vector<std::string> file = smallFile()) {
        t.ds.control.IJOB = 1;
        t.ds.control.IWHO = 2;
        t.run.files.standardMinerals.openRecords(std::move(file));
    }
    // The message lines, banners and empty lines left out.
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const std::string& line : t.report())
            if (!line.empty() && line != " ** ERROR  >==>") m.push_back(line);
        return m;
    }
    int banners() const {
        int n = 0;
        for (const std::string& line : t.report()) n += line == " ** ERROR  >==>";
        return n;
    }
    TestRun t;
};

TEST(MineralGroups, GroupWithSubgroupTakesBothNames) {
    GroupRun r;
    checkMineralGroups(r.t.run, flagCard({"mGAR", "sPYR"}));
    EXPECT_TRUE(r.t.report().empty());
    const NamesState& nm = r.t.ds.names;
    ASSERT_EQ(nm.mineralGroupCount, 1);
    EXPECT_EQ(nm.mineralGroupMnemonics[1], "GAR");
    EXPECT_EQ(nm.mineralSubgroupMnemonics[1], "PYR");
    EXPECT_EQ(nm.mineralGroupNames[1], "Garnet              ");
    EXPECT_EQ(nm.mineralSubgroupNames[1], "Pyralspite          ");
    EXPECT_EQ(r.t.ds.errorCount, 0);
}

TEST(MineralGroups, FlagsOfTheFields) {
    GroupRun r;
    checkMineralGroups(r.t.run, flagCard({"sPYR", "xGAR", "    ", "mSPI", "sMAG", "sCHR"}));
    EXPECT_EQ(r.messages(), (std::vector<std::string>{
                                " COL 25-RECORD 5 FLAGGED.  SUBGROUP WITHOUT GROUP.  SUBGROUP \" PYR \" IGNORED",
                                " COL 29-RECORD 5 SHOULD BE FLAGGED \" m \" of \" s \" NOT \" x \"",
                                " COL 45-RECORD 5 FLAGGED.  SUBGROUP WITHOUT GROUP.  SUBGROUP \" CHR \" IGNORED"}));
    EXPECT_EQ(r.banners(), 3);
    EXPECT_EQ(r.t.ds.errorCount, 3);
    ASSERT_EQ(r.t.ds.names.mineralGroupCount, 1);
    EXPECT_EQ(r.t.ds.names.mineralSubgroupNames[1], "Magnetite series    ");
}

TEST(MineralGroups, SubgroupRules) {
    struct Case {
        std::vector<std::string> fields;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        // The one subgroup RST: no subgroup needed, and any other one is not reported either.
        {{"mOLI"}, {}},
        {{"mOLI", "sXYZ"}, {}},
        {{"mOLI", "sRST"}, {}},
        // Two subgroups in the file and none given.
        {{"mGAR"}, {" GROUP = \" GAR \" needs SUBGROUP INPUT on RECORD 5"}},
        {{"mGAR", "sXYZ"}, {" SUBGROUP MNEMONIC \" XYZ \" (GRP \" GAR \" ) NOT FOUND in STANDARD FILE"}},
        // No subgroups in the file.
        {{"mBBB"}, {}},
        {{"mBBB", "sXYZ"}, {" SUBGROUP MNEMONIC \" XYZ \" (GRP \" BBB \" ) NOT FOUND in STANDARD FILE"}},
        // A group given twice, both with a subgroup: reported once, the second entry passed over.
        {{"mGAR", "sPYR", "mGAR", "sUGR"}, {"  GROUP MNEMONIC \"GAR\" was given TWICE"}},
        // The entries are sorted before the look-up; a group after one without subgroups.
        {{"mSPI", "sSPI", "mBBB", "mOLI"}, {}},
    };
    for (const Case& c : cases) {
        GroupRun r;
        checkMineralGroups(r.t.run, flagCard(c.fields));
        EXPECT_EQ(r.messages(), c.messages) << c.fields[0];
        EXPECT_EQ(r.t.ds.errorCount, static_cast<int>(c.messages.size()));
    }
}

TEST(MineralGroups, SortedEntriesKeepTheirSubgroups) {
    GroupRun r;
    checkMineralGroups(r.t.run, flagCard({"mSPI", "sCHR", "mBBB", "mGAR", "sUGR"}));
    EXPECT_TRUE(r.t.report().empty());
    const NamesState& nm = r.t.ds.names;
    ASSERT_EQ(nm.mineralGroupCount, 3);
    EXPECT_EQ(nm.mineralGroupMnemonics[1], "BBB");
    EXPECT_EQ(nm.mineralSubgroupMnemonics[1], "   ");
    EXPECT_EQ(nm.mineralGroupNames[2], "Garnet              ");
    EXPECT_EQ(nm.mineralSubgroupNames[2], "Ugrandite           ");
    EXPECT_EQ(nm.mineralGroupNames[3], "Spinel              ");
    EXPECT_EQ(nm.mineralSubgroupNames[3], "Chromite series     ");
}

TEST(MineralGroups, GroupMissingFromTheFile) {
    {
        // The first entry is missing: its message with a banner; the second is not looked up.
        GroupRun r;
        checkMineralGroups(r.t.run, flagCard({"mAAA", "sQQQ", "mGAR", "sPYR"}));
        EXPECT_EQ(r.messages(), (std::vector<std::string>{
                                    " GROUP MNEMONIC \" AAA \" not in FILE, ASSOCIATED SUBGROUP \" QQQ \" IGNORED"}));
        EXPECT_EQ(r.banners(), 1);
        EXPECT_EQ(r.t.ds.errorCount, 1);
        EXPECT_EQ(r.t.ds.names.mineralGroupNames[2], std::string(20, ' '));
    }
    {
        // Entries after the last group record: each listed without a banner.
        GroupRun r;
        checkMineralGroups(r.t.run, flagCard({"mSPI", "sMAG", "mZZZ", "mZZY", "sQQQ"}));
        EXPECT_EQ(r.messages(), (std::vector<std::string>{
                                    " GROUP MNEMONIC \" ZZY \" not in FILE, ASSOCIATED SUBGROUP \" QQQ \" IGNORED",
                                    "  GROUP MNEMONIC \" ZZZ \" not in  FILE"}));
        EXPECT_EQ(r.banners(), 0);
        EXPECT_EQ(r.t.ds.errorCount, 2);
    }
}

TEST(MineralGroups, NoFieldFlaggedReadsNothing) {
    GroupRun r;
    checkMineralGroups(r.t.run, flagCard({}));
    EXPECT_TRUE(r.t.report().empty());
    EXPECT_EQ(r.t.ds.names.mineralGroupCount, 0);
    // Nothing was read: the file is still at its first record.
    EXPECT_EQ(r.t.run.files.standardMinerals.next(), smallFile()[0]);
}

TEST(MineralGroups, FileIsRewoundAfterTheLookUp) {
    GroupRun r;
    checkMineralGroups(r.t.run, flagCard({"mGAR", "sPYR"}));
    EXPECT_EQ(r.t.run.files.standardMinerals.next(), smallFile()[0]);
}

TEST(MineralGroups, MalformedFileEndsTheLookUpWithoutACrash) {
    // A group record whose subgroup count is not a number, and a file cut short in a group.
    {
        GroupRun r({"GAR   Garnet               xx", "   PYR   Pyralspite"});
        checkMineralGroups(r.t.run, flagCard({"mGAR", "sPYR"}));
        EXPECT_EQ(r.messages(), (std::vector<std::string>{
                                    " GROUP MNEMONIC \" GAR \" not in FILE, ASSOCIATED SUBGROUP \" PYR \" IGNORED"}));
        EXPECT_NE(r.t.consoleOut.str().find("STANDARD MINERAL FILE record    1"), std::string::npos);
    }
    {
        GroupRun r({"BBB   Bbb group             5", "   XXX   Xxx"});
        checkMineralGroups(r.t.run, flagCard({"mGAR", "sPYR"}));
        EXPECT_EQ(r.t.ds.errorCount, 1);
    }
}

// The shipped file: sorted by group mnemonic, every group followed by its subgroup records.
TEST(MineralGroups, ShippedFileIsWellFormedAndSorted) {
    std::vector<std::string> records = testing::shippedFile("minerals.dat");
    static constexpr fortio::Format kGroupRecord = fortio::layout<"(A3,3X,A20,1X,I2)">;
    std::string previous;
    int groups = 0;
    for (std::size_t k = 0; k < records.size();) {
        std::string mnemonic(3, ' '), name(20, ' ');
        int32_t n = -1;
        ASSERT_TRUE(kGroupRecord.read(records[k], {&mnemonic, &name, &n})) << records[k];
        ASSERT_GE(n, 0);
        EXPECT_GT(mnemonic, previous) << "groups out of order at " << mnemonic;
        EXPECT_NE(mnemonic[0], ' ');
        previous = mnemonic;
        ++groups;
        ASSERT_LE(k + 1 + static_cast<std::size_t>(n), records.size()) << mnemonic;
        for (int s = 1; s <= n; ++s) {
            const std::string& sub = records[k + static_cast<std::size_t>(s)];
            EXPECT_EQ(card::field(sub, 1, 3), "   ") << sub;
            EXPECT_NE(card::at(sub, 4), ' ') << sub;
        }
        k += 1 + static_cast<std::size_t>(n);
    }
    EXPECT_GE(groups, 20);

    // The common groups with their subgroups are found as a data set would give them.
    const std::vector<std::string> decks[] = {
        {"mAMP", "sCAL", "mGAR", "sPYR", "mOLI", "mZEO", "sNAT"},
        {"mPYX", "sCAP", "mFEL", "sPLA", "mSPI", "sMAG", "mCAL"},
        {"mMIC", "sDIO", "mAPA", "mSMC", "sTRI", "mEPI", "sCLI"},
    };
    for (const auto& fields : decks) {
        GroupRun r(records);
        checkMineralGroups(r.t.run, flagCard(fields));
        EXPECT_TRUE(r.t.report().empty()) << fields[0] << "\n" << r.t.reportText();
        const NamesState& nm = r.t.ds.names;
        for (int g = 1; g <= nm.mineralGroupCount; ++g) {
            EXPECT_NE(nm.mineralGroupNames[g], std::string(20, ' ')) << nm.mineralGroupMnemonics[g];
            if (nm.mineralSubgroupMnemonics[g] != "   ") {
                EXPECT_NE(nm.mineralSubgroupNames[g], std::string(20, ' ')) << nm.mineralSubgroupMnemonics[g];
            }
        }
    }
}

}  // namespace
}  // namespace telworn
