#include "driver/job_driver.hpp"

#include <string>

#include "cell/cell_checks.hpp"
#include "cell/lattice_symmetry.hpp"
#include "cell/reduction_driver.hpp"
#include "chem/densities.hpp"
#include "chem/element_name_check.hpp"
#include "chem/empirical_formula.hpp"
#include "chem/formula_check.hpp"
#include "chem/molecular_mass.hpp"
#include "chem/pearson_code.hpp"
#include "driver/setup.hpp"
#include "input/deck_reader.hpp"
#include "input/intensity_scaling.hpp"
#include "input/radiation.hpp"
#include "names/chemical_names.hpp"
#include "names/mineral_groups.hpp"
#include "output/card_listing.hpp"
#include "output/databank_writer.hpp"
#include "output/experiment_listing.hpp"
#include "output/form_page.hpp"
#include "output/index_lines.hpp"
#include "pattern/centering_tests.hpp"
#include "pattern/figures_of_merit.hpp"
#include "pattern/final_line_list.hpp"
#include "pattern/pattern_driver.hpp"
#include "quality/quality_mark.hpp"
#include "quality/status_code.hpp"
#include "quality/truncation_check.hpp"
#include "spacegroup/qx_symbol.hpp"
#include "spacegroup/space_group_table.hpp"

