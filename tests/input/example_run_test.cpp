// The shipped example runs as the README shows it: from examples/, with the data files named in
// examples/TELWORNF.VLD.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.hpp"

namespace telworn::testing {
namespace {

TEST(ExampleRun, CorundumFromTheExamplesDirectory) {
    namespace fs = std::filesystem;
    TempDir clone;
    const fs::path source(TELWORN_SOURCE_DIR);
    for (const char* dir : {"examples", "data"})
        fs::copy(source / dir, fs::path(clone.path) / dir, fs::copy_options::recursive);
    const std::string examples = clone.path + "/examples";

    CommandResult r = runCommand("cd '" + examples + "' && SOURCE_DATE_EPOCH=0 '" TELWORN_EXE "' corundum.dat </dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    // Every file of the list was found, and the deck was read to its end card.
    EXPECT_EQ(r.out.find("ERROR OCCURRED in ASSIGNING"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Return from -- READ ..."), std::string::npos);
    EXPECT_NE(r.out.find("Return from -- STATUS ."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("DATA SET PROCESSED"), std::string::npos);
    const std::string report = clone.read("examples/TELWORN.OUT");
    EXPECT_NE(report.find("               *** RHOMBOHEDRAL***           ***         70/ 1/01      0:00:00"),
              std::string::npos);
}

}  // namespace
}  // namespace telworn::testing
