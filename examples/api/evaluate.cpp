// Evaluates data files with TELWORN's library and prints, for each, its exit status, quality
// mark and the number of findings; the auxiliary files are read once for all of them.
//
//     evaluate [--vld TELWORNF.VLD] DECK...
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <telworn/telworn.hpp>

int main(int argc, char** argv) {
    std::string vld;  // empty: the installed file-name list
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--vld") {
        vld = argv[2];
        first = 3;
    }
    try {
        const telworn::api::Auxiliary auxiliary(vld);
        for (int i = first; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::cerr << "evaluate: cannot read " << argv[i] << '\n';
                return 1;
            }
            std::ostringstream deck;
            deck << in.rdbuf();
            telworn::api::EvaluateOptions options;
            options.dataFileName = argv[i];
            const telworn::api::Result r = telworn::api::evaluate(deck.str(), auxiliary, options);
            // The summary is JSON; a program with a JSON library would parse it.
            const std::string key = "\"qualityMark\": \"";
            const std::size_t at = r.summary.find(key);
            const std::string mark = at == std::string::npos ? "?" : r.summary.substr(at + key.size(), 1);
            std::cout << argv[i] << ": status " << r.exitStatus << ", mark " << mark << ", "
                      << r.findings.size() << " findings\n";
        }
    } catch (const telworn::api::Error& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
