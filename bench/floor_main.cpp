// telworn-floor: the least a run must do, for the whole-process benchmark: reads a deck record by
// record and writes a listing and a data-bank deck of given sizes, in records as the program
// writes them. The time of a real evaluation over this one's is the cost of the evaluation itself.
//
//   telworn-floor DECK REPORT_BYTES BANK_BYTES
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Writes `bytes` bytes of 80-column records (the last one shorter) to `name`.
bool writeRecords(const char* name, long bytes, const std::vector<std::string>& deck) {
    std::ofstream out(name, std::ios::binary);
    std::string record;
    for (std::size_t i = 0; bytes > 0; ++i) {
        record = deck.empty() ? std::string(80, ' ') : deck[i % deck.size()];
        record.resize(static_cast<std::size_t>(std::min<long>(80, bytes - 1)), ' ');
        out << record << '\n';
        bytes -= static_cast<long>(record.size()) + 1;
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: telworn-floor DECK REPORT_BYTES BANK_BYTES\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "telworn-floor: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::vector<std::string> deck;
    for (std::string line; std::getline(in, line);) deck.push_back(line);
    const bool ok = writeRecords("TELWORN.OUT", std::atol(argv[2]), deck) &&
                    writeRecords("DATAFILE.OUT", std::atol(argv[3]), deck);
    return ok ? 0 : 1;
}
