#include "input/intensity_scaling.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace telworn {

namespace {

constexpr char kRoutine[] = "INTscl";

// Lines held in the table: the reader never keeps more than MAXOBS.
int32_t heldLines(const ObservedLine& lines) { return std::clamp<int32_t>(lines.lineCount, 0, MAXOBS); }

void exchange(ObservedLine& lines, int i, int j) {
    std::swap(lines.dSpacing[i], lines.dSpacing[j]);
    std::swap(lines.theta[i], lines.theta[j]);
    std::swap(lines.intensity[i], lines.intensity[j]);
    std::swap(lines.intensityFlag[i], lines.intensityFlag[j]);
    std::swap(lines.indexFlag[i], lines.indexFlag[j]);
    std::swap(lines.lineFlag[i], lines.lineFlag[j]);
    std::swap(lines.hIndex[i], lines.hIndex[j]);
    std::swap(lines.kIndex[i], lines.kIndex[j]);
    std::swap(lines.lIndex[i], lines.lIndex[j]);
}

}  // namespace

void sortLines(Run& run) {
    ObservedLine& lines = run.ds.lines;
    const int32_t n = heldLines(lines);
    // Bubble sort: only a strictly larger d moves up, so equal d-spacings keep their order.
    for (int32_t limit = n - 1; limit >= 1; --limit) {
        for (int32_t i = 1; i <= limit; ++i) {
            if (lines.dSpacing[i + 1] > lines.dSpacing[i]) {
                exchange(lines, i, i + 1);
                if (lines.scalingLine == i + 1)
                    lines.scalingLine = i;
                else if (lines.scalingLine == i)
                    lines.scalingLine = i + 1;
            }
        }
    }
}

void INTscl(Run& run, int32_t runMode) {
    constexpr int32_t kMarkedTarget = 999;
    constexpr int32_t kStrongestTarget = 100;
    constexpr int32_t kLargestIntensity = 999;
    ObservedLine& lines = run.ds.lines;
    const int32_t n = heldLines(lines);

    int32_t reference = 0;
    int32_t target = 0;
    if (lines.scalingLine >= 1 && lines.scalingLine <= n) {
        // 1. To 999 on the marked line, which must be the strongest.
        reference = lines.intensity[lines.scalingLine];
        target = kMarkedTarget;
        for (int32_t i = 1; i <= n; ++i) {
            if (lines.intensity[i] > reference) {
                run.error(32, kRoutine);
                return;
            }
        }
    } else {
        // 2. To 100 on the strongest line.
        for (int32_t i = 1; i <= n; ++i) reference = std::max(reference, lines.intensity[i]);
        target = kStrongestTarget;
        if (reference == kStrongestTarget) return;
    }

    // 3. Nothing to scale to.
    if (reference == 0) {
        if (runMode == 1) run.error(33, kRoutine);
        return;
    }

    // 4. Scale; a line that would vanish keeps intensity 1 and is flagged "L" (less than).
    const float factor = static_cast<float>(target) / static_cast<float>(reference);
    for (int32_t i = 1; i <= n; ++i) {
        const float scaled = std::trunc(static_cast<float>(lines.intensity[i]) * factor + 0.5f);
        // The card field has three digits, so a scaled value is far inside the integer range.
        int32_t value = static_cast<int32_t>(std::clamp(scaled, -1.0e9f, 1.0e9f));
        if (value < 1) {
            value = 1;
            lines.intensityFlag[i] = 'L';
        }
        if (value > kLargestIntensity) run.error(34, kRoutine);
        lines.intensity[i] = value;
    }
}

}  // namespace telworn
