#include "output/card_listing.hpp"

#include <cmath>
#include <string>

#include "run/diagnostics.hpp"
#include "run/revision.hpp"
#include "dataset/card.hpp"
#include "input/card_fields.hpp"

namespace telworn {

namespace {

// The four-character record tag that the listing prints with each card type.
std::string_view recordTag(char type) {
    switch (type) {
        case '1': return "CELL";
        case '2': return "ESDS";
        case '3': return "SG-I";
        case '4': return "SG-F";
        case '5': return "FLGS";
        case '6': return "NAME";
        case '7': return "CHEM";
        case '8': return "EMPR";
        case '9': return "REFR";
        case 'A': return "TYPE";
        case 'B': return "COMM";
        case 'C': return "MATX";
        case 'D': return "C-RD";
        case 'E': return "C-QX";
        case 'F': return "ZAM1";
        case 'G': return "ZAM2";
        case 'H': return "EXTC";
        case 'J': return "REVN";
        case 'L': return "FUNC";
        case 'K': return "HIST";
        default: return "    ";
    }
}

// Columns 1-71 of a card, its tag and its type code. Nothing is printed when the listing is
// suppressed; the images are rebuilt all the same.
struct Listing {
    Run& run;
    bool printing;

    void print(std::string_view image, char type) {
        //  0....:....1....:....2 ... ....7.   TAG T
        static constexpr fortio::Format kCard = fortio::layout<"(' ',A71,2X,A4,1X,A1)">;
        if (printing) run.files.report.write(kCard, {card::field(image, 1, 71), recordTag(type), type});
    }
    template <int N>
    void printAll(const OneBased<std::string, N>& images, char type) {
        for (int k = 1; k <= run.ds.count(type) && k <= N; ++k) print(images[k], type);
    }
    void line(const fortio::Format& layout, const fortio::Items& items) {
        if (printing) run.files.report.write(layout, items);
    }
};

float ratio(float x, float divisor) {
    return divisor > 0.000001f ? x / divisor : 0.0f;
}

// Card 3 completed from the evaluation: the space-group number and flag from the table, the
// densities reformatted and the volume of the input cell.
void rebuildSpaceGroupCard(DataSet& ds) {
    static constexpr fortio::Format kCard3 =
        fortio::layout<"(A8,A1,1X,A1,A4,A14,F6.3,2X,F6.3,A1,16X,F9.2,2X,A7,A1,'3')">;
    static constexpr fortio::Format kCard3Large =
        fortio::layout<"(A8,A1,1X,A1,A4,A14,F6.3,2X,F6.3,A1,16X,F9.0,2X,A7,A1,'3')">;
    const std::string old = ds.spaceGroupCardText;
    const fortio::Format& layout = ds.cell.cellVolume > 999999.0f ? kCard3Large : kCard3;
    std::string image = card::image(
        layout
            .write({ds.spaceGroupSymbol, ds.IED3[1], ds.spaceGroup.spaceGroupFlag,
                    ds.spaceGroup.spaceGroupNumber, card::field(old, 16, 14), ds.measuredDensity,
                    ds.xrayDensity, ds.IED3[3], ds.cell.cellVolume, ds.dataSetId, ds.crystalSystem})
            .records.at(0));
    if (ds.measuredDensity < 0.01f) card::put(image, 30, 6, "");
    if (ds.xrayDensity < 0.01f) card::put(image, 38, 6, "");
    ds.spaceGroupCardText = image;
}

// Card 4 built from the QX space group, Z' of the QX cell, the densities, the molecular mass and
// the volume of the QX cell.
void buildFinalSpaceGroupCard(DataSet& ds) {
    static constexpr fortio::Format kCard4 =
        fortio::layout<"(A8,A1,1X,A1,A4,4X,A6,A1,3X,F5.2,A1,2X,F6.3,A1,6X,F8.2,A1,1X,F9.2,2X,A7,A1,'4')">;
    static constexpr fortio::Format kCard4Large =
        fortio::layout<"(A8,A1,1X,A1,A4,4X,A6,A1,3X,F5.2,A1,2X,F6.3,A1,6X,F8.2,A1,1X,F9.0,2X,A7,A1,'4')">;
    static constexpr fortio::Format kNoFormula = fortio::layout<"(A26,34X,A9)">;
    SpaceGroupState& sg = ds.spaceGroup;
    const TransformedCell& qx = ds.cell.transformedCell;
    const std::string z = formatZ(qx.Z);
    if (ds.control.IWHO == 2 && sg.qxSpaceGroupNumber.substr(0, 3) == "  0") sg.qxSpaceGroupNumber = "    ";
    const fortio::Format& layout = qx.volume > 999999.0f ? kCard4Large : kCard4;
    std::string image = card::image(
        layout
            .write({sg.qxSpaceGroupSymbol, sg.qxSettingFlag, sg.qxSpaceGroupFlag, sg.qxSpaceGroupNumber, z,
                    ds.cell.qxZFlag, ds.chem.approximateDensity, 'A', ds.chem.calculatedDensity,
                    ds.chem.calculatedDensityFlag, ds.chem.molecularMass, ds.chem.molMassFlag, qx.volume,
                    ds.dataSetId, ds.crystalSystem})
            .records.at(0));
    // A numerical run without an empirical formula has no densities and no mass to show. The
    // identifier, crystal system and type code (columns 70-80) are kept: the card must read back
    // as card 4.
    if (!ds.present('8') && ds.chem.generatedFormula.empty() && ds.control.IJOB != 1) {
        std::string kept = image;
        image = card::image(kNoFormula.write({card::field(kept, 1, 26), card::field(kept, 61, 9)}).records.at(0));
        card::put(image, 70, 11, card::field(kept, 70, 11));
    }
    if (ds.chem.calculatedDensity < 0.01f) card::put(image, 38, 6, "");
    if (ds.chem.approximateDensity < 0.01f) card::put(image, 30, 6, "");
    ds.finalSpaceGroupCardText = image;
}

// Card E: the QX cell with its axial ratios.
void buildQxCellCard(DataSet& ds, float ab, float cb, float ca) {
    static constexpr fortio::Format kCardEWithTwoRatios = fortio::layout<"(3F8.3,3F7.2,F9.4,F8.4,9X,A7,A1,'E')">;
    static constexpr fortio::Format kCardEWithOneRatio = fortio::layout<"(3F8.3,3F7.2,F9.4,17X,A7,A1,'E')">;
    const TransformedCell& qx = ds.cell.transformedCell;
    const char system = ds.crystalSystem;
    std::string record;
    if (system == 'A' || system == 'M' || system == 'O') {
        record = kCardEWithTwoRatios
                     .write({qx.a, qx.b, qx.c, qx.alphaDeg, qx.betaDeg, qx.gammaDeg, ab, cb, ds.dataSetId, system})
                     .records.at(0);
    } else {
        const float first = system == 'C' ? qx.a : ca;
        record = kCardEWithOneRatio
                     .write({qx.a, qx.b, qx.c, qx.alphaDeg, qx.betaDeg, qx.gammaDeg, first, ds.dataSetId, system})
                     .records.at(0);
    }
    ds.qxCellCardText = card::image(record);
    ds.mark('E');
}

// The end card stamped with today's date, the counts so far and the revision of the program.
void rebuildEndCard(Run& run) {
    static constexpr fortio::Format kCardK = fortio::layout<"(A23,A8,2I3,1X,A2,1X,2(A2,'/'),A2,A31)">;
    DataSet& ds = run.ds;
    std::string date, time;
    formatDateTime(run.clock, date, time);
    const std::string old = ds.endCardText;
    ds.endCardText = card::image(kCardK
                                     .write({card::field(old, 1, 23), date, ds.warningCount, ds.errorCount,
                                             kRevisionCode, kRevisionYear, kRevisionMonth, kRevisionDay,
                                             card::field(old, 50, 31)})
                                     .records.at(0));
}

// A transformation within the tolerances of the unit matrix prints no inverse.
bool nearIdentity(const Matrix3& m) {
    float offDiagonal = 0;
    for (int k : {2, 3, 4, 6, 7, 8}) offDiagonal += std::fabs(m.element(k));
    auto unit = [](float v) { return v > 0.99f && v < 1.01f; };
    return offDiagonal < 0.1f && unit(m.element(1)) && unit(m.element(5)) && unit(m.element(9));
}

fortio::Items matrixItems(const Matrix3& m) {
    fortio::Items items;
    for (int k = 1; k <= 9; ++k) items.emplace_back(m.element(k));
    return items;
}

}  // namespace

std::string formatZ(float z) {
    static constexpr fortio::Format kWhole = fortio::layout<"(I6)">;
    static constexpr fortio::Format kFraction = fortio::layout<"(F6.2)">;
    if (z < 0.01f) return std::string(6, ' ');
    const int32_t n = static_cast<int32_t>(z + 0.001f);
    const bool whole = std::fabs(z - static_cast<float>(n)) <= 0.05f;
    return whole ? kWhole.write({n}).records.at(0) : kFraction.write({z}).records.at(0);
}

void INVERT(Run& run) {
    CellState& cell = run.ds.cell;
    const Matrix3& t = cell.transformMatrix;
    auto M = [&](int k) { return t.element(k); };
    const float det = M(1) * M(5) * M(9) + M(2) * M(6) * M(7) + M(3) * M(4) * M(8) - M(7) * M(5) * M(3) -
                       M(8) * M(6) * M(1) - M(9) * M(4) * M(2);
    if (det <= 0.0f) {
        run.error(35, "INVERT");
        cell.settingMatrix[1] = Matrix3::identity();
        return;
    }
    // The inverse as the transposed cofactors over the determinant.
    const float inverse[9] = {
        (M(5) * M(9) - M(8) * M(6)) / det,  -(M(2) * M(9) - M(8) * M(3)) / det, (M(2) * M(6) - M(5) * M(3)) / det,
        -(M(4) * M(9) - M(7) * M(6)) / det, (M(1) * M(9) - M(7) * M(3)) / det,  -(M(1) * M(6) - M(4) * M(3)) / det,
        (M(4) * M(8) - M(7) * M(5)) / det,  -(M(1) * M(8) - M(7) * M(2)) / det, (M(1) * M(5) - M(4) * M(2)) / det,
    };
    Matrix3& s = cell.settingMatrix[1];
    for (int k = 1; k <= 9; ++k) s.element(k) = inverse[k - 1];
}

void listCards(Run& run) {
    DataSet& ds = run.ds;
    const Control& c = ds.control;

    // 1. Suppression of the printing (never of the rebuilding).
    const bool suppressed = c.IXQX == 1 || (c.IXQX == 2 && ds.warningCount == 0 && ds.errorCount == 0);
    Listing out{run, !suppressed};

    // 2. Axial ratios of the QX cell.
    const TransformedCell& qx = ds.cell.transformedCell;
    const float ab = ratio(qx.a, qx.b), cb = ratio(qx.c, qx.b), ca = ratio(qx.c, qx.a);

    // 3. The transformation is shown inverted unless it is the unit matrix.
    const bool identity = nearIdentity(ds.cell.transformMatrix);

    // 4. The column ruler.
    static constexpr fortio::Format kRuler =
        fortio::layout<"(1X,'0....:....1....:....2....:....3....:....4....:....5','....:....6....:....7.')">;
    out.line(kRuler, {});

    // 5. Cell and standard deviations.
    out.print(ds.cellCardText, '1');
    if (ds.present('2')) out.print(ds.esdCardText, '2');

    // 6-7. Space group of the input and of the QX setting.
    if (ds.present('3')) {
        rebuildSpaceGroupCard(ds);
        out.print(ds.spaceGroupCardText, '3');
    }
    if (ds.present('4')) {
        buildFinalSpaceGroupCard(ds);
        out.print(ds.finalSpaceGroupCardText, '4');
    }

    // 8. Flag cards and the mineral groups of a ZAM mineral.
    if (ds.present('5')) out.printAll(ds.flagCardTexts, '5');
    const NamesState& names = ds.names;
    if (c.IWHO == 2 && ds.fileSpec[3] == 'M' && names.mineralGroupCount >= 1) {
        static constexpr fortio::Format kGroup = fortio::layout<"(' ','m',A3,'=',A20,3X,'s',A3,'=',A20)">;
        for (int g = 1; g <= names.mineralGroupCount && g <= kMaxMineralGroups; ++g)
            out.line(kGroup, {names.mineralGroupMnemonics[g], names.mineralGroupNames[g],
                              names.mineralSubgroupMnemonics[g], names.mineralSubgroupNames[g]});
    }

    // 9-11. Names, formulas, references (each after its status line), type card, comments.
    if (ds.present('6')) out.printAll(ds.nameCardTexts, '6');
    if (ds.present('7')) out.printAll(ds.regularFormulaCards, '7');
    if (ds.present('8')) out.print(ds.empiricalFormulaCard, '8');
    if (ds.present('9')) {
        static constexpr fortio::Format kStatus = fortio::layout<"(' ',A78)">;
        for (int k = 1; k <= ds.count('9') && k <= ds.referenceCardTexts.size(); ++k) {
            const std::string& status = ds.referenceStatus[k];
            if (c.referenceCheckOn == 1 && card::field(status, 1, 6) != "      ") out.line(kStatus, {status});
            out.print(ds.referenceCardTexts[k], '9');
        }
    }
    if (ds.present('A')) out.print(ds.typeCardText, 'A');
    if (ds.present('B')) out.printAll(ds.commentCardTexts, 'B');

    // 12. The cell block: reduction matrix, matrix card, inverse, input cell, reduced cell, QX
    //     cell with its esds, metric of the reduced cell.
    if (ds.crystalSystem != 'X') {
        static constexpr fortio::Format kReductionMatrix =
            fortio::layout<"(1X,'T-2   ',3(F5.2,1X),'/',3(F5.2,1X),'/',3(F5.2,1X),11X,A4)">;
        static constexpr fortio::Format kInverseMatrix =
            fortio::layout<"(1X,'INV   ',3(F5.2,1X),'/',3(F5.2,1X),'/',3(F5.2,1X),11X,A4)">;
        static constexpr fortio::Format kInputCell = fortio::layout<"(1X,3F8.3,3F7.2,F9.2,19X,A4)">;
        static constexpr fortio::Format kInputCellLarge = fortio::layout<"(1X,3F8.3,3F7.2,F9.0,19X,A4)">;
        static constexpr fortio::Format kQxEsds = fortio::layout<"(' ',3F8.3,3F7.2,28X,'E-QX')">;
        static constexpr fortio::Format kMetric3 = fortio::layout<"(1X,6F8.3,25X,A4)">;
        static constexpr fortio::Format kMetric2 = fortio::layout<"(1X,6F8.2,25X,A4)">;
        static constexpr fortio::Format kMetric0 = fortio::layout<"(1X,6F8.0,25X,A4)">;
        const ReducedCellRecord& rc = ds.cell.reducedCellRecord;

        fortio::Items t2 = matrixItems(rc.matrix);
        t2.emplace_back("MATX");
        out.line(kReductionMatrix, t2);
        out.print(ds.matrixCardText, 'C');
        if (!identity) {
            INVERT(run);
            fortio::Items inv = matrixItems(ds.cell.settingMatrix[1]);
            inv.emplace_back("MATX");
            out.line(kInverseMatrix, inv);
        }
        if (ds.present('C')) {
            const fortio::Format& layout = ds.cell.cellVolume > 999999.0f ? kInputCellLarge : kInputCell;
            out.line(layout, {ds.AI, ds.BI, ds.CI, ds.ALPHI, ds.BETI, ds.GAMI, ds.cell.cellVolume, "C-IN"});
        }
        if (ds.present('D')) {
            out.print(ds.reducedCellCardText, 'D');
            buildQxCellCard(ds, ab, cb, ca);
            out.print(ds.qxCellCardText, 'E');
            if (ds.cell.esdEstimated == ' ')
                out.line(kQxEsds, {qx.esdA, qx.esdB, qx.esdC, qx.esdAlpha, qx.esdBeta, qx.esdGamma});
            const fortio::Format& metric = rc.C < 999.0f ? kMetric3 : rc.C <= 9999.0f ? kMetric2 : kMetric0;
            out.line(metric, {rc.A, rc.B, rc.C, rc.D, rc.E, rc.F, "DOTM"});
        }
    }

    // 13. Experiment cards, reflection conditions, revisions, function card.
    if (ds.present('F')) out.print(ds.experimentCard1Text, 'F');
    if (ds.present('G')) out.print(ds.experimentCard2Text, 'G');
    if (ds.present('H')) out.print(ds.extinctionCardText, 'H');
    if (ds.present('J')) out.printAll(ds.jCardTexts, 'J');
    if (ds.present('L')) out.print(ds.lCardText, 'L');

    // 14. The end card.
    if (ds.present('K')) {
        rebuildEndCard(run);
        out.print(ds.endCardText, 'K');
    }
}

}  // namespace telworn
