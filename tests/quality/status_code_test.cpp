// The ZAM status code of the cell card against the primary reference.
#include <gtest/gtest.h>

#include "dataset/card.hpp"
#include "quality/status_code.hpp"
#include "support/test_support.hpp"

namespace telworn::testing {
namespace {

const std::string kWarningBanner = " ** WARNING ==>";

std::vector<std::string> tableWarning(std::string text) {
    text.resize(69, ' ');
    return {"", kWarningBanner, text + "STATck  "};
}
const std::string kMustBeP = "  The ZAM Status Code MUST be \"P\" for Grant/Project patterns (00GRNT)";
const std::string kMustBeU = "  The ZAM Status Code MUST be \"U\" for JAC and Contributed patterns";
std::vector<std::string> question(char status, const std::string& code) {
    return {"", kWarningBanner,
            " *WARNING* Is the ZAM Status Code of \"" + std::string(1, status) + "\" correct with primary Reference " + code +
                " ?"};
}

struct StatusCase {
    std::vector<std::string> codes;  // reference codes of cards 1..n
    char status;                     // cell card column 71
    std::vector<std::string> report;
};

TEST(StatusCode, AgainstThePrimaryReference) {
    const std::vector<StatusCase> cases = {
        {{"00GRNT"}, 'P', {}},
        {{"00GRNT"}, 'U', tableWarning(kMustBeP)},
        {{"00GRNT"}, ' ', tableWarning(kMustBeP)},
        {{"JACGAR"}, 'U', {}},
        {{"JACGAR"}, 'P', tableWarning(kMustBeU)},
        {{"0PCOMC"}, ' ', tableWarning(kMustBeU)},
        {{"TRAVUD"}, 'M', tableWarning(kMustBeU)},
        {{"TRAVUD"}, 'U', {}},
        {{"AMMIAY"}, 'P', question('P', "AMMIAY")},
        {{"ACCRA9"}, 'U', question('U', "ACCRA9")},
        {{"AMMIAY"}, ' ', {}},
        {{"AMMIAY"}, 'M', {}},
        {{"00grnt"}, 'P', question('P', "00grnt")},  // codes compare exactly
        // Only the first reference card counts.
        {{"AMMIAY", "00GRNT"}, 'M', {}},
        {{"AMMIAY", "JACGAR"}, 'U', question('U', "AMMIAY")},
        {{"      ", "00GRNT"}, 'P', question('P', "      ")},
        // Without a reference nothing is checked, whatever the status.
        {{}, 'P', {}},
    };
    for (const StatusCase& c : cases) {
        std::string name;
        for (const auto& code : c.codes) name += code + " ";
        SCOPED_TRACE(name + "status '" + std::string(1, c.status) + "'");
        TestRun t;
        card::put(t.ds.cellCardText, 71, c.status);
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            card::put(t.ds.referenceCardTexts[static_cast<int>(i) + 1], 1, 6, c.codes[i]);
        t.ds.present('9') = !c.codes.empty();
        t.ds.count('9') = static_cast<int32_t>(c.codes.size());
        const std::string cellBefore = t.ds.cellCardText;
        STATck(t.run);
        EXPECT_EQ(t.report(), c.report);
        EXPECT_EQ(t.ds.warningCount, c.report.empty() ? 0 : 1);
        EXPECT_EQ(t.ds.errorCount, 0);
        EXPECT_EQ(t.ds.cellCardText, cellBefore);
    }
}

}  // namespace
}  // namespace telworn::testing
