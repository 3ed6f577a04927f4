#include "fortio/gfortran_oracle.hpp"

#include <unistd.h>

#include <variant>

#include "fortio/code_page.hpp"
#include "support/test_support.hpp"

namespace fortio::testing {

OracleRun runFortran(const std::string& source) {
    OracleRun run;
    if (access(kGfortran, X_OK) != 0) {
        run.failure = std::string("the Fortran compiler ") + kGfortran +
                      " is missing: it is the oracle of these tests (install gfortran)";
        return run;
    }
    telworn::testing::TempDir dir;
    dir.write("oracle.f90", source);
    const std::string cd = "cd '" + dir.path + "' && ";
    telworn::testing::CommandResult compiled = telworn::testing::runCommand(
        cd + kGfortran + " -ffree-line-length-none -w -O0 -o oracle oracle.f90 2>&1");
    if (compiled.status != 0) {
        run.failure = "gfortran did not compile the oracle program:\n" + compiled.out;
        return run;
    }
    telworn::testing::CommandResult ran = telworn::testing::runCommand(cd + "./oracle 2>&1");
    if (ran.status != 0) {
        run.failure = "the oracle program failed:\n" + ran.out;
        return run;
    }
    run.output = dir.read("out.txt");
    run.ok = true;
    return run;
}

RealResults realResults(const std::string& declarations, const std::string& statements) {
    RealResults results;
    const OracleRun run = runFortran("program oracle\n  implicit none\n" + declarations +
                                     "\n  open(10, file='out.txt', form='formatted', status='replace', action='write')\n" +
                                     statements + "\n  close(10)\nend program oracle\n");
    if (!run.ok) {
        results.failure = run.failure;
        return results;
    }
    for (const std::string& line : telworn::testing::splitRecords(run.output)) {
        if (line.empty()) continue;
        try {
            results.values.push_back(std::stoll(line));
        } catch (const std::exception&) {
            results.failure = "the oracle program wrote a record that is no integer: |" + line + "|";
            return results;
        }
    }
    results.ok = true;
    return results;
}

std::string fortranString(std::string_view text) {
    std::string s = "\"";
    for (char c : text) {
        if (c == '"') s += '"';
        s += c;
    }
    return s + "\"";
}

std::string fortranInteger(int32_t v) {
    if (v == INT32_MIN) return "(-2147483647-1)";
    return v < 0 ? "(" + std::to_string(v) + ")" : std::to_string(v);
}

std::string fortranReal(float v) {
    return "transfer(" + fortranInteger(std::bit_cast<int32_t>(v)) + ", 1.0)";
}

std::string fortranItem(const Item& item) {
    const auto& v = item.value();
    if (const int32_t* i = std::get_if<int32_t>(&v)) return fortranInteger(*i);
    if (const float* f = std::get_if<float>(&v)) return fortranReal(*f);
    if (const bool* b = std::get_if<bool>(&v)) return *b ? ".true." : ".false.";
    return fortranString(std::get<std::string>(v));
}

std::string fileBytes(const Output& out) {
    std::string bytes;
    for (std::size_t r = 0; r < out.records.size(); ++r) {
        bytes += out.records[r];
        if (r + 1 < out.records.size() || !out.openEnd) bytes += '\n';
    }
    return bytes;
}

std::string shown(std::string_view bytes) {
    std::string s = "|";
    for (char c : bytes) {
        if (c == '\n')
            s += "\\n";
        else
            s += c;
    }
    return s + "|";
}

std::string writeDifferences(const std::vector<WriteCase>& cases, std::size_t maxShown) {
    // Each statement is followed by a marker record, so that the file splits into the bytes of
    // each statement (an open record left by '$' is completed by its marker), and preceded by a
    // blank record: gfortran's record buffer then holds blanks where a statement moves over columns
    // it never wrote (it does not clear them), and fortio writes blanks there.
    auto marker = [](std::size_t i) { return "@@@@ " + std::to_string(i); };
    std::string source =
        "program oracle\n"
        "  implicit none\n"
        "  open(10, file='out.txt', form='formatted', status='replace', action='write')\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        source += "  write(10, '(A)') repeat(' ', 300)\n";
        // The layout's literal text in the code page the files are written in, as a source file of
        // the system holds it.
        source += "  write(10, " + fortranString(utf8ToCodePage437(cases[i].layout)) + ")";
        for (std::size_t k = 0; k < cases[i].items.size(); ++k)
            source += (k == 0 ? " " : ", ") + fortranItem(cases[i].items[k]);
        source += "\n  write(10, '(A)') '" + marker(i) + "'\n";
    }
    source += "  close(10)\nend program oracle\n";
    const OracleRun run = runFortran(source);
    if (!run.ok) return run.failure;

    std::string report;
    std::size_t shownCount = 0, differing = 0, at = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string mark = marker(i) + "\n";
        at += 301;  // the blank record
        const std::size_t end = run.output.find(mark, at);
        if (end == std::string::npos) return report + "the oracle output ends before case " + std::to_string(i);
        const std::string expected = run.output.substr(at, end - at);
        at = end + mark.size();
        std::string actual;
        try {
            actual = fileBytes(RuntimeFormat(cases[i].layout).write(cases[i].items));
        } catch (const FormatError& e) {
            actual = std::string("FormatError: ") + e.what();
        }
        if (actual == expected) continue;
        ++differing;
        if (shownCount++ < maxShown) {
            report += "case " + std::to_string(i) + " " + cases[i].layout + " items";
            for (const Item& item : cases[i].items) report += " " + fortranItem(item);
            report += "\n  gfortran " + shown(expected) + "\n  fortio   " + shown(actual) + "\n";
        }
    }
    if (differing > 0) report += std::to_string(differing) + " of " + std::to_string(cases.size()) + " cases differ\n";
    return report;
}

}  // namespace fortio::testing
