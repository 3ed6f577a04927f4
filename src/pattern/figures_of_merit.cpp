#include "pattern/figures_of_merit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"
#include "pattern/reflection_generation.hpp"
#include "spacegroup/reflection_conditions.hpp"

namespace telworn {

namespace {

constexpr float kExactlyEquivalentA = 0.0001f;  // equivalent lines closer than this are one line
constexpr float kRepeatedDA = 0.00001f;         // a line this close to the one before repeats it
constexpr int kWindow = 10;                     // lines after line i compared with it
constexpr int kCountM = 20, kCountF = 30;
constexpr float kLimitMarginDeg = 0.05f;        // θ added to the last counted line for the limits
constexpr float kListed2Theta = 0.05f;          // deviations listed from this size on
constexpr float kRejected2Theta = 0.2f;         // deviations above this are rejected
// M(N) of a pattern whose counted lines all sit exactly on their calculated positions: the mean
// discrepancy is 0 and the quotient has no value; the largest figure the listing shows stands in.
constexpr float kPerfectFigure = 999.9f;
constexpr const char* kRoutine = "ComPar  ";

bool unindexed(char f) { return f == 'U' || f == '*' || f == 'N'; }

// Removes line j; the lines after it, with every per-line result, move down by one.
void deleteLine(DataSet& ds, int j) {
    ObservedLine& L = ds.lines;
    PatternState& p = ds.pattern;
    for (int n = j; n < L.lineCount; ++n) {
        L.theta[n] = L.theta[n + 1];
        L.dSpacing[n] = L.dSpacing[n + 1];
        L.hIndex[n] = L.hIndex[n + 1];
        L.kIndex[n] = L.kIndex[n + 1];
        L.lIndex[n] = L.lIndex[n + 1];
        L.intensity[n] = L.intensity[n + 1];
        L.intensityFlag[n] = L.intensityFlag[n + 1];
        L.indexFlag[n] = L.indexFlag[n + 1];
        L.lineFlag[n] = L.lineFlag[n + 1];
        p.lineCode[n] = p.lineCode[n + 1];
        p.nearCalc[n] = p.nearCalc[n + 1];
        p.lineDcalc[n] = p.lineDcalc[n + 1];
        p.lineWeight[n] = p.lineWeight[n + 1];
        p.lineLambda[n] = p.lineLambda[n + 1];
        p.lineDelta2Theta[n] = p.lineDelta2Theta[n + 1];
    }
    if (L.scalingLine == j) L.scalingLine = 0;
    else if (L.scalingLine > j) --L.scalingLine;
    --L.lineCount;
}

float limitD(float wavelength, float theta) {
    return (wavelength / 2.0f) / std::sin((theta + kLimitMarginDeg) / 57.29578f);
}

}  // namespace

void ComPar(Run& run) {
    DataSet& ds = run.ds;
    PatternState& p = ds.pattern;
    ObservedLine& L = ds.lines;
    const CalcPattern& cp = p.calc;
    OutputUnit& out = run.files.report;
    const int32_t IXPD = ds.control.IXPD;
    const int32_t ITYP = ds.spaceGroup.ITYP;
    auto twoTheta = [&](float d) { return 2.0f * thetaOf(ds.wavelength, d); };

    // Step 1, equivalent observed lines.
    static constexpr fortio::Format kExact =
        fortio::layout<"(' *** following TWO LINES are EXACTLY EQUIVALENT-',' 2nd LINE ELIMINATED ***',T65,A10,'1',/,2(7X,'HKL =',3I3,' 2-Theta =',F8.3))">;
    static constexpr fortio::Format kDifferent =
        fortio::layout<"(' two LINES INPUT with EQUIVALENT HKL but',' with DIFFERENT 2-Θ',T65,A10,'2',/,2(7X,'HKL=',3I3,' 2-Theta =',F8.3))">;
    static constexpr fortio::Format kAssigned = fortio::layout<"(9X,'LINE WITH THETA =',F8.3,'  D-SPACING =',F8.4,'  ASSIGNED as UNINDEXED')">;
    for (int i = 1; i <= L.lineCount - 1; ++i) {
        if (L.indexFlag[i] == 'U' || L.indexFlag[i] == '*') continue;
        const int last = std::min(i + kWindow, L.lineCount);
        for (int j = i + 1; j <= last && j <= L.lineCount; ++j) {
            const Triple ti{L.hIndex[i], L.kIndex[i], L.lIndex[i]}, tj{L.hIndex[j], L.kIndex[j], L.lIndex[j]};
            if (tstHKL(run, ITYP, ti, tj) != 0) continue;
            const fortio::Items items{kRoutine, ti[0], ti[1], ti[2], 2.0f * L.theta[i],
                                      tj[0], tj[1], tj[2], 2.0f * L.theta[j]};
            if (std::fabs(L.dSpacing[i] - L.dSpacing[j]) < kExactlyEquivalentA) {
                out.write(kExact, items);
                deleteLine(ds, j);
                if (L.indexFlag[i] == 'M' || L.indexFlag[i] == '+') L.indexFlag[i] = ' ';
                continue;
            }
            if (L.indexFlag[i] == 'C' || L.indexFlag[j] == 'C') {
                ++ds.warningCount;
                writeBanner(out, 1);
            } else {
                ++ds.errorCount;
                writeBanner(out, 2);
            }
            out.write(kDifferent, items);
            const int near = p.nearCalc[i];
            const float dc = near >= 1 && near <= cp.calcCount ? cp.line[near].d : 0.0f;
            const int worse = std::fabs(L.dSpacing[j] - dc) > std::fabs(L.dSpacing[i] - dc) ? j : i;
            L.indexFlag[worse] = 'U';
            out.write(kAssigned, {2.0f * L.theta[worse], L.dSpacing[worse]});
        }
    }

    // Step 2, the counted lines.
    int count = 0, i20 = 0, i30 = 0, N20 = 0;
    for (int i = 1; i <= L.lineCount && count < kCountF; ++i) {
        if (unindexed(L.indexFlag[i])) continue;
        if (i > 1 && std::fabs(L.dSpacing[i] - L.dSpacing[i - 1]) < kRepeatedDA) continue;
        ++count;
        if (i == 1) continue;
        if (count <= kCountM) {
            i20 = i;
            N20 = count;
        }
        i30 = i;
    }
    // Without a line for M(N) the figures keep the values card G was written with.
    if (i20 == 0) {
        run.error(19, kRoutine);
        return;
    }
    p.fomFN = count;
    const float dM = limitD(ds.wavelength, L.theta[i20]);
    const float dF = limitD(ds.wavelength, L.theta[i30]);
    const float QM = 1.0f / (dM * dM);
    int32_t X = 0;
    for (int i = 1; i <= i20; ++i)
        if (unindexed(L.indexFlag[i])) ++X;

    // Step 3, possible lines.
    int32_t NposM = 1, Nres = 1;
    p.fomFPossible = 1;
    for (int j = 2; j <= cp.calcCount; ++j) {
        const float step = thetaOf(ds.wavelength, cp.line[j].d) - thetaOf(ds.wavelength, cp.line[j - 1].d);
        if (step > ds.gValue / 2.0f) ++Nres;
        if (step >= 0.0001f) {
            if (cp.line[j].d > dM) ++NposM;
            if (cp.line[j].d > dF) ++p.fomFPossible;
        }
    }

    // Step 4, per-line statistics.
    static constexpr fortio::Format kListHeader =
        fortio::layout<"(/,'Summary of INDEXED REFLECTIONS EXCEEDING TOLERANCE =',F6.2,'  and UNINDEXED LINES',/,/,7X,'d CALC',4X,'d OBS',1X,'INT',5X,'H   K   L',4X,A2,'ThOBS',1X,A2,'ThCLC',4X,'DIFF',3X,'WT')">;
    static constexpr fortio::Format kListIndexed = fortio::layout<"(' ',3X,2F9.4,A1,I3,A1,1X,3I4,A1,2X,3F8.3,F6.2)">;
    static constexpr fortio::Format kListUnindexed = fortio::layout<"(13X,F9.4,A1,I3,A1,13X,A1,2X,F8.3,16X,F6.2)">;
    int32_t flagged = 0, unique = 0, nIdx = 0, nPos = 0, nNeg = 0, nP2 = 0, nN2 = 0;
    int32_t nM = 0, nMr = 0, nF = 0, nFr = 0, N20r = N20, NFr = p.fomFN;
    float SM = 0, SMr = 0, SF = 0, SFr = 0, sumAbs = 0, sumSigned = 0;
    bool listed = false;
    auto listHeader = [&] {
        if (!listed) out.write(kListHeader, {kListed2Theta, "2-", "2-"});
        listed = true;
    };
    for (int i = 1; i <= L.lineCount; ++i) {
        if (L.lineFlag[i] == '$') ++flagged;
        if (i == 1 || L.dSpacing[i - 1] - L.dSpacing[i] >= kRepeatedDA) ++unique;
        const char flag = L.indexFlag[i];
        const float w2 = p.lineWeight[i] * p.lineWeight[i];
        const float tObs = 2.0f * L.theta[i];
        if (flag == 'U') {
            if (IXPD != 2 && L.lineFlag[i] != '$') {
                listHeader();
                out.write(kListUnindexed, {L.dSpacing[i], L.lineFlag[i], L.intensity[i], L.intensityFlag[i], flag, tObs, w2});
            }
            continue;
        }
        const float Qc = Qhkl(run, L.hIndex[i], L.kIndex[i], L.lIndex[i]);
        const float dc = Qc > 0.0f ? 1.0f / std::sqrt(Qc) : 1.0e30f;
        const float Qo = 1.0f / (L.dSpacing[i] * L.dSpacing[i]);
        const float delta = twoTheta(dc) - tObs;
        const float absDelta = std::fabs(delta);
        if (flag != '*' && flag != 'N') {
            if (i <= i20) {
                SM += std::fabs(Qc - Qo);
                ++nM;
            }
            sumAbs += absDelta;
            ++nIdx;
            sumSigned += delta;
            if (delta > 0.05f) ++nPos;
            if (delta < -0.05f) ++nNeg;
            if (delta > 0.02f) ++nP2;
            if (delta < -0.02f) ++nN2;
            p.lineDelta2Theta[i] = delta;
            if (i <= i20) {
                if (absDelta > kRejected2Theta) {
                    --N20r;
                } else {
                    SMr += std::fabs(Qc - Qo);
                    ++nMr;
                }
            }
            if (i <= i30) {
                SF += absDelta;
                ++nF;
                if (absDelta > kRejected2Theta) {
                    --NFr;
                } else {
                    SFr += absDelta;
                    ++nFr;
                }
            }
        }
        if (absDelta >= kListed2Theta && IXPD != 2) {
            listHeader();
            out.write(kListIndexed, {dc, L.dSpacing[i], L.lineFlag[i], L.intensity[i], L.intensityFlag[i],
                                     L.hIndex[i], L.kIndex[i], L.lIndex[i], flag, tObs, twoTheta(dc), delta, w2});
        }
    }

    // Step 5, summary.
    p.avgAbsDelta2Theta = nIdx > 0 ? sumAbs / static_cast<float>(nIdx) : 0.0f;
    const float meanDelta = nIdx > 0 ? sumSigned / static_cast<float>(nIdx) : 0.0f;
    p.unindexedCount = L.lineCount - nIdx - flagged;
    p.cOverSigma = 0;
    if (nIdx >= 8) {
        float S1 = 0, S2 = 0, previous = 0;
        bool first = true;
        for (int i = 1; i <= L.lineCount; ++i) {
            if (unindexed(L.indexFlag[i])) continue;
            const float d = p.lineDelta2Theta[i];
            if (!first) S1 += (d - previous) * (d - previous);
            first = false;
            previous = d;
            const float x = std::fabs(d) < 0.01f ? 0.0f : d;
            S2 += x * x;
        }
        const float n = static_cast<float>(nIdx);
        const float sigma = std::sqrt((n - 2.0f) / ((n + 1.0f) * (n - 1.0f)));
        if (S2 >= 0.00001f) p.cOverSigma = std::clamp((1.0f - S1 / (2.0f * S2)) / sigma, -9.99f, 99.99f);
    }
    if (IXPD != 2) {
        static constexpr fortio::Format kSummary =
            fortio::layout<"(/,' REFLECTION SUMMARY for ENTIRE PATTERN:',/,7X,'ESTIMATED RESOLUTION =',F7.3,' deg 2-Theta',/,/,5X,'THEORETICAL # of LINES =',I4,/,5X,'THEORETICAL RESOLVABLE =',I4,/,6X,'UNIQUE OBSERVED LINES =',I4,/,/,9X,'TOTAL LINES INPUT =',I6,/,10X,'NUMBER   INDEXED =',I6,/,10X,'NUMBER UNindexed =',I6,/,11X,'NUMBER FLAGGED  =',I6)">;
        static constexpr fortio::Format kIndexed =
            fortio::layout<"(/,' ********  FOR  INDEXED  LINES  ********',/,/,7X,'AVERAGE 2-Theta DIFFERENCE =',F6.3,/,5X,'# with DIFF > +0.05(2-Theta) =',I4,/,5X,'# with DIFF < -0.05(2-Theta) =',I4,/)">;
        out.write(kSummary, {ds.gValue, cp.calcCount, Nres, unique, L.lineCount, nIdx, p.unindexedCount, flagged});
        out.write(kIndexed, {std::min(meanDelta, 99.999f), nPos, nNeg});
    }

    // Step 6, tests and figures.
    if (std::abs(nPos - nNeg) >= std::max(nIdx / 5, 5)) run.warning(12, kRoutine);
    if (nIdx >= 8 && IXPD != 2) {
        static constexpr fortio::Format kCSigma = fortio::layout<"(6X,'C/SIGMA (NON-RANDOM ERROR TEST) =',F7.2)">;
        out.write(kCSigma, {p.cOverSigma});
    }
    int32_t significance = 0;
    if (p.cOverSigma >= 1.6447f && nP2 + nN2 > 2) {
        significance = p.cOverSigma > 2.3262f ? 99 : 95;
        static constexpr fortio::Format kSystematic =
            fortio::layout<"(' SYSTEMATIC ERRORS INDICATED at the',I3,'% SIGNIFICANCE LEVEL  ****')">;
        ++ds.warningCount;
        writeBanner(out, 1);
        out.write(kSystematic, {significance});
    }
    // M(N), de Wolff's figure with ε the mean |ΔQ|.
    static constexpr fortio::Format kM =
        fortio::layout<"(/,6X,'M(',I2,') =',F6.1,'   (DLIMIT = ',F6.4,',    # POSSIBLE =',I4,')',/,6X,'X(',I2,') =',I3)">;
    auto figureM = [&](float S, int32_t n) {
        const float denom = static_cast<float>(NposM) * (S / static_cast<float>(n)) * 2.0f;
        return denom > 0.0f ? QM / denom : kPerfectFigure;
    };
    p.fomM = figureM(SM, nM);
    const float dMShown = std::min(dM, 9.9999f);
    if (IXPD < 2) out.write(kM, {int32_t{N20}, p.fomM, dMShown, NposM, int32_t{N20}, X});
    // A 43-character item, blank filled after the text.
    std::string suspect = " indicates that the CELL is SUSPECT";
    suspect.resize(43, ' ');
    if (p.fomM < 10.0f) {
        static constexpr fortio::Format kMLow = fortio::layout<"('   M(',I2,') < 10',A43)">;
        ++ds.warningCount;
        writeBanner(out, 1);
        out.write(kMLow, {int32_t{N20}, suspect});
    }
    if (X >= 2) {
        static constexpr fortio::Format kXHigh = fortio::layout<"('   X(',I2,') >= 2',A43)">;
        ++ds.warningCount;
        writeBanner(out, 1);
        out.write(kXHigh, {int32_t{N20}, suspect});
    }
    // Error-test code, cell card column 55.
    const char oldCode = card::at(ds.cellCardText, 55);
    char code = 'N';
    if (card::at(ds.experimentCard2Text, 24) == 'O' || card::at(ds.cellCardText, 72) == 'D') {
        code = 'M';
    } else {
        const int32_t larger = std::max(nPos, nNeg);
        const float ratio =
            nPos == nNeg || larger == 0 ? 0.0f : static_cast<float>(std::abs(nPos - nNeg)) / static_cast<float>(larger);
        if (significance == 99 && ratio >= 0.5f &&
            0.4f * static_cast<float>(L.lineCount) < static_cast<float>(p.unindexedCount + nPos + nNeg)) {
            const bool refinedBefore = oldCode == 'X' || card::at(ds.cellCardText, 54) == 'L';
            if (!refinedBefore) {
                static constexpr fortio::Format kMightImprove =
                    fortio::layout<"(' **WARNING**  LEAST SQUARES CELL REFINEMENT might',' IMPROVE FIT')">;
                out.write(kMightImprove);
                ++ds.warningCount;
            }
            code = refinedBefore ? 'X' : 'S';
        }
    }
    card::put(ds.cellCardText, 55, code);
    // F(N).
    static constexpr fortio::Format kF =
        fortio::layout<"(/,6X,'F(',I2,') =',F6.1,'   (DELTA 2-Theta = ',F8.4,',     # POSSIBLE = ',I3,')',/,/)">;
    {
        const float mean = nF > 0 ? SF / static_cast<float>(nF) : 0.0f;
        const float product = static_cast<float>(p.fomFPossible) * mean;
        p.fomF = product != 0.0f ? static_cast<float>(p.fomFN) / product : 0.0f;
        p.fomFDelta = std::min(mean, 9.999f);
    }
    if (IXPD != 2) out.write(kF, {p.fomFN, p.fomF, p.fomFDelta, p.fomFPossible});
    // Figures with the large deviations rejected.
    if (IXPD != 2 && nMr > 0) {
        if (N20r != N20) {
            static constexpr fortio::Format kRejectHeader = fortio::layout<"(/,' FIGURES-OF-MERIT( Rejecting DIFF .GT. 0.2 )')">;
            static constexpr fortio::Format kMRejected =
                fortio::layout<"(/,6X,'M(',I2,') =',F6.1,'   (DLIMIT = ',F7.4,',     # POSSIBLE =',I3,')')">;
            out.write(kRejectHeader);
            out.write(kMRejected, {N20r, figureM(SMr, nMr), dM, NposM});
        }
        if (nFr != nF) {
            const float mean = nFr > 0 ? SFr / static_cast<float>(nFr) : 0.0f;
            const float product = static_cast<float>(p.fomFPossible) * mean;
            out.write(kF, {NFr, product != 0.0f ? static_cast<float>(NFr) / product : 0.0f, std::min(mean, 9.999f),
                           p.fomFPossible});
        }
    }
    // Card G.
    static constexpr fortio::Format kCardG = fortio::layout<"(A33,F5.0,1X,F5.3,1X,I2,1X,I3,1X,F5.0,F5.2,I2,A16)">;
    fortio::Output g = kCardG.write({std::string(card::field(ds.experimentCard2Text, 1, 33)), p.fomF, p.fomFDelta, p.fomFN,
                                     p.fomFPossible, p.fomM, p.cOverSigma, p.unindexedCount,
                                     std::string(card::field(ds.experimentCard2Text, 65, 16))});
    ds.experimentCard2Text = card::image(g.records.front());
    if (p.fomFDelta < 0.02f) {
        static constexpr fortio::Format kSmallDelta = fortio::layout<"(A39,F5.4,A36)">;
        fortio::Output s = kSmallDelta.write({std::string(card::field(ds.experimentCard2Text, 1, 39)), p.fomFDelta,
                                              std::string(card::field(ds.experimentCard2Text, 45, 36))});
        ds.experimentCard2Text = card::image(s.records.front());
    }
}

}  // namespace telworn
