// The command line every program shares, over CLI11 (Debian libcli11-dev, header-only): a program
// declares its options on app(), one line each, and parse() gives --help (the program's own usage
// text), --version, --opt=value as well as --opt value, `--` ending the options, and for a wrong
// command line one line on standard error and status 2.
#pragma once

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>
#include <utility>

namespace telworn::cli {

inline constexpr int kWrongCommandLine = 2;

class CommandLine {
public:
    // `usage` is what --help prints; `version` the project's version (TELWORN_VERSION).
    CommandLine(std::string program, std::string usage, std::string version)
        : program_(std::move(program)), usage_(std::move(usage)) {
        app_.name(program_);
        app_.set_help_flag("-h,--help");
        app_.set_version_flag("--version", program_ + " " + version);
        const std::string text = usage_;
        app_.formatter_fn([text](const CLI::App*, std::string, CLI::AppFormatMode) { return text; });
    }

    CLI::App& app() { return app_; }

    // Parses the command line: nothing when the program goes on, else the status to end with
    // (0 after --help or --version, 2 after a wrong command line, its message written).
    std::optional<int> parse(int argc, char** argv) {
        try {
            app_.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            std::cout << usage_;
            return 0;
        } catch (const CLI::CallForVersion& e) {
            std::cout << e.what() << '\n';
            return 0;
        } catch (const CLI::ParseError& e) {
            return wrong(describe(e));
        }
        return std::nullopt;
    }

    // A wrong command line found after parsing: one line on standard error, status 2.
    int wrong(const std::string& why) const {
        std::cerr << program_ << ": " << why << " (" << program_ << " --help shows the usage)\n";
        return kWrongCommandLine;
    }

    // The validator of an option that needs a non-empty value.
    static CLI::Validator nonEmpty(const std::string& what) {
        return CLI::Validator(
            [what](std::string& value) { return value.empty() ? "needs " + what : std::string(); }, "", "nonEmpty");
    }

private:
    // CLI11's message, said the way the programs have always said it.
    std::string describe(const CLI::ParseError& e) const {
        const std::string message = e.what();
        if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
            const std::vector<std::string> extras = app_.remaining();
            if (!extras.empty()) {
                const std::string& first = extras.front();
                if (first.size() > 1 && first[0] == '-') return "unknown option " + first.substr(0, first.find('='));
                return "unexpected argument " + first;
            }
        }
        // "--cif: 1 required TEXT missing": an option given without its value; "--cif: At Most 1
        // required but received 2": given twice.
        const std::size_t colon = message.find(':');
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && colon != std::string::npos) {
            if (message.find(" missing", colon) != std::string::npos) return message.substr(0, colon) + " needs a value";
            if (message.find("At Most", colon) != std::string::npos) return message.substr(0, colon) + " is given more than once";
        }
        std::string line = message;
        for (char& c : line)
            if (c == '\n') c = ' ';
        return line;
    }

    std::string program_;
    std::string usage_;
    CLI::App app_;
};

}  // namespace telworn::cli
