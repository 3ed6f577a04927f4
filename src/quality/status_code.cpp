#include "quality/status_code.hpp"

#include <string>

#include "run/diagnostics.hpp"
#include "dataset/card.hpp"

namespace telworn {

namespace {

constexpr char kRoutine[] = "STATck";

// Primary references whose patterns must carry the status "U": the journal and contributed
// patterns.
constexpr std::string_view kUnpublishedCodes[] = {"JACGAR", "0PCOMC", "TRAVUD"};

}  // namespace

void STATck(Run& run) {
    static constexpr fortio::Format kQuestion =
        fortio::layout<"(' *WARNING* Is the ZAM Status Code of \"',A,'\" correct with primary Reference ',A6,' ?')">;
    DataSet& ds = run.ds;

    // 1. The primary reference is the first reference card.
    if (ds.count('9') == 0) return;
    const std::string code(card::field(ds.referenceCardTexts[1], 1, 6));
    const char status = card::at(ds.cellCardText, 71);

    // 2. Grant and project patterns.
    if (code == "00GRNT") {
        if (status != 'P') run.warning(24, kRoutine);
        return;
    }

    // 3. Journal and contributed patterns.
    for (std::string_view unpublished : kUnpublishedCodes) {
        if (code == unpublished) {
            if (status != 'U') run.warning(25, kRoutine);
            return;
        }
    }

    // 4. Any other primary reference with either of those status codes.
    if (status == 'P' || status == 'U') {
        writeBanner(run.files.report, 1);
        run.files.report.write(kQuestion, {status, code});
        ++ds.warningCount;
    }
}

}  // namespace telworn
