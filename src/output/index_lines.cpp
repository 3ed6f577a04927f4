#include "output/index_lines.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

// One line of the pattern as the search index sees it: a single line, or a group of unresolved
// lines that stands for one line at the mean of its members' d-spacings.
struct Candidate {
    int line = 0;       // the line (the first member of a group)
    float d = 0;        // d-spacing, the mean of the members for a group
    int32_t intensity = 0;
};

// The lines and groups in line order. A line flagged "U" in intensity that is not the last line
// starts a group; the following lines belong to it while they are flagged "U" and have the
// intensity of the line before. For the strongest-line search a member that repeats the
// d-spacing of the line before exactly, both being multiply indexed ("M" or "+"), is one
// reflection punched twice and does not weigh in the mean.
std::vector<Candidate> candidates(const ObservedLine& obs, bool dropRepeatedMultiples) {
    auto multiple = [](char f) { return f == 'M' || f == '+'; };
    std::vector<Candidate> list;
    const int n = std::min(obs.lineCount, MAXOBS);
    int i = 1;
    while (i <= n) {
        Candidate c{i, obs.dSpacing[i], obs.intensity[i]};
        int last = i;
        if (obs.intensityFlag[i] == 'U' && i < n) {
            float sum = obs.dSpacing[i];
            int members = 1;
            while (last + 1 <= n && obs.intensityFlag[last + 1] == 'U' &&
                   obs.intensity[last + 1] == obs.intensity[last]) {
                ++last;
                bool repeated = dropRepeatedMultiples && multiple(obs.indexFlag[last]) &&
                                multiple(obs.indexFlag[last - 1]) &&
                                obs.dSpacing[last] == obs.dSpacing[last - 1];
                if (!repeated) {
                    sum += obs.dSpacing[last];
                    ++members;
                }
            }
            c.d = sum / static_cast<float>(members);
        }
        list.push_back(c);
        i = last + 1;
    }
    return list;
}

}  // namespace

int32_t dKey(float d) {
    // Only a damaged card gives a d-spacing whose key an integer cannot hold; it takes the key at
    // the end of the range (all such lines share it) instead of an undefined conversion.
    constexpr float kEnd = 2.0e8f;
    if (d >= 10.0f) return static_cast<int32_t>(std::min((d + 0.05f) * 10.0f, kEnd)) * 10;
    const float hundredths = (d + 0.005f) * 100.0f;
    return static_cast<int32_t>(hundredths > -kEnd ? hundredths : -kEnd);
}

namespace {

struct Entry {
    int line = 0;
    int32_t key = 0;
    int32_t intensity = -1;
    float d = 0;  // the line's d-spacing plus 0.0001, as the text shows it
};

// "d.dd/c": the d-spacing with two decimals (one from 10, none from 100 angstroms) and the
// intensity on the scale 1-9, X (100), G (105 and more).
std::string entryText(const Entry& e) {
    static constexpr fortio::Format kText2 = fortio::layout<"(F4.2,1H/,A1)">;
    static constexpr fortio::Format kText1 = fortio::layout<"(F4.1,1H/,A1)">;
    static constexpr fortio::Format kText0 = fortio::layout<"(F4.0,1H/,A1)">;
    static constexpr std::string_view kScale = "123456789XG";
    const fortio::Format* layout = &kText2;
    if (e.d + 0.0049999f > 10.0f) layout = &kText1;
    if (e.d + 0.049999f > 100.0f) layout = &kText0;
    int32_t q = (e.intensity + 5) / 10;
    if (q < 1) q = 1;
    if (q > 10) q = 11;
    fortio::Output out = layout->write({e.d, kScale[static_cast<std::size_t>(q - 1)]});
    std::string text = out.records.empty() ? std::string() : out.records.front();
    text.resize(6, ' ');
    return text;
}

float storedD(float d) { return d + 0.0001f; }

}  // namespace

