#include "input/line_cards.hpp"

#include <array>
#include <string>

#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr int kFieldsPerCard = 3;
constexpr int kFieldWidth = 23;

// One line field as punched.
struct LineField {
    float value = 0;
    int32_t intensity = 0;
    char intensityFlag = ' ';
    int32_t h = 0, k = 0, l = 0;
    char indexFlag = ' ';
    char lineFlag = ' ';
};

bool readField(std::string_view card, int k, LineField& f) {
    static constexpr std::array<fortio::Format, kFieldsPerCard> kFields = {
        fortio::layout<"(F7.4,I3,A1,3I3,A1,1X,A1)">,
        fortio::layout<"(23X,F7.4,I3,A1,3I3,A1,1X,A1)">,
        fortio::layout<"(46X,F7.4,I3,A1,3I3,A1,1X,A1)">,
    };
    return kFields[static_cast<std::size_t>(k - 1)]
        .read(card, {&f.value, &f.intensity, &f.intensityFlag, &f.h, &f.k, &f.l, &f.indexFlag, &f.lineFlag})
        .ok;
}

bool isDigit(char c) { return classifyChar(c) == kDigit; }

}  // namespace

void checkLineFlags(Run& run, int line, float value) {
    static constexpr fortio::Format kIllegalFlag =
        fortio::layout<"('  ILLEGAL ',A3,' EDITORIAL FLAG \"',A1,'\" on LINE#',I4,' SPACING=',F8.4)">;
    DataSet& ds = run.ds;
    OutputUnit& report = run.files.report;
    const std::string_view kIndexFlags = " M+E*NUC";
    const std::string_view kIntensityFlags = " LBUNX*G";
    const std::string_view kLineFlags = " E$";

    char indexFlag = ds.lines.indexFlag[line];
    if (kIndexFlags.find(indexFlag) == std::string_view::npos) {
        ++ds.errorCount;
        writeBanner(report, 2);
        report.write(kIllegalFlag, {"hkl", indexFlag, int32_t{line}, value});
    }
    char intensityFlag = ds.lines.intensityFlag[line];
    if (kIntensityFlags.find(intensityFlag) == std::string_view::npos && !isDigit(intensityFlag)) {
        ++ds.errorCount;
        report.write(kIllegalFlag, {"   ", intensityFlag, int32_t{line}, value});
    }
    char lineFlag = ds.lines.lineFlag[line];
    if (kLineFlags.find(lineFlag) == std::string_view::npos && !isDigit(lineFlag)) {
        ++ds.errorCount;
        report.write(kIllegalFlag, {"   ", lineFlag, int32_t{line}, value});
    }
}

