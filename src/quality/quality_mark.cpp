#include "quality/quality_mark.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "run/diagnostics.hpp"

namespace telworn {

namespace {

constexpr std::string_view kRoutine = "zamMRK";

// Thresholds of the assignment, as stored (single precision).
constexpr float kThetaLimitMany = 45.0f;  // degrees theta (2-theta 90) with 20 strong lines
constexpr float kThetaLimitFew = 60.0f;   // degrees theta (2-theta 120) with 10 lines
constexpr int32_t kIntensityMany = 5, kIntensityFew = 2;
constexpr int32_t kLinesMany = 20, kLinesFew = 10;
constexpr float kLargeDelta = 0.2f;      // degrees 2-theta: a difference counted in NBIG
constexpr float kMaxDeltaSC = 0.05f;     // MAXD for "S" and "C"
constexpr float kAvgDeltaSC = 0.03f;     // AVG for "S" and "C"
constexpr float kAvgDeltaI = 0.06f;      // AVG for "I"
constexpr int32_t kBigAllowedI = 2;      // NBIG for "I"
constexpr int32_t kUnindexedForO = 3;    // NUNIX that gives "O"
constexpr float kPrintedCut = 99.999f;   // MAXD and AVG are cut to it before printing

bool unindexed(char flag) { return flag == 'U' || flag == '*' || flag == 'N'; }
bool pairFlag(char flag) { return flag == 'M' || flag == '+'; }

// The entries of the pattern that enter the statistics: the line of intensity ILIM or more at
// theta LIM or less.
struct Limits {
    float theta = 0;
    int32_t intensity = 0;
};

// Pair rule of the multiply indexed entries: an "M" or "+" entry followed by an entry with the
// same flag is one reflection; the second entry of the pair is passed over. Only such entries
// move the state; `open` is true while the second entry of a pair is awaited.
struct PairState {
    bool open = false;
    // True when the entry i, an "M"/"+" entry that qualified, is the second of a pair.
    bool closes(const ObservedLine& obs, int i) {
        if (open) {
            open = false;
            return true;
        }
        if (i < obs.lineCount && i < MAXOBS && obs.indexFlag[i + 1] == obs.indexFlag[i]) open = true;
        return false;
    }
};

int lineTotal(const ObservedLine& obs) { return std::clamp(obs.lineCount, 0, MAXOBS); }

bool qualifies(const ObservedLine& obs, int i, const Limits& lim) {
    return obs.intensity[i] >= lim.intensity && obs.theta[i] <= lim.theta;
}

// Entries that qualify for a trial of limits; a pair of "M"/"+" entries counts once.
int32_t qualifiedCount(const ObservedLine& obs, const Limits& lim) {
    int32_t count = 0;
    PairState pair;
    for (int i = 1; i <= lineTotal(obs); ++i) {
        if (!qualifies(obs, i, lim)) continue;
        if (pairFlag(obs.indexFlag[i]) && pair.closes(obs, i)) continue;
        ++count;
    }
    return count;
}

// 2. The set of lines: the strong lines to 2-theta 90 when there are 20 of them, else the
//    lines of intensity 2 or more to 2-theta 120 when there are 10, else every line.
Limits chooseLimits(const DataSet& ds) {
    const ObservedLine& obs = ds.lines;
    const float themx = ds.pattern.THEMX;
    if (obs.lineCount >= kLinesMany) {
        const Limits many{std::min(kThetaLimitMany, themx), kIntensityMany};
        if (qualifiedCount(obs, many) >= kLinesMany) return many;
    }
    if (obs.lineCount >= kLinesFew) {
        const Limits few{std::min(kThetaLimitFew, themx), kIntensityFew};
        if (qualifiedCount(obs, few) >= kLinesFew) return few;
    }
    return Limits{themx, 0};
}

struct Statistics {
    int32_t NUSED = 0;  // entries whose difference was taken
    float MAXD = 0;     // largest absolute difference, degrees 2-theta
    float AVG = 0;      // average absolute difference
    int32_t NBIG = 0;   // differences above 0.2, plus the unindexed lines
    int32_t NUNIX = 0;  // unindexed lines
    int32_t NS13 = 0;   // unindexed among the 1st to 3rd strongest lines
    int32_t NS48 = 0;   // unindexed among the 4th to 8th strongest lines
};

// 3. Agreement of the chosen entries with the calculated pattern.
Statistics statistics(const DataSet& ds, const Limits& lim) {
    const ObservedLine& obs = ds.lines;
    const auto& delta = ds.pattern.lineDelta2Theta;
    const auto& strongest = ds.output.strongestLines;
    auto strongestAmong = [&](int i, int first, int last) {
        for (int k = first; k <= last; ++k)
            if (strongest[k] == i) return true;
        return false;
    };

    Statistics s;
    float sum = 0;
    PairState pair;
    for (int i = 1; i <= lineTotal(obs); ++i) {
        if (!qualifies(obs, i, lim)) continue;
        const char flag = obs.indexFlag[i];
        float d = 0;
        if (unindexed(flag)) {
            if (obs.lineFlag[i] == '$') continue;
            ++s.NUNIX;
            if (strongestAmong(i, 1, 3)) ++s.NS13;
            if (strongestAmong(i, 4, 8)) ++s.NS48;
            continue;
        }
        if (pairFlag(flag)) {
            if (pair.closes(obs, i)) continue;
            d = std::abs(delta[i]);
            // The pair is one reflection: its better-fitting entry counts.
            if (pair.open) d = std::min(d, std::abs(delta[i + 1]));
        } else {
            d = std::abs(delta[i]);
        }
        sum += d;
        ++s.NUSED;
        s.MAXD = std::max(s.MAXD, d);
        if (d > kLargeDelta) ++s.NBIG;
    }
    s.NBIG += s.NUNIX;
    // Without any difference taken (every chosen line unindexed) the average is 0, so that only
    // the counts decide.
    s.AVG = s.NUSED > 0 ? sum / static_cast<float>(s.NUSED) : 0.0f;
    return s;
}

bool closeAgreement(const Statistics& s) {
    return s.MAXD <= kMaxDeltaSC && s.AVG <= kAvgDeltaSC && s.NUNIX == 0;
}

// A calculated pattern of the grant series: identifier "P01" to "P33".
bool grantCalculatedPattern(const std::string& id) {
    if (id.size() < 3 || id[0] != 'P') return false;
    const std::string_view series = std::string_view(id).substr(1, 2);
    return series >= "01" && series <= "33";
}

void writeCriteriaHeading(OutputUnit& report) {
    static constexpr fortio::Format kHeading =
        fortio::layout<"(/,' ------  QUALITY MARK ASSIGNMENT USED LINES MEETING',' FOLLOWING CRITERIA  ------')">;
    report.write(kHeading);
}

void writeLimitsAndDeltas(OutputUnit& report, const Limits& lim, const Statistics& s, float maxd, float avg) {
    static constexpr fortio::Format kLimits =
        fortio::layout<"(/,9X,' 2-Theta LIMIT =',F7.2,4X,'/',4X,'INTENSITY LIMIT = ',I1,/,19X,'# of LINES WITHIN LIMITS =  ',I3)">;
    static constexpr fortio::Format kDeltas =
        fortio::layout<"(9X,'ABSOLUTE MAXIMUM DELTA  2-Theta =',F7.3,/,10X,'AVERAGE( ABS(DELTA  2-Theta) ) =',F7.3)">;
    report.write(kLimits, {2.0f * lim.theta, lim.intensity, s.NUSED});
    report.write(kDeltas, {maxd, avg});
}

}  // namespace

void zamMRK(Run& run) {
    DataSet& ds = run.ds;
    OutputUnit& report = run.files.report;
    const bool quiet = ds.control.IXPD == 2;
    const char preliminary = ds.IEDG[4];

    static constexpr fortio::Format kFinal = fortio::layout<"(9X,'FINAL QUALITY MARK set at \" ',A1,' \"')">;

    // 1. A pattern that the cell does not index can only be "O" or "B".
    if (ds.pattern.cellIndexesLines == 0) {
        if (preliminary == 'O' || preliminary == 'B') {
            static constexpr fortio::Format kUnindexedPattern =
                fortio::layout<"(/,' ** QUALITY MARK ASSIGNMENT  --  UNINDEXED PATTERN **')">;
            if (!quiet) {
                report.write(kUnindexedPattern);
                report.write(kFinal, {preliminary});
            }
            ds.qualityMark = preliminary;
        } else {
            static constexpr fortio::Format kWrongPreliminary =
                fortio::layout<"(' PRELIMINARY MARK of \" ',A1,' \"',' for UNINDEXED PATTERNS .NE. \" O \" OR \" B \"')">;
            ++ds.errorCount;
            writeBanner(report, 2);
            report.write(kWrongPreliminary, {preliminary});
            ds.qualityMark = ' ';
        }
        return;
    }

    // 2, 3. The lines and their agreement.
    const Limits lim = chooseLimits(ds);
    const Statistics s = statistics(ds, lim);

    // 4. The working preliminary mark: the editor's final mark when the preliminary one is "E".
    char P = preliminary == 'E' ? ds.qualityMark : preliminary;
    char MK = ' ';

    bool decided = false;
    if (P == 'C') {
        // 5. A calculated pattern must agree closely.
        if (closeAgreement(s)) {
            MK = 'C';
            decided = true;
        } else if (grantCalculatedPattern(ds.dataSetId)) {
            ds.qualityMark = ' ';
            ++ds.errorCount;
            writeCriteriaHeading(report);
            if (!quiet) writeLimitsAndDeltas(report, lim, s, s.MAXD, s.AVG);
            error(report, 40, kRoutine);
            return;
        } else if (ds.qualityMark != ' ') {
            P = ds.qualityMark;
        }
    } else {
        // 6. A blank preliminary mark is judged as "S".
        if (P == ' ') P = 'S';
        if (P == 'S' && closeAgreement(s)) {
            MK = 'S';
            decided = true;
        }
    }
    if (!decided) {
        // 7. The general rule.
        if (P != 'B' && P != 'O' && s.NBIG <= kBigAllowedI && s.AVG <= kAvgDeltaI && s.NS13 + s.NS48 == 0)
            MK = 'I';
        else if (s.NUNIX >= kUnindexedForO || s.NS13 >= 1)
            MK = 'O';
        else if (P == 'O')
            MK = 'O';
        else
            MK = 'B';
    }

    // 8. How the mark came about.
    const float maxd = std::min(s.MAXD, kPrintedCut);
    const float avg = std::min(s.AVG, kPrintedCut);
    if (!quiet) {
        static constexpr fortio::Format kBig = fortio::layout<"(9X,I2,' INCLUDED UNINDEXED LINES')">;
        static constexpr fortio::Format kStrong =
            fortio::layout<"(9X,I2,' of 1ST-3RD STRONGEST and ',I2,' of 4-8TH',' STRONGEST  UNINDEXED')">;
        writeCriteriaHeading(report);
        writeLimitsAndDeltas(report, lim, s, maxd, avg);
        if (s.NBIG != 0) report.write(kBig, {s.NBIG});
        if (s.NS13 + s.NS48 != 0) report.write(kStrong, {s.NS13, s.NS48});
    }

    // 9. The result.
    if (preliminary == ' ' || (preliminary == 'E' && ds.qualityMark == ' ')) {
        static constexpr fortio::Format kAssuming =
            fortio::layout<"(' Assuming PRELIMINARY QUALITY MARK = ','''','S','''',' PROGRAM would have ASSIGNED  ','''',A1,'''')">;
        report.write(kAssuming, {MK});
        ds.qualityMark = ' ';
    } else if (preliminary == 'E') {
        static constexpr fortio::Format kForced =
            fortio::layout<"(9X,'***  EDITOR FORCED QUALITY MARK to be \" ',A1,' \" (PROGRAM CALCULATED ','\" ',A1,' \")')">;
        if (!quiet) report.write(kForced, {ds.qualityMark, MK});
    } else if (MK == P) {
        if (!quiet) report.write(kFinal, {MK});
        ds.qualityMark = MK;
    } else {
        static constexpr fortio::Format kLowered =
            fortio::layout<"(9X,'***  PATTERN QUALITY MARK LOWERED from ','\"',A1,'\"',' to ','\"',A1,'\"')">;
        if (!quiet) report.write(kLowered, {P, MK});
        ds.qualityMark = MK;
    }
}

}  // namespace telworn