void selectIndexLines(Run& run) {
    DataSet& ds = run.ds;
    const ObservedLine& obs = ds.lines;
    OutputState& out = ds.output;

    // 1. The strongest lines, new by line and by d key; the first three are taken above the
    //    d-spacing of 2-theta 90 degrees while lines there remain.
    const std::vector<Candidate> strongCandidates = candidates(obs, true);
    OneBased<Entry, kIndexLines> strongest{};
    const float dLimit = ds.wavelength / 1.4142134f;
    bool limitOn = true;
    for (int k = 1; k <= kIndexLines; ++k) {
        Entry& e = strongest[k];
        std::size_t c = 0;
        while (c < strongCandidates.size()) {
            const Candidate& cand = strongCandidates[c++];
            if (k <= 3 && limitOn && cand.d < dLimit) {
                if (e.line != 0) break;  // every later line lies below the limit too
                limitOn = false;         // no line above the limit is left: take any line
                c = 0;
                continue;
            }
            if (cand.intensity <= e.intensity) continue;
            const int32_t key = dKey(cand.d);
            bool known = false;
            for (int j = 1; j < k; ++j)
                if (strongest[j].line != 0 && (strongest[j].line == cand.line || strongest[j].key == key))
                    known = true;
            if (known) continue;
            e = Entry{cand.line, key, cand.intensity, storedD(cand.d)};
        }
    }

    // 2. Fewer than three strongest lines.
    if (strongest[1].line == 0 || strongest[2].line == 0 || strongest[3].line == 0) {
        run.warning(26, kNoRoutine);
        if (strongest[1].line == 0) {
            run.error(46, kNoRoutine);
            return;
        }
        if (strongest[2].line == 0) {
            strongest[2].line = strongest[1].line;
            strongest[2].key = strongest[1].key;
        }
        if (strongest[3].line == 0) {
            strongest[3].line = strongest[2].line;
            strongest[3].key = strongest[2].key;
        }
    }

    // 3. Texts of the ten strongest, and the line numbers of the first eight.
    for (int k = 1; k <= kIndexLines; ++k) out.hanawaltLines[k] = entryText(strongest[k]);
    for (int k = 1; k <= kStrongestKept; ++k) out.strongestLines[k] = strongest[k].line;

    // 4. The ten lines of largest d, in line order; lines of one d key make one entry with the
    //    larger intensity.
    OneBased<Entry, kIndexLines> largest{};
    for (Entry& e : largest) e.intensity = 0;
    int filled = 0;
    for (const Candidate& cand : candidates(obs, false)) {
        const int32_t key = dKey(cand.d);
        if (filled > 0 && largest[filled].key == key) {
            if (cand.intensity > largest[filled].intensity) largest[filled].intensity = cand.intensity;
            continue;
        }
        if (filled == kIndexLines) break;
        ++filled;
        largest[filled] = Entry{cand.line, key, cand.intensity, storedD(cand.d)};
    }
    for (int k = 1; k <= kIndexLines; ++k) out.maxDLines[k] = entryText(largest[k]);

    // 5. Both lists in the report.
    if (ds.control.IXPD != 2) {
        static constexpr fortio::Format kLists =
            fortio::layout<"(/,'  ZAM INDEX LINES:',/,6X,'for HANAWALT =',/,8X,10(1X,A6),/,9X,'for MAX-D =',/,8X,10(1X,A6))">;
        fortio::Items items;
        for (int k = 1; k <= kIndexLines; ++k) items.emplace_back(out.hanawaltLines[k]);
        for (int k = 1; k <= kIndexLines; ++k) items.emplace_back(out.maxDLines[k]);
        run.files.report.write(kLists, items);
    }

    // 6. Strong lines that the cell does not index: "*" in card G column 65 for one of the three
    //    strongest, "#" for a later one of intensity 10 or more.
    card::put(ds.experimentCard2Text, 65, ' ');
    if (ds.pattern.cellIndexesLines == 0) return;
    static constexpr fortio::Format kUnindexed =
        fortio::layout<"('   STRONG LINE#',I2,' is UNINDEXED, an ','IMPURITY or SPACE GROUP EXTINCT')">;
    for (int k = 1; k <= kIndexLines; ++k) {
        const int line = strongest[k].line;
        if (line == 0) continue;
        const char flag = obs.indexFlag[line];
        if (flag != 'U' && flag != '*' && flag != 'N') continue;
        ++ds.warningCount;
        if (k <= 3)
            card::put(ds.experimentCard2Text, 65, '*');
        else if (card::at(ds.experimentCard2Text, 65) == ' ' && obs.intensity[line] >= 10)
            card::put(ds.experimentCard2Text, 65, '#');
        writeBanner(run.files.report, 1);
        run.files.report.write(kUnindexed, {static_cast<int32_t>(k)});
    }
}

}  // namespace telworn
