#include "names/mineral_groups.hpp"

#include <optional>
#include <string>
#include <vector>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr int kFirstGroupColumn = 25;  // seven 4-column fields in columns 25-52
constexpr int kGroupFieldWidth = 4;

struct GroupEntry {
    std::string group;     // 3 characters
    std::string subgroup;  // 3 characters, blank when none was given
};

struct GroupRecord {
    std::string mnemonic;  // 3 characters
    std::string name;      // 20 characters
    int32_t subgroups = 0;
};

struct SubgroupRecord {
    std::string mnemonic;
    std::string name;
};

// The standard mineral file, read as group records each followed by its subgroup records. A group
// record whose count cannot be read ends the file for the look-up, with a line on the console.
class MineralFile {
public:
    explicit MineralFile(Run& run) : run_(run), file_(run.files.standardMinerals) {}

    std::optional<GroupRecord> nextGroup() {
        static constexpr fortio::Format kGroupRecord = fortio::layout<"(A3,3X,A20,1X,I2)">;
        if (ended_) return std::nullopt;
        std::optional<std::string_view> line = next();
        if (!line) return std::nullopt;
        GroupRecord r{std::string(3, ' '), std::string(20, ' '), 0};
        fortio::ReadResult ok = kGroupRecord.read(*line, {&r.mnemonic, &r.name, &r.subgroups});
        if (!ok || r.subgroups < 0) {
            static constexpr fortio::Format kUnreadable =
                fortio::layout<"(' STANDARD MINERAL FILE record',I5,' has no valid SUBGROUP COUNT: ',A)">;
            run_.console.write(kUnreadable, {int32_t{recordNumber_}, line->substr(0, 40)});
            ended_ = true;
            return std::nullopt;
        }
        return r;
    }

    std::optional<SubgroupRecord> nextSubgroup() {
        static constexpr fortio::Format kSubgroupRecord = fortio::layout<"(3X,A3,3X,A20)">;
        if (ended_) return std::nullopt;
        std::optional<std::string_view> line = next();
        if (!line) return std::nullopt;
        SubgroupRecord r{std::string(3, ' '), std::string(20, ' ')};
        kSubgroupRecord.read(*line, {&r.mnemonic, &r.name});
        return r;
    }

    void rewind() { file_.rewind(); }

private:
    std::optional<std::string_view> next() {
        std::optional<std::string_view> line = file_.next();
        if (line) ++recordNumber_;
        return line;
    }

    Run& run_;
    InputUnit& file_;
    int recordNumber_ = 0;
    bool ended_ = false;
};

}  // namespace

