#include "run/diagnostics.hpp"

#include <span>
#include <string>
#include <vector>

namespace telworn {

namespace {

std::string routineItem(std::string_view routine) {
    std::string r(routine.substr(0, 8));
    r.resize(8, ' ');
    return r;
}

// Banner and message; the finding keeps the message's number, the routine name and the text
// printed without it.
void report(OutputUnit& unit, int kind, bool warnings, int number, std::string_view routine) {
    const std::span<const fortio::Format> table = warnings ? std::span<const fortio::Format>(messages::kWarnings)
                                                           : std::span<const fortio::Format>(messages::kErrors);
    if (number < 1 || number > static_cast<int>(table.size())) number = 1;
    const fortio::Format& layout = table[static_cast<std::size_t>(number - 1)];
    writeBanner(unit, kind);
    if (Finding* finding = unit.pendingFinding()) {
        finding->number = number;
        finding->routine = routineItem(routine);
        finding->routine.erase(finding->routine.find_last_not_of(' ') + 1);
        finding->text = findingText(layout.write({std::string(8, ' ')}).records);
        unit.closeFinding();
    }
    unit.write(layout, {routineItem(routine)});
}

}  // namespace

std::string findingText(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& r : records) {
        std::string line = r.empty() ? r : r.substr(1);  // without carriage control
        line.erase(line.find_last_not_of(' ') + 1);
        if (!text.empty()) text += '\n';
        text += line;
    }
    return text;
}

void writeBanner(OutputUnit& unit, int kind) {
    static constexpr fortio::Format kWarningBanner = fortio::layout<"(/,' ** WARNING ==>')">;
    static constexpr fortio::Format kErrorBanner = fortio::layout<"(/,' ** ERROR  >==>')">;
    if (kind == 1)
        unit.write(kWarningBanner);
    else if (kind >= 2)
        unit.write(kErrorBanner);
    if (kind >= 1) unit.openFinding(kind >= 2 ? 2 : 1);
}

void warn(OutputUnit& unit, int number, std::string_view routine) { report(unit, 1, true, number, routine); }

void error(OutputUnit& unit, int number, std::string_view routine) { report(unit, 2, false, number, routine); }

}  // namespace telworn
