// Values read by fortio against the values gfortran reads from the same records with blanks as
// zeros (BZ), bit for bit for reals.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fortio/gfortran_oracle.hpp"

namespace fortio::testing {
namespace {

struct ReadCase {
    std::string layout;
    std::vector<std::string> records;
    bool readError = false;  // both must refuse the record
};

const std::vector<ReadCase> kReadCases = {
    // Blanks are zeros anywhere in a numeric field, trailing ones too.
    {"(F6.0)", {"4"}},
    {"(F6.0)", {"4     "}},
    {"(F6.2)", {" 1 2.5"}},
    {"(F6.2)", {"  + 12"}},
    {"(F6.2)", {"  -   "}},
    {"(F6.2)", {"   .  "}},
    {"(F6.2)", {"  -.  "}},
    {"(F6.2)", {"     ."}},
    {"(F6.2)", {"      "}},
    {"(F8.2)", {"  12"}},
    {"(I5)", {"  -12"}},
    {"(I5)", {"-  12"}},
    {"(I5)", {"1 2  "}},
    {"(I5)", {""}},
    {"(I3)", {" +7"}},
    {"(I11)", {"-2147483648"}},
    {"(I11)", {" 2147483647"}},
    // An explicit point overrides the implied decimals.
    {"(F9.5)", {"  1.54056"}},
    {"(F9.5)", {"   154056"}},
    {"(F6.3)", {"0.35"}},
    {"(F7.4)", {"-0.0001"}},
    {"(F5.2)", {"12345"}},
    // Correctly rounded to the nearest float, ties to even.
    {"(F10.0)", {"16777217"}},
    {"(F10.0)", {"16777219"}},
    {"(F12.11)", {"0.1"}},
    {"(F30.0)", {"1.000000059604644775390625"}},
    {"(F30.0)", {"1.0000000596046447753906251"}},
    {"(F30.0)", {"0.300000011920928955078125"}},
    {"(F39.0)", {"340282356779733661637539395458142568447"}},
    {"(F50.49)", {"0.0000000000000000000000000000000000000000000014"}},
    // Layouts of the system over their records.
    {"(7I5,5X,5I5,2(4X,I1))", {"    1    0    0    2    1    0    0              1   60    0    0    0    1    1"}},
    {"(7I5,5X,5I5,2(4X,I1))", {"1    2"}},
    {"(20X,27I1,29X,A4)", {"P 21/c              001 0200 3  00 10 2         1                            P21C"}},
    {"(A8,A1,10X,F6.0,A1,3X,F6.3,2X,F6.3,A1)", {"P 21/c  Askip text!  12  *xyz 3.456ab3.5   X"}},
    {"(3F9.5,3F8.3)", {"  5.43090  5.4309 5.43     90.    90.0 120"}},
    {"(A33,F5.1,1X,F5.3,1X,I2,1X,I3,1X,F5.1,F5.2,I2,A16)", {"Cu   1.54056                     45.  1.2  0.5 12 123  1.5 12.3 1 rest of card"}},
    {"(F7.4,I3,A1,3I3,A1,1X,A1)", {" 3.1356100  1  1  1     "}},
    {"(23X,F7.4,I3,A1,3I3,A1,1X,A1)", {"xxxxxxxxxxxxxxxxxxxxxxx 3.1356 50X -1 -1  2M?*"}},
    {"(2A1,7X,A1,6A1)", {"ABCDEFGHIJKLMNOP"}},
    {"(A80)", {"a short card"}},
    {"(A6,A72)", {"RECORD then the rest"}},
    {"(A1)", {"XYZ"}},
    // Positioning and several records.
    {"(I3,/,I3)", {"  1", "  2"}},
    {"(I3,2/,I3)", {"  1", "  2", " 33"}},
    {"(T5,I2,T1,I2)", {"12345678"}},
    {"(I2,TL1,I2,TR2,I1)", {"1234567"}},
    {"(2X,F7.2)", {"   12.34"}},
    // Logicals.
    {"(L2)", {" T"}},
    {"(L6)", {"  .TRU"}},
    {"(L3)", {"  f"}},
    {"(L1)", {"F"}},
    // Fields that both refuse.
    {"(I3)", {"1.2"}, true},
    {"(I3)", {" 1x"}, true},
    {"(F6.2)", {"1.2.3 "}, true},
    {"(F5.1)", {" 1a  "}, true},
    {"(I4)", {"12-3"}, true},
    {"(L2)", {" x"}, true},
    {"(I2,F5.1)", {" 7  Q  "}, true},
};

std::string withBlankZero(const std::string& layout) {
    const std::size_t open = layout.find('(');
    return layout.substr(0, open + 1) + "BZ," + layout.substr(open + 1);
}

// What fortio reads, in the form the oracle program prints it.
std::string fortioValues(const ReadCase& c) {
    const RuntimeFormat format(c.layout);
    const std::vector<DataSlot> slots = format.dataSlots();
    std::vector<int32_t> ints(slots.size());
    std::vector<float> reals(slots.size());
    std::unique_ptr<bool[]> logicals(new bool[slots.size()]());
    std::vector<std::string> texts(slots.size());
    std::vector<Target> targets;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        switch (slots[i].code) {
        case 'I': targets.emplace_back(&ints[i]); break;
        case 'F':
        case 'E': targets.emplace_back(&reals[i]); break;
        case 'L': targets.emplace_back(&logicals[i]); break;
        default: targets.emplace_back(&texts[i]); break;
        }
    }
    const ReadResult r = format.read(c.records, targets);
    if (!r) return "error\n";
    std::string s = "ok\n";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        switch (slots[i].code) {
        case 'I': s += std::to_string(ints[i]) + "\n"; break;
        case 'F':
        case 'E': s += std::to_string(std::bit_cast<int32_t>(reals[i])) + "\n"; break;
        case 'L': s += logicals[i] ? "T\n" : "F\n"; break;
        default: s += "|" + texts[i] + "|\n"; break;
        }
    }
    return s;
}