void checkMineralGroups(Run& run, std::string_view card) {
    static constexpr fortio::Format kWithoutGroup =
        fortio::layout<"(' COL ',I2,'-RECORD 5 FLAGGED.  SUBGROUP ','WITHOUT GROUP.  SUBGROUP \" ',A3,' \" IGNORED')">;
    static constexpr fortio::Format kBadFlag =
        fortio::layout<"(' COL ',I2,'-RECORD 5 SHOULD BE FLAGGED \" ',A1,' \" of \" ',A1,' \" NOT \" ',A1,' \"')">;
    static constexpr fortio::Format kGroupNotInFile = fortio::layout<"('  GROUP MNEMONIC \" ',A3,' \" not in  FILE')">;
    static constexpr fortio::Format kGroupNotInFileWithSubgroup =
        fortio::layout<"(' GROUP MNEMONIC \" ',A3,' \" not in ','FILE, ASSOCIATED SUBGROUP \" ',A3,' \" IGNORED')">;
    static constexpr fortio::Format kSubgroupNotFound =
        fortio::layout<"(' SUBGROUP MNEMONIC \" ',A3,' \" (GRP \" ',A3,' \" ) NOT FOUND in STANDARD FILE')">;
    static constexpr fortio::Format kNeedsSubgroup =
        fortio::layout<"(' GROUP = \" ',A3,' \" needs SUBGROUP INPUT',' on RECORD 5')">;
    static constexpr fortio::Format kGivenTwice = fortio::layout<"('  GROUP MNEMONIC \"',A3,'\" was given TWICE')">;

    DataSet& ds = run.ds;
    NamesState& nm = ds.names;
    OutputUnit& report = run.files.report;
    auto errorWith = [&](const fortio::Format& layout, const fortio::Items& items) {
        writeBanner(report, 2);
        report.write(layout, items);
        ++ds.errorCount;
    };

    // Step 1.
    nm.mineralGroupCount = 0;
    for (int g = 1; g <= kMaxMineralGroups; ++g) {
        nm.mineralGroupMnemonics[g] = std::string(3, ' ');
        nm.mineralSubgroupMnemonics[g] = std::string(3, ' ');
        nm.mineralGroupNames[g] = std::string(20, ' ');
        nm.mineralSubgroupNames[g] = std::string(20, ' ');
    }

    // Step 2: the seven flagged fields.
    std::vector<GroupEntry> entries;
    bool groupOpen = false;
    for (int f = 0; f < kMaxMineralGroups; ++f) {
        const int c = kFirstGroupColumn + kGroupFieldWidth * f;
        const char flag = card::at(card, c);
        std::string mnemonic(card::field(card, c + 1, 3));
        mnemonic.resize(3, ' ');
        if (flag == ' ') continue;
        if (flag == 'm') {
            entries.push_back({mnemonic, std::string(3, ' ')});
            groupOpen = true;
        } else if (flag == 's') {
            if (groupOpen) {
                entries.back().subgroup = mnemonic;
                groupOpen = false;
            } else {
                errorWith(kWithoutGroup, {int32_t{c}, mnemonic});
            }
        } else {
            errorWith(kBadFlag, {int32_t{c}, 'm', 's', flag});
        }
    }

    // Step 3: sorted by group mnemonic; equal mnemonics keep their order.
    if (entries.empty()) return;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        GroupEntry x = entries[k];
        std::size_t j = k;
        while (j > 0 && entries[j - 1].group > x.group) {
            entries[j] = entries[j - 1];
            --j;
        }
        entries[j] = x;
    }
    nm.mineralGroupCount = static_cast<int32_t>(entries.size());
    for (int g = 1; g <= nm.mineralGroupCount; ++g) {
        nm.mineralGroupMnemonics[g] = entries[static_cast<std::size_t>(g - 1)].group;
        nm.mineralSubgroupMnemonics[g] = entries[static_cast<std::size_t>(g - 1)].subgroup;
    }

    // Step 4: the sorted entries and the sorted file are walked together.
    auto notInFile = [&](int g) {
        const std::string& group = nm.mineralGroupMnemonics[g];
        const std::string& subgroup = nm.mineralSubgroupMnemonics[g];
        if (subgroup == "   ")
            report.write(kGroupNotInFile, {group});
        else
            report.write(kGroupNotInFileWithSubgroup, {group, subgroup});
        ++ds.errorCount;
    };
    MineralFile file(run);
    int e = 1;
    const int count = nm.mineralGroupCount;
    std::optional<GroupRecord> rec;
    bool needRecord = true;
    while (e <= count) {
        // 4.1
        if (needRecord) {
            rec = file.nextGroup();
            if (!rec) {
                for (; e <= count; ++e) notInFile(e);
                break;
            }
        }
        needRecord = true;
        // 4.2
        const std::string& group = nm.mineralGroupMnemonics[e];
        if (group > rec->mnemonic) {
            for (int s = 0; s < rec->subgroups; ++s)
                if (!file.nextSubgroup()) break;
            continue;
        }
        if (group < rec->mnemonic) {
            // Not in the file; the entries after it are not looked up.
            writeBanner(report, 2);
            notInFile(e);
            break;
        }
        nm.mineralGroupNames[e] = rec->name;
        // 4.3
        const std::string& subgroup = nm.mineralSubgroupMnemonics[e];
        if (rec->subgroups == 0) {
            if (subgroup != "   ") errorWith(kSubgroupNotFound, {subgroup, group});
            ++e;
            needRecord = false;  // the next entry is compared with the same record
            continue;
        }
        bool found = false;
        std::string lastRead;
        for (int s = 1; s <= rec->subgroups; ++s) {
            std::optional<SubgroupRecord> sub = file.nextSubgroup();
            if (!sub) break;
            lastRead = sub->mnemonic;
            if (!found && sub->mnemonic == subgroup) {
                nm.mineralSubgroupNames[e] = sub->name;
                found = true;
            }
        }
        if (!found) {
            // A group whose only subgroup is "RST" needs none.
            if (!(rec->subgroups == 1 && lastRead == "RST")) {
                if (subgroup == "   ")
                    errorWith(kNeedsSubgroup, {group});
                else
                    errorWith(kSubgroupNotFound, {subgroup, group});
            }
        } else if (e < count && nm.mineralGroupMnemonics[e + 1] == group) {
            errorWith(kGivenTwice, {group});
            ++e;
        }
        ++e;
    }

    // Step 5.
    file.rewind();
}

}  // namespace telworn