void decodeLineCard(Run& run, std::string_view card, char kind, int cardNumber, float halfLambda) {
    static constexpr fortio::Format kBeyondLimit = fortio::layout<"(' ****  Line #',I5,'  is more than MAXOBS =',I4)">;
    static constexpr fortio::Format kReadError =
        fortio::layout<"('  READ ERROR for the',I2,'th FIELD on the',I2,'th CARD TYPE I',/,' ',A79)">;
    static constexpr fortio::Format kDollarWithIndices =
        fortio::layout<"('  BOTH $ CODE and HKL INDEX are PRESENT ','for LINE d=',1X,F8.5)">;
    static constexpr fortio::Format kZeroSpacing =
        fortio::layout<"('  LINE#',I4,' with HKL=',3I3,' INT=',I3,' INPUT WITH ZERO SPACING')">;
    static constexpr fortio::Format kUnknownKind = fortio::layout<"(' iedf(3)  col 30 of CARDF  UNRECOGNIZED')">;
    static constexpr fortio::Format kConversionHeader =
        fortio::layout<"('  INPUT DATA IN SIN(THETA)/LAMBDA OR 1.0/D**2',/,/,' OBSERVED DATA          ',2X,' D-VALUE',4X,'2-THETA',/,' -----------------------',2X,'--------',4X,'-------',/)">;
    //      OBSERVED DATA             D-VALUE    2-THETA
    static constexpr fortio::Format kConversionLine = fortio::layout<"(' ',A,2X,F8.4,4X,F7.3)">;
    static constexpr fortio::Format kBeyondWavelength = fortio::layout<"('  **** Lambda/(2*d) EXCEEDS 1.0 FOR LINE WITH d =',F7.3)">;
    static constexpr fortio::Format kZeroIntensity = fortio::layout<"('  LINE#',I3,' WITH d =',F7.4,' INPUT WITH ZERO INTENSITY')">;
    static constexpr fortio::Format kNotDecreasing =
        fortio::layout<"('   d-SPACINGS WERE NOT in DECREASING ORDER:','  LINE#',I3,' with d =',F8.4)">;
    DataSet& ds = run.ds;
    ObservedLine& lines = ds.lines;
    OutputUnit& report = run.files.report;

    for (int k = 1; k <= kFieldsPerCard; ++k) {
        std::string_view columns = card::field(card, kFieldWidth * (k - 1) + 1, kFieldWidth);
        // An empty field is no line. (Counting it first and dropping it again, as a zero value,
        // would warn about a line beyond the limit that was never punched.)
        if (lastNonBlank(columns) == 0) continue;

        // 1. The line's number; lines beyond the table are counted and warned about, not kept.
        int n = ++lines.lineCount;
        if (n > MAXOBS) {
            writeBanner(report, 1);
            report.write(kBeyondLimit, {int32_t{n}, int32_t{MAXOBS}});
            continue;
        }

        // 2. Read the field; a bad field costs this line only.
        LineField f;
        if (!readField(card, k, f)) {
            writeBanner(report, 2);
            report.write(kReadError, {int32_t{k}, int32_t{cardNumber}, std::string(card)});
            ++ds.errorCount;
            --lines.lineCount;
            continue;
        }
        lines.intensity[n] = f.intensity;
        lines.intensityFlag[n] = f.intensityFlag;
        lines.hIndex[n] = f.h;
        lines.kIndex[n] = f.k;
        lines.lIndex[n] = f.l;
        lines.indexFlag[n] = f.indexFlag;
        lines.lineFlag[n] = f.lineFlag;

        // 3, 4. Flags.
        checkLineFlags(run, n, f.value);
        bool indexed = f.h != 0 || f.k != 0 || f.l != 0;
        if (f.lineFlag == '$' && indexed) {
            writeBanner(report, 2);
            report.write(kDollarWithIndices, {f.value});
            ++ds.errorCount;
        }

        // 5. Unindexed lines, indices the editor discarded, or all indices discarded by the run.
        if (!indexed) lines.indexFlag[n] = 'U';
        if (lines.indexFlag[n] == 'C' || ds.control.IDOLSQ == 1) {
            lines.hIndex[n] = lines.kIndex[n] = lines.lIndex[n] = 0;
            lines.indexFlag[n] = 'U';
        }

        // 7. A line without a value is dropped.
        if (f.value < 0.000001f) {
            lines.theta[n] = 0;
            lines.dSpacing[n] = 0;
            --lines.lineCount;
            if (!(lines.indexFlag[n] == 'U' && lines.intensity[n] == 0)) {
                writeBanner(report, 2);
                report.write(kZeroSpacing, {int32_t{n}, lines.hIndex[n], lines.kIndex[n], lines.lIndex[n],
                                            lines.intensity[n]});
                ++ds.errorCount;
            }
            continue;
        }
        // 6. The line the intensities are scaled to; only a line that is kept can be that line.
        if (f.intensityFlag == '*') lines.scalingLine = n;

        // 8, 9. Bragg angle and d-spacing.
        ConvertedValue c = convertObserved(kind, halfLambda, f.value);
        if (c.unknown) {
            // The report says it too: it is where the reader's other findings are.
            report.write(kUnknownKind);
            run.console.write(kUnknownKind);
            throw StopRun(1);
        }
        lines.theta[n] = c.theta;
        lines.dSpacing[n] = c.d;

        // 10. Values that are not angles or d-spacings are listed with what they became; the
        // table's heading comes before its first line, also when the deck's first field is empty.
        if (ds.control.IXPD == 0 && (kind == 'S' || kind == 'Q')) {
            if (!ds.input.conversionHeaderWritten) {
                report.write(kConversionHeader);
                ds.input.conversionHeaderWritten = true;
            }
            report.write(kConversionLine,
                         {std::string(columns), c.d, 2.0f * c.theta});
        }

        // 11. Beyond the back reflection.
        if (c.theta >= 89.9999f) {
            ++ds.warningCount;
            writeBanner(report, 1);
            report.write(kBeyondWavelength, {c.d});
        }

        // 12. A data-bank entry needs an intensity for every line.
        if (ds.control.IJOB == 1 && lines.intensity[n] <= 0) {
            ++ds.errorCount;
            writeBanner(report, 2);
            report.write(kZeroIntensity, {int32_t{n}, c.d});
        }

        // 13. Lines are punched in order of decreasing d; equal d-spacings are in order.
        if (n > 1 && lines.dSpacing[n] - lines.dSpacing[n - 1] >= 0.0001f) {
            writeBanner(report, 1);
            report.write(kNotDecreasing, {int32_t{n}, c.d});
            ++ds.warningCount;
        }
    }
}

}  // namespace telworn
