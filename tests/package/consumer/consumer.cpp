// Formats a record with the installed layout library and looks up a wavelength in the installed
// import library: the headers are found, the libraries link, and both compute.
#include <iostream>

#include "fortio/format.hpp"
#include "import/cif_import.hpp"

int main() {
    const fortio::Format layout("(F8.3,I5)");
    std::cout << layout.write({3.14159f, 42}).records.at(0) << '\n';
    std::cout << telworn::import::radiationWavelength("CuKa1") << '\n';
    return 0;
}
