#include "spacegroup/space_group_table.hpp"

#include <cctype>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr std::string_view kChkSpg = "ChkSpg  ";
constexpr std::string_view kSPGnum = "SPGnum  ";
constexpr std::string_view kTrailer = " **";

// A symbol field as the table compares it: exactly eight characters, blank padded.
std::string eightColumns(std::string_view s) {
    std::string t(s.substr(0, 8));
    t.resize(8, ' ');
    return t;
}

bool searchRows(std::span<const SpaceGroupRow> rows, RowRange range, std::string_view symbol,
                SpaceGroupMatch& match, char flag) {
    for (int r = range.first; r <= range.last; ++r) {
        const SpaceGroupRow& row = rows[static_cast<std::size_t>(r - 1)];
        if (row.symbol == symbol) {
            match.number = std::string(row.number);
            match.flag = flag;
            match.found = true;
            return true;
        }
    }
    return false;
}

// The punched symbol as the table's rows spell it, for a symbol the table lacks: first without
// blanks (CIFs and the International Tables space the symbol out: "R -3 c"), then also without
// the "_" of a screw axis and a ":" setting suffix ("R -3 c :H" punched as "R -3 c :"), a
// monoclinic full symbol without its 1s ("P121/c1"), and the cubic bar of 3 left out ("Fm-3m").
struct Respelling {
    std::string withoutBlanks;
    std::string tableSpelling;
};

Respelling respelled(std::string_view symbol, char system) {
    Respelling r;
    for (char c : symbol)
        if (c != ' ') r.withoutBlanks += c;
    std::string s;
    for (char c : r.withoutBlanks) {
        if (c == ':') break;
        if (c != '_') s += c;
    }
    if (system == 'M' && s.size() >= 4) {
        if (s.compare(1, 2, "11") == 0)
            s.erase(1, 2);  // c unique: P 1 1 21/b
        else if (s[1] == '1' && s.back() == '1')
            s = s.substr(0, 1) + s.substr(2, s.size() - 3);  // b unique: P 1 21/c 1
    }
    if (system == 'C')
        for (std::size_t i = 1; i + 1 < s.size(); ++i)
            if (s[i] == '-' && s[i + 1] == '3' && std::isalpha(static_cast<unsigned char>(s[i - 1]))) s.erase(i, 1);
    r.tableSpelling = s;
    return r;
}

// The number field of a row as the text of a message: "167", "14A".
std::string numberText(std::string_view number) {
    const std::size_t first = number.find_first_not_of(' ');
    const std::size_t last = number.find_last_not_of(' ');
    return first == std::string_view::npos ? "" : std::string(number.substr(first, last - first + 1));
}

}  // namespace

SpaceGroupSegments spaceGroupSegments(char system, bool cUnique) {
    switch (system) {
    case 'A': return {{1, 2}, {{1, 1}, {127, 127}}, 2};
    case 'M': return cUnique ? SpaceGroupSegments{{416, 444}, {{131, 141}}, 1}
                             : SpaceGroupSegments{{3, 31}, {{2, 12}}, 1};
    case 'O': return {{32, 248}, {{13, 78}}, 1};
    case 'T': return {{249, 319}, {{79, 96}}, 1};
    case 'H':
    case 'R': return {{320, 378}, {{97, 117}, {128, 130}}, 2};
    case 'C': return {{379, 415}, {{118, 126}}, 1};
    default: return {};
    }
}

SpaceGroupMatch findSpaceGroup(std::string_view symbol, const SpaceGroupSegments& segments) {
    const std::string key = eightColumns(symbol);
    SpaceGroupMatch match;
    if (searchRows(spaceGroupTable.main, segments.main, key, match, ' ')) return match;
    for (int s = 0; s < segments.alternateCount; ++s)
        if (searchRows(spaceGroupTable.alternate, segments.alternate[s], key, match, '*')) return match;
    return match;
}

