// Findings of the evaluation: the warning and error banners and the two numbered message tables
// shared by many steps. Every message ends with the reporting step's routine name at column 70.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/format.hpp"
#include "run/units.hpp"

namespace telworn {

inline constexpr int kWarningMessages = 31;
inline constexpr int kErrorMessages = 47;

// Routine name of a step that has none: columns 70-77 stay blank.
inline constexpr std::string_view kNoRoutine = "        ";

// One finding as the report shows it, kept for the summaries written after the run. The
// diagnostics record it when they write its banner; its text is the next layout written to the
// report (the message), without carriage control, trailing blanks or the routine name.
struct Finding {
    int32_t kind = 0;    // 1 warning, 2 error
    int32_t number = 0;  // number in its message table; 0 for a message of the step's own
    std::string routine; // routine name of a table message, without its trailing blanks
    std::string text;    // the message's records joined by newlines
};

// The text of a finding from the records of its message.
std::string findingText(const std::vector<std::string>& records);

// kind 1 warning banner, kind 2 or more error banner, 0 or less nothing.
void writeBanner(OutputUnit& unit, int kind);
// Banner, then message `number` of its table with the routine name; a number outside the table
// prints message 1. The counters are the caller's (Run::warning, Run::error count as well).
void warn(OutputUnit& unit, int number, std::string_view routine);
void error(OutputUnit& unit, int number, std::string_view routine);

namespace messages {
inline constexpr std::array<fortio::Format, 31> kWarnings = {
    /* W1 QXname */ fortio::layout<"('  The QX NAME begins with a LOWER CASE ALPHABETIC',' CHARACTER',T70,A8)">,
    /* W2 QXname */ fortio::layout<"('  NO PARENTHESES FOUND on QX NAME RECORD',T70,A8)">,
    /* W3 QXtran */ fortio::layout<"(' INPUT CELL TRANSFORMED to QX SETTING to CALCULATE',' REDUCED CELL',T70,A8)">,
    /* W4 QXtran */ fortio::layout<"(' ORIENTATION of ASSIGNED QX SPACE GROUP MAY',' NOT BE CORRECT',T70,A8)">,
    /* W5 CELLck */ fortio::layout<"('   AI, BI AND/OR CI > 50A',T70,A8)">,
    /* W6 CELLck */ fortio::layout<"('  AI, BI AND/OR CI <  3A',T70,A8)">,
    /* W7 CELLck */ fortio::layout<"('  ALPHI, BETI AND/OR GAMI > 160 DEG',T70,A8)">,
    /* W8 CELLck */ fortio::layout<"('  ALPHI, BETI AND/OR GAMI <  20 DEG',T70,A8)">,
    /* W9 CELLrd */ fortio::layout<"(' UNUSUAL MONOCLINIC CENTERING INPUT',T70,A8)">,
    /* W10 ChkSpg */ fortio::layout<"('  UNUSUAL TETRAGONAL CENTERING INPUT',T70,A8)">,
    /* W11 ChkSpg */ fortio::layout<"('  UNUSUAL RHOMBOHEDRAL CENTERING INPUT',T70,A8)">,
    /* W12 ComPar */ fortio::layout<"(' **  IMBALANCE in NUMBER of + and - SIGNS',T70,A8)">,
    /* W13 Empir */ fortio::layout<"('  EMPIRICAL FORMULA not PROCESSED as',' REGULAR FORMULA CONTAINS x OR z',T70,A8)">,
    /* W14 Empir */ fortio::layout<"('  EMPIR FOUND the POLYMER DESIGNATOR.  n ','= 1 ASSUMED',T70,A8)">,
    /* W15 Empir */ fortio::layout<"('  EMPRIICAL FORMULA APPROXIMATE ','DUE TO DASHES IN FORMULA',T70,A8)">,
    /* W16 Empir */ fortio::layout<"('  PRELIMINARY ZAM QUALITY MARK','set to \" O \" due to DASHES in FORMULA',T70,A8)">,
    /* W17 Empir */ fortio::layout<"('  EMPIRICAL FORMULA APPROXIMATE due to ','PLUS or MINUS',T70,A8)">,
    /* W18 no routine name */ fortio::layout<"(' INPUT FINAL QM=\"K\" is being SET to BLANK',T70,A8)">,
    /* W19 MOLE */ fortio::layout<"(' CALCULATED MOL MASS > 99999.99',T70,A8)">,
    /* W20 NAME */ fortio::layout<"('  A NAME RECORD has 10 or more ','WORDS, PROGRAM CHECKS FIRST 10',/,'  SUBROUTINE for ELEMENT CHECKING NOT CALLED',T70,A8)">,
    /* W21 NAME */ fortio::layout<"(' More than 15 UNIQUE ELEMENTS.  ELEMENT CHECK NOT MADE',T70,A8)">,
    /* W22 no routine name */ fortio::layout<"('  Wavelength present without corresponding ','Radiation on CARDF',T70,A8)">,
    /* W23 SIGMck */ fortio::layout<"('   STANDARD DEVIATION GREATER THAN ONE-TENTH',' CELL PARAMETER',T70,A8)">,
    /* W24 STATck */ fortio::layout<"('  The ZAM Status Code MUST be \"P\" ','for Grant/Project patterns (00GRNT)',T70,A8)">,
    /* W25 STATck */ fortio::layout<"('  The ZAM Status Code MUST be \"U\" ','for JAC and Contributed patterns',T70,A8)">,
    /* W26 no routine name */ fortio::layout<"('   FAILED to FIND 3 STRONGEST LINES',T70,A8)">,
    /* W27 SYM */ fortio::layout<"('   SYM REDUCED FORM does not lead to QX CELL',T70,A8)">,
    /* W28 SYMtst */ fortio::layout<"('   REDUCED FORM may not be CORRECT',T70,A8)">,
    /* W29 TRUNC */ fortio::layout<"(' ****  ENTRY POSSIBLY SUBJECT to TRUNCATION ','ERRORS > 0.04 DEG',T70,A8)">,
    /* W30 TRUNC */ fortio::layout<"(' ***  CORRECTED ENTRY retains POSSIBLE ','TRUNCATION ERRORS > 0.04 DEG',T70,A8)">,
    /* W31 ZIpack */ fortio::layout<"('  INTEGER Z PUNCHED with TRAILING BLANK - ',' COLUMNS 20-25 of RECORD 3',T70,A8)">,
};
inline constexpr std::array<fortio::Format, 47> kErrors = {
    /* E1 QXname */ fortio::layout<"('  The QX NAME does not START with an ALPHABETIC',' CHARACTER',T70,A8)">,
    /* E2 QXname */ fortio::layout<"('  UNBALANCED or EXCESSIVE PARENTHESES on QX NAME',' RECORD',T70,A8)">,
    /* E3 QXname */ fortio::layout<"(' BLANKS MUST PRECEED and FOLLOW EXCLAMATION',' POINT in QX NAME',T70,A8)">,
    /* E4 QXname */ fortio::layout<"(' QX NAME CONTAINS ILLEGAL EXCLAMATION POINT',T70,A8)">,
    /* E5 QXname */ fortio::layout<"(' NAMES and NUMBERS are not EQUAL in QX NAME',T70,A8)">,
    /* E6 QXname */ fortio::layout<"('  NAMES and NUMBERS do not have EQUAL COMMAS in',' QX NAME',T70,A8)">,
    /* E7 QXname */ fortio::layout<"(' ILLEGAL CHARACTER FOUND in NUMBER FIELD of QX',' NAME',T70,A8)">,
    /* E8 QXtran */ fortio::layout<"('  IED3(1) = T ONLY ALLOWED for ORHTORHOMBIC',T70,A8)">,
    /* E9 QXtran */ fortio::layout<"('  SUBROUTINE QXTRAN FAILED to OBTAIN QX SETTING',T70,A8)">,
    /* E10 CELLck */ fortio::layout<"('  ALL 3 ANGLES must be ENTERED in TRICLINIC',T70,A8)">,
    /* E11 CELLck */ fortio::layout<"('  for MONOCLINIC TWO ANGLES must be INPUT as BLANKS.',/,' PROGRAM ASSUMING beta-UNIQUE',T70,A8)">,
    /* E12 CELLck */ fortio::layout<"('  ONLY ANGLE ALPHA should be INPUT for RHOBOHEDRAL',' SYSTEM on R-AXES',T70,A8)">,
    /* E13 CELLck */ fortio::layout<"('  NO ANGLES should be INPUT in CRYSTAL SYSTEM',T70,A8)">,
    /* E14 CELLck */ fortio::layout<"('  CELL PARAMETER \"B\" should be BLANK',T70,A8)">,
    /* E15 CELLck */ fortio::layout<"('  CELL PARAMETER \"C\" should be BLANK',T70,A8)">,
    /* E16 CELLck */ fortio::layout<"('  CELL PARAMETERS DO NOT DEFINE a VALID CELL',T70,A8)">,
    /* E17 CELLrd */ fortio::layout<"('  ERROR in ANGLES on MONOCLINIC CELL RECORD',T70,A8)">,
    /* E18 CELLrd */ fortio::layout<"(' INITIAL and TRANSFORMED VOLUMES and',' Z''S DO NOT AGREE',T70,A8)">,
    /* E19 ComPar */ fortio::layout<"('  COMPAR CALLED, but there are NO INDEXED REFLECTIONS',T70,A8)">,
    /* E20 no routine name */ fortio::layout<"('  CALCULATED DENSITY of ORIGINAL and TRANSFORMED',' DATA do not AGREE',T70,A8)">,
    /* E21 Empir */ fortio::layout<"('  REGULAR FORMULA EXCEEDS 134 CHARACTERS in length',T70,A8)">,
    /* E22 Empir */ fortio::layout<"('  EMPIR LOCATED UNBALANCED PARENTHESIS or ','BRAKET after COMMA',T70,A8)">,
    /* E23 Empir */ fortio::layout<"('  ILLEGAL PLUS SIGN FOUND by EMPIR',T70,A8)">,
    /* E24 Empir */ fortio::layout<"('  EMPIRICAL FORMULA GENERATION STOPPED, ','# ELEMENTS > 20',T70,A8)">,
    /* E25 Empir */ fortio::layout<"('  UNBALANCED PARENTHESIS  ON RECORD 7',T70,A8)">,
    /* E26 Empir */ fortio::layout<"('  UNBALANCED BRACKETS  ON RECORD 7',T70,A8)">,
    /* E27 EQUIV */ fortio::layout<"('  ILLEGAL ENTRY into SUBROUTINE EQUIV',T70,A8)">,
    /* E28 ERR */ fortio::layout<"('  LATTICE PARAMETER BLANK or WITHOUT POINT',T70,A8)">,
    /* E29 FNlst */ fortio::layout<"(' INPUT CELL COULD NOT INDEX ANY LINE',T70,A8)">,
    /* E30 no routine name */ fortio::layout<"('  FILE SPECIFICATION ENTERED on RECORD',' TYPE 5 (COL 1-4)',T70,A8)">,
    /* E31 no routine name */ fortio::layout<"('  When PRELIMINARY MARK = \"E\"  FINAL MARK ','MUST be NON-BLANK',T70,A8)">,
    /* E32 INTscl */ fortio::layout<"(' The REFLECTION MARKED for SCALING to',' INTENSITY=999 is NOT LARGEST',T70,A8)">,
    /* E33 INTscl */ fortio::layout<"(' STRONGEST INTENSITY is ZERO',T70,A8)">,
    /* E34 INTscl */ fortio::layout<"(' SCALED INTENSITY EXCEEDS INTENSITY = 999 ',T70,A8)">,
    /* E35 INVERT */ fortio::layout<"(' DETERMINATE NEGATIVE  in  SUBROUTINE INVERT',T70,A8)">,
    /* E36 MATmul */ fortio::layout<"(' ROWS and COLUMNS MISMATCHED in SUBROUTINE',T70,A8)">,
    /* E37 MOLE */ fortio::layout<"(' (EMPIRICAL FORMULA) begins with a BLANK (COL1)',T70,A8)">,
    /* E38 NIGGLI */ fortio::layout<"(' FAILED MAIN CONDITIONS for REDUCTION',T70,A8)">,
    /* E39 NORM */ fortio::layout<"(' SUBROUTINE  NORM  FAILED to TYPE CELL',T70,A8)">,
    /* E40 zamMRK */ fortio::layout<"('  BAD AGREEMENT for CALCULATED ','PATTERN.  QUALITY MARK NOT ASSIGNED',T70,A8)">,
    /* E41 REDUCE */ fortio::layout<"('   PROGRAM FAILS at end of SUBROUTINE REDUC',T70,A8)">,
    /* E42 SIGMck */ fortio::layout<"('   CELL PARTAMETER STANDARD DEVIATION INPUT',' WITHOUT DECIMAL POINT',T70,A8)">,
    /* E43 SIGMck */ fortio::layout<"('   CELL PARAMETER STANDARD DEVIATION GREATER','THAN CELL PARAMETER',T70,A8)">,
    /* E44 SPACG */ fortio::layout<"('   CRYSTAL SYSTEM OTHER THAN A/M/O/T/H/C/R ENCOUNTERED',T70,A8)">,
    /* E45 SPACG */ fortio::layout<"('   ***  ORTHRHOMBIC MATRIX of UNRECOGNIZED TYPE',T70,A8)">,
    /* E46 no routine name */ fortio::layout<"('   FAILED to find any STRONG LINES',T70,A8)">,
    /* E47 tstHKL */ fortio::layout<"('    IFA, IFB, IFC, ITYP are INCONSISTENT',T70,A8)">,
};
static_assert(kWarnings.size() == kWarningMessages && kErrors.size() == kErrorMessages);
}  // namespace messages

}  // namespace telworn