namespace telworn {

namespace {

// The first line of a message, without blanks at either end.
std::string firstLine(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The driver's own state: the label of the last step, the gate of the cell-dependent steps.
struct Spine {
    Run& run;
    std::string stepLabel = std::string(8, ' ');
    bool continueFlag = true;
    int32_t dataSetsStarted = 0;
    bool readingDeck = false;  // the card deck reader is at work

    void label(const char* text) {
        stepLabel = text;
        stepLabel.resize(8, ' ');
    }
    void progress() {
        static constexpr fortio::Format kProgress = fortio::layout<"(/,'  ==  Return from -- ',A8)">;
        run.console.write(kProgress, {stepLabel});
    }
};

// The evaluation steps after the deck has been read, in their fixed order.
void evaluate(Spine& s) {
    Run& run = s.run;
    DataSet& ds = run.ds;
    const Control& c = ds.control;

    // Status, radiation, intensities.
    if (c.IWHO == 2) STATck(run);
    s.label("STATUS .");
    s.progress();
    if (c.IWHO == 2) checkRadiation(run);
    s.label("RADIATN ");
    s.progress();
    if (ds.present('G')) {
        s.label("INTENSIT");
        sortLines(run);
        INTscl(run, c.IJOB);
        s.progress();
    }

    // The cell block.
    if (ds.crystalSystem != 'X') {
        s.continueFlag = ERRgen(run);
        s.label("ERR  GEN");
        s.progress();
        if (s.continueFlag) {
            ds.mark('2');
            s.label("CELL  CK");
            s.continueFlag = CELLck(run);
            s.progress();
            if (s.continueFlag) {
                ds.mark('3');
                ChkSpg(run);
                s.label("SPC GRP ");
                s.progress();
                ESDcrd(run);
                s.label("CELL RDN");
                CELLrd(run);
                s.progress();
                SPACG(run);
                ds.mark('4');
                s.label("NAME ...");
            }
        }
    }

    // Names.
    if (c.IJOB == 1 && ds.fileSpec[1] == 'I' && (ds.qxNameCard != 0 || ds.zamNameCard != 0))
        checkNames(run);
    s.progress();
    if (c.IJOB == 1 && ds.fileSpec[3] == 'M' && c.IWHO == 2) checkMineralGroups(run, ds.flagCardTexts[1]);

    // Chemistry.
    s.label("FORMULA ");
    checkFormulas(run);
    s.progress();
    if (!ds.present('8') && ds.present('7') && ds.chem.regularFormulaInError == 0 &&
        ds.formulaFlags[1][1] != 'A')
        Empir(run);
    bool noCell = ds.crystalSystem == 'X';
    // A generated formula too long for card 8 is no card, but the chemistry steps take it.
    if (ds.present('8') || !ds.chem.generatedFormula.empty() || ds.chem.empiricalFormulaInError != 0) {
        s.label("MOL MASS");
        computeMolecularMass(run);
        s.progress();
        ds.mark('4');
        s.label("ELEM CHE");
        if (ds.elementCheckBlocked == 0) checkElementsAgainstName(run);
        s.progress();
        if (!noCell && ds.chem.molecularMass >= 0.1f) {
            s.label("DENSITY ");
            if (ds.cell.cellVolume > 0.1f) computeDensity(run);
            s.progress();
            s.label("GUESS DE");
            if (ds.chem.formulaVolume > 0.1f) estimateDensity(run);
            s.progress();
            s.label("PEARSON ");
            if (ds.fileSpec[4] == 'A' || c.IWHO == 2) pearsonCode(run);
            s.progress();
        }
    }

    // Lattice symmetry and space groups.
    if (!noCell) {
        s.label("SYMMETRY");
        SYM(run);
        s.progress();
        s.label("SPACE GR");
        SPGnum(run, 1);
        s.progress();
        s.label("SPACE GR");
        SPGnum(run, 2);
        s.progress();
        s.label("QX Aspec");
        if (ds.spaceGroup.qxSpaceGroupFlag == '*') QXasp(run);
        s.progress();
    }

    listCards(run);
    s.label("LIST    ");
    s.progress();
    s.label("QX Forma");
    if (c.IBK == 1) QXfmt(run);
    s.progress();
    if (c.IWHO == 2 && noCell) card::put(ds.cellCardText, 55, 'M');

    // Powder pattern.
    if (ds.patternAnalysisPossible == 1 && s.continueFlag) {
        s.label("POWD PAT");
        PATdrv(run);
        FNlst(run);
        s.progress();
        ds.mark('G');
        if (ds.pattern.cellIndexesLines == 1 && ds.spaceGroupSymbol[0] == ' ') CNTtst(run);
        s.label("COMPAR  ");
        ComPar(run);
        s.progress();
    }

    if (c.IWHO == 2 && c.IXPD != 2) listExperiment(run);

    // Quality.
    if (c.IJOB == 1 && c.IWHO == 2) {
        if (ds.lines.lineCount > 0) selectIndexLines(run);
        s.label("ZAM MARK");
        zamMRK(run);
        s.progress();
        card::put(ds.experimentCard2Text, 25, ds.qualityMark);
        char preliminary = card::at(ds.experimentCard2Text, 24);
        if (preliminary == 'C' || preliminary == 'S' || preliminary == 'I' ||
            card::at(ds.experimentCard1Text, 32) == 'R')
            TRUNC(run);
    }

    if (c.IOUT == 1 || c.IOUT == 2) WRfile(run);

    if (c.IJOB == 1 && c.IWHO == 2 && c.IXPD != 2) {
        static constexpr fortio::Format kSummary =
            fortio::layout<"(/,' ***SUMMARY**',/,8X,'ID# = ',A7,'  ***',/,8X,I3,5X,' WARNINGS***',5X,I3,' ERRORS***',/,8X,'\" ',A1,' \"   QUALITY assigned',/)">;
        run.files.report.write(kSummary, {ds.dataSetId, ds.warningCount, ds.errorCount, ds.qualityMark});
    }

    if (c.IFRMT == 1) {
        s.label("P1 FORM ");
        printFormPage(run);
        s.progress();
    }
}

}  // namespace

std::string firstErrorText(const Run& run) {
    for (const Finding& f : run.findings)
        if (f.kind == 2) return firstLine(f.text);
    return {};
}

bool isControlCard(std::string_view record) {
    if (record.size() > static_cast<std::size_t>(card::kColumns)) return false;
    auto blank = [&](int first, int width) {
        return card::field(record, first, width).find_first_not_of(' ') == std::string_view::npos;
    };
    for (int column = 1; column <= 75; ++column) {
        const char c = card::at(record, column);
        if (c != ' ' && c != '-' && (c < '0' || c > '9')) return false;
    }
    return blank(76, 5) && blank(36, 5) && !blank(1, 5);
}

std::string decksFollowingNote(int32_t decks) {
    return std::to_string(decks) + (decks == 1 ? " more deck follows" : " more decks follow") +
           " in the data file, not evaluated: telworn-batch (or telworn --out DIR) evaluates each";
}

void closeFiles(Run& run) {
    Files& f = run.files;
    const Control& c = run.ds.control;
    f.extinction.close();
    if (c.INCODN != 0) f.referenceCodes.close();
    // The data-bank file ends where its last record ends.
    if (c.IOUT == 2) f.dataBank.close();
    if (c.IJOB == 1) {
        f.standardNames.close();
        if (c.IWHO == 2) f.standardMinerals.close();
    }
}

int runDriver(Run& run) {
    static constexpr fortio::Format kDots = fortio::layout<"(/,78('.'))">;
    static constexpr fortio::Format kCompleted = fortio::layout<"(/,'   $ $  DATA SET PROCESSED  $ $   Job Completed')">;
    Spine s{run};
    int status = kEvaluated;
    try {
        s.label("BEGIN ..");
        s.continueFlag = setupRun(run);
        s.progress();
        if (!s.continueFlag) {
            status = kNotEvaluated;
        } else {
            run.ds.warningCount = 0;
            run.ds.errorCount = 0;
            ++s.dataSetsStarted;
            run.files.report.write(kDots);
            s.label("READ ...");
            s.readingDeck = true;
            readDeck(run);
            s.readingDeck = false;
            run.linesAsRead = run.ds.lines;
            s.progress();
            if (run.ds.deckStatus == 0) {
                status = kNotEvaluated;
                run.failure = "the deck was rejected";
            } else if (run.ds.deckStatus == 2) {
                // The reader stops quietly at the end of the file; say why nothing is evaluated.
                static constexpr fortio::Format kNoEndCard =
                    fortio::layout<"(/,' ** ERROR  >==>',/,' DATA FILE ENDED before the END CARD (TYPE K).  DATA SET NOT EVALUATED')">;
                run.files.report.write(kNoEndCard);
                run.console.write(kNoEndCard);
                status = kNotEvaluated;
                run.failure = "the data file ended before the end card";
                closeFiles(run);
            } else {
                evaluate(s);
                closeFiles(run);
            }
        }
    } catch (const StopRun& stop) {
        if (s.readingDeck) {
            // The reader ends the run at a card it cannot go past (its console message says which);
            // say that nothing is evaluated.
            const std::vector<std::string>& shown = run.console.records();
            run.failure = "run stopped while reading the deck";
            if (!shown.empty() && !shown.back().empty())
                run.failure += ": " + firstLine(std::string_view(shown.back()).substr(1));
            static constexpr fortio::Format kStopped =
                fortio::layout<"(/,' ** ERROR  >==>',/,' RUN STOPPED while READING the DECK.  DATA SET NOT EVALUATED')">;
            run.files.report.write(kStopped);
            run.console.write(kStopped);
        } else if (run.failure.empty()) {
            run.failure = "run stopped";
        }
        closeFiles(run);
        status = stop.status();
    }
    // A run evaluates one deck; say how many more the data file holds.
    if (s.dataSetsStarted > 0) {
        while (const std::optional<std::string_view> r = run.files.data.peek()) {
            if (isControlCard(*r)) ++run.files.decksFollowing;
            run.files.data.skip();
        }
        if (run.files.decksFollowing > 0) {
            static constexpr fortio::Format kNote = fortio::layout<"(/,'  ',A)">;
            run.console.write(kNote, {decksFollowingNote(run.files.decksFollowing)});
        }
    }
    run.files.report.close();
    run.console.write(kCompleted);
    run.console.finish();
    return status;
}

}  // namespace telworn