void ChkSpg(Run& run) {
    DataSet& ds = run.ds;
    std::string& symbol = ds.spaceGroupSymbol;
    if (symbol.size() < 8) symbol.resize(8, ' ');
    static constexpr fortio::Format kErrorA =
        fortio::layout<"('  SPACE GROUP CENTERING SYMBOL \"',A1,'\" IS NOT ALLOWED',/,10X,'CELL CENTERING \"P\" ASSUMED',T65,A10,'1',A3)">;
    static constexpr fortio::Format kErrorB =
        fortio::layout<"(' CRYSTAL SYSTEM \"',A1,'\" is NOT ALLOWED',/,10X,'ANORTHIC SYSTEM ASSUMED',T65,A10,'2',A3)">;
    static constexpr fortio::Format kErrorC =
        fortio::layout<"('  INPUT CELL CENTERING  \"',A1,'\"  is NOT ALLOWED',' IN CRYSTAL SYSTEM \"',A1,'\"',T65,A10,'5',A3)">;
    static constexpr fortio::Format kCenteringSet = fortio::layout<"(9X,'CENTERING SET to  \"',A1,'\"  to PERMIT EXECUTION')">;

    // 1. A rhombohedral cell without a letter is R-centred.
    if (symbol[0] == ' ' && ds.crystalSystem == 'R') symbol[0] = 'R';

    // 2. The letter must be one of the centering letters; the tests below keep the punched one.
    const char L = symbol[0];
    if (std::string_view(" PABCFIR").find(L) == std::string_view::npos) {
        writeBanner(run.files.report, 2);
        run.files.report.write(kErrorA, {L, kChkSpg, kTrailer});
        ++ds.errorCount;
        symbol[0] = 'P';
    }

    // 3. The crystal system must be known.
    if (std::string_view("AMOTHRC").find(ds.crystalSystem) == std::string_view::npos) {
        writeBanner(run.files.report, 2);
        run.files.report.write(kErrorB, {ds.crystalSystem, kChkSpg, kTrailer});
        ++ds.errorCount;
        ds.crystalSystem = 'A';
    }

    // 4-5. The letter against the system.
    if (L == ' ') return;
    const char sys = ds.crystalSystem;
    bool fits = true;
    switch (sys) {
    case 'A':
    case 'M':
    case 'O': fits = L != 'R'; break;
    case 'T':
        fits = L != 'A' && L != 'B' && L != 'R';
        if (L == 'C' || L == 'F') run.warning(10, kChkSpg);
        break;
    case 'H': fits = L == 'P'; break;
    case 'R':
        if (ds.cell.hexAxesRhombohedral == 1) {
            fits = L == 'R';
        } else {
            fits = L == 'R' || L == 'F' || L == 'I';
            if (L == 'F' || L == 'I') run.warning(11, kChkSpg);
        }
        break;
    default: fits = L == 'P' || L == 'F' || L == 'I'; break;  // "C"
    }

    // 6. A letter that does not fit is replaced so that the later steps can run.
    if (!fits) {
        writeBanner(run.files.report, 2);
        run.files.report.write(kErrorC, {L, sys, kChkSpg, kTrailer});
        ++ds.errorCount;
        symbol[0] = sys == 'R' ? 'R' : 'P';
        run.files.report.write(kCenteringSet, {symbol[0]});
    }
}