TEST(ReadAgainstGfortran, BlanksAsZeros) {
    constexpr std::size_t kRecords = 4;
    std::string source =
        "program oracle\n"
        "  implicit none\n"
        "  character(len=200) :: r(" + std::to_string(kRecords) + ")\n"
        "  integer :: ios\n"
        "  open(10, file='out.txt', form='formatted', status='replace', action='write')\n";
    for (std::size_t n = 0; n < kReadCases.size(); ++n) {
        const ReadCase& c = kReadCases[n];
        ASSERT_LE(c.records.size(), kRecords);
        const std::vector<DataSlot> slots = RuntimeFormat(c.layout).dataSlots();
        source += "  block\n";
        std::string list, print;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const std::string v = "v" + std::to_string(i);
            list += (i ? ", " : "") + v;
            switch (slots[i].code) {
            case 'I':
                source += "    integer :: " + v + "\n";
                print += "    write(10, '(I0)') " + v + "\n";
                break;
            case 'F':
            case 'E':
                source += "    real :: " + v + "\n";
                print += "    write(10, '(I0)') transfer(" + v + ", 0)\n";
                break;
            case 'L':
                source += "    logical :: " + v + "\n";
                print += "    write(10, '(L1)') " + v + "\n";
                break;
            default:
                source += "    character(len=" + std::to_string(slots[i].width > 0 ? slots[i].width : 1) + ") :: " + v + "\n";
                print += "    write(10, '(3A)') '|', " + v + ", '|'\n";
                break;
            }
        }
        source += "    r = ' '\n";
        for (std::size_t k = 0; k < c.records.size(); ++k)
            source += "    r(" + std::to_string(k + 1) + ") = " + fortranString(c.records[k]) + "\n";
        source += "    read(r, " + fortranString(withBlankZero(c.layout)) + ", iostat=ios) " + list + "\n";
        source += "    if (ios /= 0) then\n      write(10, '(A)') 'error'\n    else\n      write(10, '(A)') 'ok'\n" +
                  print + "    end if\n";
        source += "    write(10, '(A)') '@@@@'\n  end block\n";
    }
    source += "  close(10)\nend program oracle\n";
    const OracleRun run = runFortran(source);
    ASSERT_TRUE(run.ok) << run.failure;

    std::size_t at = 0;
    for (const ReadCase& c : kReadCases) {
        const std::size_t end = run.output.find("@@@@\n", at);
        ASSERT_NE(end, std::string::npos) << "oracle output ends before " << c.layout;
        const std::string expected = run.output.substr(at, end - at);
        at = end + 5;
        std::string records;
        for (const std::string& r : c.records) records += " " + shown(r);
        EXPECT_EQ(fortioValues(c), expected) << c.layout << " over" << records;
        EXPECT_EQ(expected.rfind(c.readError ? "error" : "ok", 0), 0u) << "the table row expects otherwise: " << c.layout;
    }
}

}  // namespace
}  // namespace fortio::testing
