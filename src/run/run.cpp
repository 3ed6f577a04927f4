#include "run/run.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run/diagnostics.hpp"

namespace telworn {

Clock Clock::fromEnvironment() {
    if (const char* fixed = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        long long t = std::strtoll(fixed, &end, 10);
        if (end != fixed && *end == '\0' && t >= 0) return Clock{static_cast<std::time_t>(t), true};
    }
    return Clock{std::time(nullptr), false};
}

std::tm Clock::calendar() const {
    std::tm out{};
    if (reproducible)
        gmtime_r(&epoch, &out);
    else
        localtime_r(&epoch, &out);
    return out;
}

std::string Files::path(std::string_view name) const {
    std::string n(name);
    if (directory.empty() || (!n.empty() && n[0] == '/')) return n;
    return directory + "/" + n;
}

bool Files::openInput(InputUnit& unit, std::string_view name) const {
    if (!memory) return unit.openFile(path(name));
    const std::string* text = memory->find(name);
    if (!text) {
        unit.close();
        return false;
    }
    unit.openText(*text);
    return true;
}

bool Files::openOutput(OutputUnit& unit, std::string_view name) {
    if (!memory && !holdOutputs) return unit.openFile(path(name));
    auto [slot, added] = written.try_emplace(std::string(name));
    unit.openMemory(&slot->second, !holdOutputs);
    return true;
}

std::string Files::openFailure(std::string_view name) const {
    if (memory) return memory->find(name) ? "" : std::strerror(ENOENT);
    const std::string p = path(name);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "cannot be read";
}

bool Files::exists(std::string_view name) const {
    if (memory) return memory->find(name) != nullptr;
    struct stat st {};
    return ::lstat(path(name).c_str(), &st) == 0;
}

Run::Run(Console& c, Clock k, std::vector<std::string> args)
    : console(c), clock(k), arguments(std::move(args)) {
    files.report.keepFindings(&findings);
}

void Run::warning(int number, std::string_view routine) {
    warn(files.report, number, routine);
    ++ds.warningCount;
}

void Run::error(int number, std::string_view routine) {
    telworn::error(files.report, number, routine);
    ++ds.errorCount;
}

}  // namespace telworn
