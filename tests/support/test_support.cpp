#include "support/test_support.hpp"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace telworn::testing {

TestRun::TestRun(std::string consoleInput)
    : consoleIn(std::move(consoleInput)), console(consoleOut, consoleIn, false),
      run(console, Clock::fixed(0)), ds(run.ds) {
    run.files.report.openMemory();
    run.files.dataBank.openMemory();
}

std::string TestRun::reportText(std::size_t first) const {
    std::string text;
    const auto& r = report();
    for (std::size_t i = first; i < r.size(); ++i) text += r[i] + "\n";
    return text;
}

std::vector<std::string> splitRecords(const std::string& text) {
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        records.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return records;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "telworn-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void TempDir::write(const std::string& name, const std::string& contents) const {
    std::ofstream(path + "/" + name, std::ios::binary) << contents;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace telworn::testing
