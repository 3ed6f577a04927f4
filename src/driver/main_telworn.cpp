// telworn: evaluates one crystallographic and powder-diffraction data set per run.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "driver/job_driver.hpp"

namespace {

constexpr const char* kUsage =
    "usage: telworn [DATAFILE]\n"
    "       telworn --help | --version\n"
    "\n"
    "Evaluates the data set in DATAFILE (a control card followed by the card deck of one\n"
    "data set) and writes TELWORN.OUT (the listing), DATAFILE.OUT (the data-bank deck) and,\n"
    "when the control card asks for it, P1FORM.OUT (the proof form page), all in the current\n"
    "directory. The auxiliary files are named in TELWORNF.VLD in the current directory.\n"
    "Without DATAFILE the name is asked for on the console.\n"
    "\n"
    "Exit status: 0 the data set was evaluated (whatever it reported); 1 the files could not\n"
    "be set up or the deck was rejected or incomplete; 2 wrong command line.\n"
    "SOURCE_DATE_EPOCH, when set, fixes the date and time printed in the listing.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (!arguments.empty() && arguments[0] == "--version") {
        std::cout << "telworn " << TELWORN_VERSION << '\n';
        return 0;
    }
    if (arguments.size() > 1 || (!arguments.empty() && arguments[0].size() > 1 && arguments[0][0] == '-')) {
        std::cerr << "telworn: wrong command line\n" << kUsage;
        return 2;
    }
    try {
        telworn::Console console(std::cout, std::cin, isatty(STDIN_FILENO) != 0);
        telworn::Run run(console, telworn::Clock::fromEnvironment(), arguments);
        return telworn::runDriver(run);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "telworn: internal error: " << e.what() << '\n';
        return 1;
    }
}
