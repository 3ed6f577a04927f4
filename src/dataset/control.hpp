// The run's control parameters, from the control card, and the unit numbers of its files.
#pragma once

#include <cstdint>

namespace telworn {

// Fixed unit numbers of the run's files; they are printed in the file messages.
struct UnitTable {
    int32_t keyboard = 5;
    int32_t report = 8;
    int32_t data = 1;
    int32_t referenceCodes = 10;
    int32_t dataBank = 15;
    int32_t extinction = 14;
    int32_t standardNames = 16;
    int32_t standardMinerals = 20;
    int32_t formPage = 3;
};

// Control parameters of the run, from the control card.
struct Control {
    int32_t IJOB = 0;    // 1 data-bank evaluation; 2 numerical with d-spacing generation; else numerical
    int32_t INCODN = 0;  // non-zero: check reference codes; 1: open the reference-code file
    int32_t IBK = 0;     // 1: QX format step
    int32_t IWHO = 0;    // 1 QX data, 2 ZAM data, 3 both
    int32_t IOUT = 0;    // always 2 after set-up
    int32_t IINPUT = 0;
    int32_t seriesOption = 0;
    int32_t IFRMT = 0;   // 1: print the form page
    int32_t ITHMX = 0;   // maximum 2-theta of the pattern analysis
    int32_t ICOL = 0;    // always 0 after set-up
    int32_t IXQX = 0;    // 1 suppress the card listing; 2 suppress it when nothing was reported
    int32_t IXPD = 0;    // 2 suppresses the experiment listing and the summary
    int32_t IPHKL = 0;   // print control of the pattern analysis
    int32_t IDOLSQ = 0;  // 1: discard input indices and refine the cell
    int32_t referenceCheckOn = 0;  // 1 when INCODN is non-zero
};

}  // namespace telworn
