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

TEST(ExampleRun, FileNameListWithNotesAndLongNames) {
    // A stored list: a name padded with blanks to column 64 and a note after it; a name of
    // exactly 64 columns and a note after a blank; a name running on past column 64 without a
    // blank there (taken whole). Corundum is evaluated from it as from the shipped list.
    namespace fs = std::filesystem;
    TempDir clone;
    const fs::path source(TELWORN_SOURCE_DIR);
    for (const char* dir : {"examples", "data"})
        fs::copy(source / dir, fs::path(clone.path) / dir, fs::copy_options::recursive);
    const std::string examples = clone.path + "/examples";
    const std::string run = "cd '" + examples + "' && SOURCE_DATE_EPOCH=0 '" TELWORN_EXE "' corundum.dat </dev/null";
    CommandResult shipped = runCommand(run);
    ASSERT_EQ(shipped.status, 0) << shipped.out;
    const std::string expected = clone.read("examples/TELWORN.OUT");

    // ../data/ + a folder whose name makes the path of refcodes.dat 64 columns, or 70 (with a
    // blank in it: taken whole all the same).
    auto folderFor = [&](std::size_t columns, const std::string& start) {
        std::string name = start;
        name.resize(columns - std::string("../data/").size() - std::string("/refcodes.dat").size(), 'd');
        fs::create_directories(fs::path(clone.path) / "data" / name);
        return "../data/" + name;
    };
    const std::string exact = folderFor(64, "") + "/refcodes.dat";
    const std::string longer = folderFor(70, "data of ") + "/extinction.dat";
    ASSERT_EQ(exact.size(), 64u);
    ASSERT_GT(longer.size(), 64u);
    fs::copy_file(source / "data/refcodes.dat", fs::path(examples) / exact);
    fs::copy_file(source / "data/extinction.dat", fs::path(examples) / longer);
    auto padded = [](std::string name) {
        name.resize(64, ' ');
        return name;
    };
    clone.write("examples/TELWORNF.VLD", padded("../data/zam_names.dat") + "ZAM standard names\n" +
                                             padded("../data/qx_names.dat") + "  QX standard names\n" +
                                             exact + " reference codes\n" + longer + "\n" +
                                             padded("../data/minerals.dat") + "minerals\n");
    CommandResult r = runCommand(run);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("ERROR OCCURRED in ASSIGNING"), std::string::npos) << r.out;
    EXPECT_EQ(clone.read("examples/TELWORN.OUT"), expected);
}

}  // namespace
}  // namespace telworn::testing