void SPGnum(Run& run, int32_t selector) {
    DataSet& ds = run.ds;
    const bool input = selector == 1;
    std::string& symbol = input ? ds.spaceGroupSymbol : ds.spaceGroup.qxSpaceGroupSymbol;
    std::string& number = input ? ds.spaceGroup.spaceGroupNumber : ds.spaceGroup.qxSpaceGroupNumber;
    char& flag = input ? ds.spaceGroup.spaceGroupFlag : ds.spaceGroup.qxSpaceGroupFlag;
    if (symbol.size() < 8) symbol.resize(8, ' ');

    // The unique axis of a monoclinic input cell is the one whose angle was punched; a symbol
    // centred on the face perpendicular to it, or an a-unique cell, has no segment. The QX
    // setting is always b-unique.
    SpaceGroupSegments segments;
    const CellState& cs = ds.cell;
    if (ds.crystalSystem == 'M' && input) {
        const bool none = cs.IFA == 0 || (symbol[0] == 'B' && cs.IFB == 0) || (symbol[0] == 'C' && cs.IFC == 0);
        if (!none) segments = spaceGroupSegments('M', cs.IFC == 0);
    } else {
        segments = spaceGroupSegments(ds.crystalSystem, false);
    }

    const SpaceGroupMatch match = findSpaceGroup(symbol, segments);
    number = match.number;
    flag = match.flag;

    // An input symbol beyond a centering letter that the table lacks is named: the pattern
    // analysis then has the lattice's conditions only. When the table holds it in another
    // spelling, the message says which; the punched symbol is left as it stands. The message is
    // the step's own, not one of the numbered table (whose messages carry no item but the
    // routine name), laid out as they are: the banner, the text, the routine name at column 70
    // of its last line; its words follow the QX group's "NOT IN TABLE" error. A centred cell
    // of an anorthic group (C-1 of the feldspars) has no conditions but its lattice's, and is
    // not named.
    const auto centredAnorthic = [&] {
        return ds.crystalSystem == 'A' && findSpaceGroup("P" + symbol.substr(1), segments).found;
    };
    if (input && !match.found && lastNonBlank(symbol) > 1 && !centredAnorthic()) {
        static constexpr fortio::Format kNotFound =
            fortio::layout<"('  SPACE GROUP \"',A8,'\" NOT FOUND in TABLE, NUMBER SET to 0',T70,A8)">;
        static constexpr fortio::Format kNotFoundWithoutBlanks =
            fortio::layout<"('  SPACE GROUP \"',A8,'\" NOT FOUND in TABLE, NUMBER SET to 0',/,'  WITHOUT BLANKS IT IS \"',A,'\" (',A,') in the TABLE',T70,A8)">;
        static constexpr fortio::Format kNotFoundTableSpelling =
            fortio::layout<"('  SPACE GROUP \"',A8,'\" NOT FOUND in TABLE, NUMBER SET to 0',/,'  THE TABLE SPELLS IT \"',A,'\" (',A,')',T70,A8)">;
        const Respelling r = respelled(symbol, ds.crystalSystem);
        const SpaceGroupMatch withoutBlanks = findSpaceGroup(r.withoutBlanks, segments);
        const SpaceGroupMatch tableSpelling = findSpaceGroup(r.tableSpelling, segments);
        writeBanner(run.files.report, 1);
        ++ds.warningCount;
        if (withoutBlanks.found)
            run.files.report.write(kNotFoundWithoutBlanks,
                                   {symbol, r.withoutBlanks, numberText(withoutBlanks.number), kSPGnum});
        else if (tableSpelling.found)
            run.files.report.write(kNotFoundTableSpelling,
                                   {symbol, r.tableSpelling, numberText(tableSpelling.number), kSPGnum});
        else
            run.files.report.write(kNotFound, {symbol, kSPGnum});
    }
    if (!input && symbol[1] != ' ' && !match.found) {
        static constexpr fortio::Format kNotInTable = fortio::layout<"('  QX SPACE GROUP ',A8,' NOT IN TABLE')">;
        writeBanner(run.files.report, 2);
        ++ds.errorCount;
        run.files.report.write(kNotInTable, {symbol});
    }
}

void QXasp(Run& run) {
    SpaceGroupState& sg = run.ds.spaceGroup;
    std::string& symbol = sg.qxSpaceGroupSymbol;
    if (symbol.size() < 8) symbol.resize(8, ' ');
    // "P*" of an anorthic or trigonal group: the centrosymmetric alternative is written out.
    if (sg.qxSpaceGroupNumber == "  2 ") card::put(symbol, 3, 3, ",-1");
    else if (sg.qxSpaceGroupNumber == "147 ") card::put(symbol, 3, 3, ",-3");
}

void QXfmt(Run& run) {
    const DataSet& ds = run.ds;
    const TransformedCell& t = ds.cell.transformedCell;
    const char* word = "      ";
    switch (card::at(ds.cellCardText, 69)) {
    case 'T': word = "quant "; break;
    case 'L': word = "qual  "; break;
    case 'N': word = "none  "; break;
    default: break;
    }
    const std::string qxSymbol = eightColumns(ds.spaceGroup.qxSpaceGroupSymbol);
    const char code = cardSystemCode(ds);
    if (code == 'C') {
        static constexpr fortio::Format kCubicLine = fortio::layout<"(/,/,3X,F8.3,9X,3F8.3,1X,A6,A8,A7,A1)">;
        run.files.report.write(kCubicLine, {t.a, t.a, t.b, t.c, word, qxSymbol, ds.dataSetId, code});
    } else {
        static constexpr fortio::Format kCellLine = fortio::layout<"(/,/,3X,A17,3F8.3,1X,A6,A8,A7,A1)">;
        run.files.report.write(kCellLine, {std::string(card::field(ds.qxCellCardText, 46, 17)), t.a, t.b, t.c,
                                           word, qxSymbol, ds.dataSetId, code});
    }
    static constexpr fortio::Format kAngleLine = fortio::layout<"(19X,3(1X,F7.2),A6,2(1X,F6.3),A1,1X,A2)">;
    run.files.report.write(kAngleLine, {t.alphaDeg, t.betaDeg, t.gammaDeg,
                                        std::string(card::field(ds.finalSpaceGroupCardText, 20, 6)),
                                        ds.measuredDensity, ds.chem.calculatedDensity,
                                        ds.chem.calculatedDensityFlag, std::string(card::field(ds.esdCardText, 59, 2))});
}

}  // namespace telworn
