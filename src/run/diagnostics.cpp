#include "run/diagnostics.hpp"

#include <string>
#include <vector>

namespace telworn {

namespace {

// The tables are parsed once, on first use.
const std::vector<fortio::Format>& parsed(bool warnings) {
    static const std::vector<fortio::Format> w = [] {
        std::vector<fortio::Format> v;
        for (std::string_view l : messages::kWarnings) v.emplace_back(l);
        return v;
    }();
    static const std::vector<fortio::Format> e = [] {
        std::vector<fortio::Format> v;
        for (std::string_view l : messages::kErrors) v.emplace_back(l);
        return v;
    }();
    return warnings ? w : e;
}

std::string routineItem(std::string_view routine) {
    std::string r(routine.substr(0, 8));
    r.resize(8, ' ');
    return r;
}

void message(OutputUnit& unit, bool warnings, int number, std::string_view routine) {
    const auto& table = parsed(warnings);
    if (number < 1 || number > static_cast<int>(table.size())) number = 1;
    unit.write(table[static_cast<std::size_t>(number - 1)], {routineItem(routine)});
}

}  // namespace

void writeBanner(OutputUnit& unit, int kind) {
    static const fortio::Format kWarningBanner("(/,' ** WARNING ==>')");
    static const fortio::Format kErrorBanner("(/,' ** ERROR  >==>')");
    if (kind == 1)
        unit.write(kWarningBanner);
    else if (kind >= 2)
        unit.write(kErrorBanner);
}

void warn(OutputUnit& unit, int number, std::string_view routine) {
    writeBanner(unit, 1);
    message(unit, true, number, routine);
}

void error(OutputUnit& unit, int number, std::string_view routine) {
    writeBanner(unit, 2);
    message(unit, false, number, routine);
}

}  // namespace telworn
