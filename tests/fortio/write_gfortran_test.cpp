// Records written by fortio against the records gfortran writes for the same layout and items,
// byte for byte.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fortio/gfortran_oracle.hpp"

namespace fortio::testing {
namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Awkward items, one row per case.
const std::vector<WriteCase> kAwkwardCases = {
    // F: correctly rounded from the binary value; exact ties go to even.
    {"(F5.2)", {0.125f}},
    {"(F4.2)", {0.125f}},
    {"(F4.2)", {0.375f}},
    {"(F3.0)", {2.5f}},
    {"(F3.0)", {3.5f}},
    {"(F2.0)", {0.5f}},
    {"(F4.1)", {0.25f}},
    {"(F4.1)", {0.35f}},
    {"(F5.2)", {0.35f}},
    {"(F5.2)", {0.355f}},
    {"(F5.1)", {0.05f}},
    {"(F8.4)", {1.0e-5f}},
    {"(F8.4)", {5.0e-5f}},
    {"(F8.4)", {1.5e-4f}},
    {"(F8.3)", {2.0005f}},
    {"(F7.4)", {1.54056f}},
    {"(F9.7)", {1.540598f}},
    {"(F10.6)", {0.0001f}},
    {"(F6.1)", {999.95f}},
    {"(F9.0)", {1234567.0f}},
    {"(F9.2)", {999999.9f}},
    {"(F45.1)", {FLT_MAX}},
    // Negative values that round to zero keep their sign, so does a negative zero.
    {"(F8.4)", {-1.0e-5f}},
    {"(F5.2)", {-0.001f}},
    {"(F5.2)", {-0.005f}},
    {"(F4.2)", {-0.0f}},
    {"(F4.0)", {-0.0f}},
    {"(F3.0)", {-0.4f}},
    // The zero before the point only where it fits; widths 1 and 2 (with a sign) never fit.
    {"(F3.1)", {0.5f}},
    {"(F2.1)", {0.5f}},
    {"(F3.1)", {-0.5f}},
    {"(F2.1)", {-0.5f}},
    {"(F4.1)", {-0.5f}},
    {"(F2.1)", {0.0f}},
    {"(F1.0)", {0.4f}},
    {"(F2.0)", {0.4f}},
    {"(F2.0)", {-0.4f}},
    {"(F2.2)", {0.5f}},
    {"(F3.1)", {-0.04f}},
    // Overflow.
    {"(F4.1)", {123.0f}},
    {"(F5.1)", {-99.96f}},
    {"(F6.1)", {9999.95f}},
    {"(F6.2)", {-1.0e10f}},
    // E: tiny, huge, denormal, zero, the zero before the point dropped when tight.
    {"(E12.6)", {1.0e-38f}},
    {"(E12.6)", {3.0e38f}},
    {"(E12.6)", {FLT_MAX}},
    {"(E12.6)", {floatFromBits(0x00000001)}},
    {"(E11.5)", {floatFromBits(0x007fffff)}},
    {"(E12.6)", {1.0e-40f}},
    {"(E12.6)", {0.0f}},
    {"(E12.6)", {-0.0f}},
    {"(E12.6)", {-1.5f}},
    {"(E11.5)", {-1.5f}},
    {"(E8.1)", {1.5f}},
    {"(E8.1)", {2.5f}},
    {"(E10.3)", {9.9995f}},
    {"(E10.3)", {0.99995f}},
    {"(E7.2)", {1.0e10f}},
    {"(E6.2)", {1.0e10f}},
    {"(E11.6)", {1.0f}},
    {"(E11.6)", {-1.0f}},
    {"(1X,6E12.6,I6)", {1.0f, -2.5e-3f, 7.0e12f, 0.1f, 123456.789f, -9.99999e-21f, 17}},
    {"(' RECIPROCAL CELL',/,1X,3E11.5,3F11.4,E11.6)",
     {0.0123456f, 0.2f, 1.0e-3f, 90.0f, -0.00004f, 119.99995f, 5.5e-7f}},
    // Infinity and NaN under F and E.
    {"(F8.2)", {kInf}},
    {"(F7.1)", {kInf}},
    {"(F2.1)", {kInf}},
    {"(F8.2)", {-kInf}},
    {"(F9.2)", {-kInf}},
    {"(F4.1)", {-kInf}},
    {"(F3.1)", {-kInf}},
    {"(F8.2)", {kNaN}},
    {"(F3.1)", {-kNaN}},
    {"(F2.1)", {kNaN}},
    {"(E12.6)", {kInf}},
    {"(E9.2)", {-kInf}},
    // I: overflow, negatives, the smallest integer, Iw.m.
    {"(I3)", {12345}},
    {"(I3)", {-12}},
    {"(I3)", {-99}},
    {"(I3)", {-100}},
    {"(I1)", {0}},
    {"(I1)", {-1}},
    {"(I11)", {INT32_MIN}},
    {"(I10)", {INT32_MIN}},
    {"(I10)", {INT32_MAX}},
    {"(I5.3)", {7}},
    {"(I5.3)", {-7}},
    {"(I2.0)", {0}},
    {"(I4,' CONDITIONS for NON-EXTINCTION requested')", {-123}},
    // A: short items right-justified, long ones cut, A alone takes the item's length.
    {"(A3)", {"A"}},
    {"(A3)", {"ABCDE"}},
    {"(A)", {"hello"}},
    {"(A)", {""}},
    {"(' ',A8,'|')", {""}},
    {"(2A1,9(A6,1X),A6,8X,'*')", {"a", "b", "c", "d"}},
    {"(2A1,9(A6,1X),A6,8X,'*')", {"a", "b", "c", "dd", "eee", "ffff", "ggggg", "hhhhhh", "iiiiiii", "j", "k", "l"}},
    {"(' **  Optical Data card segment ''',A,''' in error')", {"2V=45"}},
    // L.
    {"(L3)", {true}},
    {"(L1)", {false}},
    {"(' ',5X,'CARD TYPES:',21(2X,A1),/,' ',5X,'CARDS READ:',21(2X,L1))",
     {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "L", "K",
      true, false, true, true, false, false, false, true, true, false, false, false, false, false, true, true,
      false, true, false, false, true}},
    // Positioning: X and T that end a record write nothing; T goes back and overwrites.
    {"(5X)", {}},
    {"('A',5X)", {}},
    {"('A',T10)", {}},
    {"(3X,A1,2X)", {"a"}},
    {"('ABCDEF',T3,'X')", {}},
    {"('ABCDEF',T3,'X',5X)", {}},
    {"('ABC',T10,'X',T5)", {}},
    {"('ABCDEFGH',T3,'xy',T20,'Z')", {}},
    {"('ABCDEFGH',T3,2X,'X')", {}},
    {"('ABCDEF',TL2,'X')", {}},
    {"('ABC',TR3,TL2,'X')", {}},
    // The run-time library's T after a pending move.
    {"('ABC',T8,T2,'Y')", {}},
    {"('A',5X,T3,'B')", {}},
    {"('ABC',3X,T1,'X')", {}},
    {"('ABCDEFGH',T12,T3,'Z')", {}},
    {"(T5,T2,'X')", {}},
    {"(5X,T2,'X')", {}},
    {"(':',T9,':',T21,':Type:',T32,':',T47,':',T60,':',T70,':',30('-'),':',T110,':',T116,':',T132,':')", {}},
    {"(T12,'C=',F7.2,',S.G.=',A,',A=',F8.3,',C=',F8.3)", {12.5f, "P 21/c", 5.431f, -0.0004f}},
    // Reversion to the last top-level group, with its repeat count; output stops before the
    // first data descriptor without an item; no extra record when the items end the layout.
    {"(3I3)", {1, 2, 3, 4, 5, 6, 7}},
    {"(3I3)", {1, 2, 3, 4, 5, 6}},
    {"(I3,2(I2,'x'),'L')", {1, 2, 3, 4, 5, 6, 7}},
    {"(I3,2(I2,'x',(I1)),'L')", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    {"(2('x',I1))", {1, 2, 3}},
    {"('x',I1,('y',I1))", {1, 2, 3, 4}},
    {"(I1,2(I1,1X),/,(I2))", {1, 2, 3, 4, 5}},
    {"(I1,/)", {1, 2}},
    {"('   POSTML did not find NUMERIC CHARACTER',' FOLLOWING COLUMN',I3,/,(' ',67A1))",
     {12, "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
      "V", "W", "X", "Y", "Z", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
      "r", "s", "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "(", ")", "+",
      "-", "*", "/", "1", "2", "3", "4", "5"}},
    {"(' *** following TWO LINES are EXACTLY EQUIVALENT-',' 2nd LINE ELIMINATED ***',T65,A10,'1',/,2(7X,'HKL =',3I3,' 2-Theta =',F8.3))",
     {"** line 7 ", 1, 0, 0, 28.443f, -1, 0, 0, 28.4435f, 2, 2, 0, 47.30f}},
    {"(I3,'a',I3,'b')", {1}},
    {"(I3,'a',I3,'b')", {1, 2}},
    {"(I3,'a')", {}},
    {"('a',I3)", {}},
    {"(2X,I3,'a')", {}},
    {"(F8.3,F8.3)", {1.0f}},
    {"(I2,5X,'a',I2)", {1}},
    {"(I2,3X)", {1, 2}},
    {"(I2,:,' tail')", {1}},
    {"(I2,:,' tail',I2)", {1, 2}},
    // Records: '/' and empty layouts.
    {"(/)", {}},
    {"()", {}},
    {"(1X,'A'/)", {}},
    {"(/,50X,A10,'3 **')", {"abc"}},
    {"(5X,/,'A')", {}},
    {"('AB',5X,/,'C')", {}},
    {"(I1,3/,I1)", {1, 2}},
    {"('+',26X,'with D-Spacing Generation')", {}},
    // Hollerith, double-quoted literals, blanks and lower case in the layout, bare X.
    {"(F4.2,1H/,A1)", {1.234f, "G"}},
    {"(F4.0,1H/,A1)", {123.4f, "X"}},
    {"(5HAB CD,I2)", {7}},
    {"(3HA'B,I1)", {5}},
    {"(\"a'b\",I2)", {3}},
    {"(F5.1, 2X, A1)", {1.25f, "x"}},
    {"( I 3 , 2 X , A 2 , F 6 . 2 )", {5, "ab", 1.005f}},
    {"(i3,f6.2,a2,l2,e10.3)", {5, 2.345f, "xy", true, 12.5f}},
    {"(I1,X,I1)", {1, 2}},
    // '$' leaves the last record open; pending blanks before it are not written.
    {"(10X,'Press  <ENTER>  key to CONTINUE.    ',$)", {}},
    {"('A',5X,$)", {}},
    {"(I3,$)", {5}},
    {"(/,'prompt',$)", {}},
    // Literals with bytes beyond ASCII count as bytes for T.
    {"('  delta 2-Θ EXCEEDS',F5.2,'°. ',' LINE MARKED as UNINDEXED',/,50X,A10,'1 **')", {0.0523f, "abc"}},
    {"('   N',3X,'H',3X,'K',3X,'L',2X,'D calc',3X,'D obs',4X,'Lambda',2X,A2,'Θ calc',1X,A2,'Θ obs',2X,A2,'Θ DIFF',4X,'WT')",
     {"2-", "2-", "2-"}},
    // Lines of the system with items that overflow their fields.
    {"(' ',I3,2X,'******',F8.4,A1,I3,A1,12X,A1,3(1X,'***'),A2,F8.3,2X,'******',3X,'****')",
     {1234, 123.45678f, "*", 1000, "", "U", "  ", 1234.5678f}},
    {"(' ',I3,2F8.4,A1,I3,A1,3I4,A1,3I4,A2,2F8.3,F7.3,F5.1)",
     {7, 3.14159f, -0.00004f, "M", 100, "b", -10, 12, 1000, "+", 1, 2, 3, "  ", 28.4f, -28.4004f, -0.0005f, 99.95f}},
    {"(F4.2,':',1X,3(F5.2,1X),'/',3(F5.2,1X),'/',3(F5.2,1X),9X,A7,A1,'C')",
     {1.0f, 1.0f, 0.0f, -0.0f, -0.5f, 0.5f, 0.0f, 0.005f, -0.005f, 1.0f, "1234567", "C"}},
    {"(3F8.3,3F7.2,F9.2,11X,I2,A1,3X,A7,A1,'D')",
     {5.4309f, 5.4309f, 5.4309f, 90.0f, 90.0f, 120.005f, 1234567.0f, 8, "*", "ABCDEFG", "C"}},
    {"(/,' ***SUMMARY**',/,8X,'ID# = ',A7,'  ***',/,8X,I3,5X,' WARNINGS***',5X,I3,' ERRORS***',/,8X,'\" ',A1,' \"   QUALITY assigned',/)",
     {"1234567", 3, 1000, "*"}},
    {"(/,6X,'F(',I2,') =',F6.1,'   (DELTA 2-Theta = ',F8.4,',     # POSSIBLE = ',I3,')',/,/)",
     {30, 999.95f, 0.01234f, 47}},
};

TEST(WriteAgainstGfortran, AwkwardItems) { EXPECT_EQ(writeDifferences(kAwkwardCases), ""); }

// Items for a layout from its data descriptors, in turn from lists of ordinary and awkward
// values.
Items itemsFor(const std::vector<DataSlot>& slots, std::size_t seed) {
    static const int32_t kInts[] = {7, -12, 12345, 0, 999, -5, 42, 1, -100, 3};
    static const float kReals[] = {1.2345f, -0.001f, 123.456f, 0.5f, 99999.9f, 3.14159f, -47.5f,
                                   0.0f,    2.5f,    1.0e-5f,  -1.0e7f, 0.125f, 28.4435f};
    static const char* const kTexts[] = {"X", "ABCDEFGHIJ", "Cu", "", "QUALITY", "abcdefghijklmnopqrstuvwxyz0123456789",
                                         "12", "*"};
    Items items;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t k = i + seed;
        switch (slots[i].code) {
        case 'I': items.emplace_back(kInts[k % std::size(kInts)]); break;
        case 'F':
        case 'E': items.emplace_back(kReals[k % std::size(kReals)]); break;
        case 'L': items.emplace_back(k % 2 == 0); break;
        default: items.emplace_back(kTexts[k % std::size(kTexts)]); break;
        }
    }
    return items;
}

const char* const kSystemLayouts[] = {
#include "fortio/system_layouts.inc"
};

TEST(SystemLayouts, EveryOneParses) {
    for (const char* layout : kSystemLayouts) {
        EXPECT_NO_THROW(RuntimeFormat{layout}) << layout;
    }
}

// Every layout of the system with a full set of items, with half of them, and with more than
// one pass takes (reversion) where the layout allows it.
TEST(SystemLayouts, WriteAsGfortranDoes) {
    std::vector<WriteCase> cases;
    for (const char* layout : kSystemLayouts) {
        const RuntimeFormat format(layout);
        const std::vector<DataSlot> onePass = format.dataSlots();
        cases.push_back({layout, itemsFor(onePass, 0)});
        if (onePass.size() > 1) {
            cases.push_back({layout, itemsFor(format.dataSlots(onePass.size() / 2), 3)});
        }
        if (!onePass.empty()) {
            try {
                cases.push_back({layout, itemsFor(format.dataSlots(onePass.size() + 3), 5)});
            } catch (const FormatError&) {
                // no data descriptor after the reversion point: no second pass to compare
            }
        }
    }
    EXPECT_EQ(writeDifferences(cases), "");
}

// F and E over many values: random bit patterns of every magnitude, short decimals and their
// neighbours, and binary fractions that are exact decimal ties; widths from too narrow to wide.
TEST(WriteAgainstGfortran, RealsSweep) {
    std::mt19937 random(20261222);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<float> values;
    for (int i = 0; i < 250; ++i) {
        float v;
        do {
            v = floatFromBits(static_cast<uint32_t>(random()));
        } while (!std::isfinite(v));
        values.push_back(v);
    }
    for (int i = 0; i < 250; ++i) {
        const float v = static_cast<float>(pick(0, 9999999) / std::pow(10.0, pick(0, 8))) * (pick(0, 1) ? -1.0f : 1.0f);
        values.push_back(v);
        values.push_back(std::nextafter(v, kInf));
        values.push_back(std::nextafter(v, -kInf));
    }
    for (int i = 0; i < 250; ++i) {
        const float v = static_cast<float>(pick(0, 4000) / std::ldexp(1.0, pick(1, 7))) * (pick(0, 1) ? -1.0f : 1.0f);
        values.push_back(v);
    }
    std::vector<WriteCase> cases;
    for (float v : values) {
        const int d = pick(0, 7);
        const int w = d + pick(1, 12);
        cases.push_back({"(F" + std::to_string(w) + "." + std::to_string(d) + ")", {v}});
        const int e = pick(1, 9);
        const int we = e + pick(3, 9);
        cases.push_back({"(E" + std::to_string(we) + "." + std::to_string(e) + ")", {v}});
    }
    EXPECT_EQ(writeDifferences(cases), "");
}

// Random mixtures of literals, items and positioning: what X, T, TL and TR do in every order.
TEST(WriteAgainstGfortran, PositioningSweep) {
    std::mt19937 random(4711);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<WriteCase> cases;
    for (int c = 0; c < 600; ++c) {
        std::string layout = "(";
        Items items;
        const int n = pick(1, 8);
        for (int k = 0; k < n; ++k) {
            if (k > 0) layout += ",";
            switch (pick(0, 7)) {
            case 0:
            case 1: {
                layout += "'";
                const int len = pick(1, 5);
                for (int i = 0; i < len; ++i) layout += static_cast<char>('a' + pick(0, 25));
                layout += "'";
                break;
            }
            case 2: layout += std::to_string(pick(1, 6)) + "X"; break;
            case 3: layout += "T" + std::to_string(pick(1, 15)); break;
            case 4: layout += "TL" + std::to_string(pick(1, 5)); break;
            case 5: layout += "TR" + std::to_string(pick(1, 5)); break;
            case 6: {
                layout += "A" + std::to_string(pick(1, 4));
                items.emplace_back(std::string(static_cast<std::size_t>(pick(0, 5)), static_cast<char>('A' + pick(0, 25))));
                break;
            }
            default:
                if (pick(0, 3) == 0) {
                    layout += "/";
                } else {
                    layout += "I2";
                    items.emplace_back(pick(-9, 99));
                }
                break;
            }
        }
        layout += ")";
        cases.push_back({layout, items});
    }
    EXPECT_EQ(writeDifferences(cases), "");
}

}  // namespace
}  // namespace fortio::testing
