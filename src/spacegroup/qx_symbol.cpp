#include "spacegroup/qx_symbol.hpp"

#include <cmath>
#include <iterator>
#include <span>
#include <string>

#include "math/matrix3.hpp"
#include "run/char_utils.hpp"
#include "run/diagnostics.hpp"

namespace telworn {

namespace {

constexpr std::string_view kSPACG = "SPACG   ";
constexpr std::string_view kEQUIV = "EQUIV   ";

// Equivalent-symbol table, searched from the first row: the symbol names a centred group by a
// glide that the centering makes equivalent to the preferred one.
constexpr EquivalentSymbol kMonoclinicEquivalents[] = {
    /*  1 */ {"A2/n", "A2/a"},
    /*  2 */ {"An  ", "Aa  "},
    /*  3 */ {"C2/n", "C2/c"},
    /*  4 */ {"Cn  ", "Cc  "},
    /*  5 */ {"I2/c", "I2/a"},
    /*  6 */ {"Ic  ", "Ia  "},
    /*  7 */ {"I*/c", "I*/a"},
    /*  8 */ {"A*/n", "A*/a"},
    /*  9 */ {"C*/n", "C*/c"},
};

constexpr EquivalentSymbol kOrthorhombicEquivalents[] = {
    /*  1 */ {"B2cm", "B2am"},
    /*  2 */ {"Ac2m", "Ab2m"},
    /*  3 */ {"C2mb", "C2ma"},
    /*  4 */ {"Acm2", "Abm2"},
    /*  5 */ {"Cm2b", "Cm2a"},
    /*  6 */ {"Bmc2", "Bma2"},
    /*  7 */ {"B2cb", "B2ab"},
    /*  8 */ {"Ac2a", "Ab2a"},
    /*  9 */ {"C2cb", "C2ca"},
    /* 10 */ {"Aca2", "Aba2"},
    /* 11 */ {"Cc2b", "Cc2a"},
    /* 12 */ {"Bbc2", "Bba2"},
    /* 13 */ {"I2cb", "I2aa"},
    /* 14 */ {"Ic2a", "Ib2a"},
    /* 15 */ {"Icc2", "Iba2"},
    /* 16 */ {"Ica2", "Iba2"},
    /* 17 */ {"Ibc2", "Iba2"},
    /* 18 */ {"I2ab", "I2aa"},
    /* 19 */ {"I2ca", "I2aa"},
    /* 20 */ {"Ib2b", "Ib2a"},
    /* 21 */ {"Ic2b", "Ib2a"},
    /* 22 */ {"I2mb", "I2ma"},
    /* 23 */ {"Ic2m", "Ib2m"},
    /* 24 */ {"I2cm", "I2am"},
    /* 25 */ {"Imc2", "Ima2"},
    /* 26 */ {"Im2b", "Im2a"},
    /* 27 */ {"Icm2", "Ibm2"},
    /* 28 */ {"Bbcm", "Bbam"},
    /* 29 */ {"Ccmb", "Ccma"},
    /* 30 */ {"Acam", "Abam"},
    /* 31 */ {"Cmcb", "Cmca"},
    /* 32 */ {"Acma", "Abma"},
    /* 33 */ {"Bmcb", "Bmab"},
    /* 34 */ {"Bmcm", "Bmam"},
    /* 35 */ {"Acmm", "Abmm"},
    /* 36 */ {"Cmmb", "Cmma"},
    /* 37 */ {"Cccb", "Ccca"},
    /* 38 */ {"Acaa", "Abaa"},
    /* 39 */ {"Bbcb", "Bbab"},
    /* 40 */ {"Imcb", "Imaa"},
    /* 41 */ {"Imab", "Imaa"},
    /* 42 */ {"Imca", "Imaa"},
    /* 43 */ {"Icma", "Ibma"},
    /* 44 */ {"Icmb", "Ibma"},
    /* 45 */ {"Ibmb", "Ibma"},
    /* 46 */ {"Iccm", "Ibam"},
    /* 47 */ {"Ibcm", "Ibam"},
    /* 48 */ {"Icam", "Ibam"},
    /* 49 */ {"Imcm", "Imam"},
    /* 50 */ {"Immb", "Imma"},
    /* 51 */ {"Icmm", "Ibmm"},
    /* 52 */ {"Bbc*", "Bba*"},
    /* 53 */ {"Cc*b", "Cc*a"},
    /* 54 */ {"Aca*", "Aba*"},
    /* 55 */ {"C*cb", "C*ca"},
    /* 56 */ {"Ac*a", "Ab*a"},
    /* 57 */ {"B*cb", "B*ab"},
    /* 58 */ {"B*c*", "B*a*"},
    /* 59 */ {"Ac**", "Ab**"},
    /* 60 */ {"C**b", "C**a"},
    /* 61 */ {"I*cb", "I*aa"},
    /* 62 */ {"I*ab", "I*aa"},
    /* 63 */ {"I*ca", "I*aa"},
    /* 64 */ {"Ic*a", "Ib*a"},
    /* 65 */ {"Ic*b", "Ib*a"},
    /* 66 */ {"Ib*b", "Ib*a"},
    /* 67 */ {"Icc*", "Iba*"},
    /* 68 */ {"Ibc*", "Iba*"},
    /* 69 */ {"Ica*", "Iba*"},
    /* 70 */ {"I*c*", "I*a*"},
    /* 71 */ {"I**b", "I**a"},
    /* 72 */ {"Ic**", "Ib**"},
    /* 73 */ {"Icab", "Ibca"},
};
static_assert(std::size(kMonoclinicEquivalents) == 9);
static_assert(std::size(kOrthorhombicEquivalents) == 73);

// The translations and the inverse of the transformation are held in double: their images are
// tested by truncating 2|x| (steps 8.1, 8.3), and an image of 1/2 through a matrix with thirds
// lands just below the half in single precision, where the truncation names the wrong centering
// or glide.
using Vector3 = double[3];

// Characters 2-8 of a symbol to lower case (letters only).
void lowerTail(std::string& s) {
    for (std::size_t i = 1; i < 8; ++i) classifyChar(s[i], kToLower);
}

// The matrix of cofactors, transposed: adjugate = determinant x inverse.
void adjugate(const Matrix3& m, double q[3][3]) {
    auto M = [&](int i, int j) { return static_cast<double>(m(i, j)); };
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // Cofactor of element (j, i).
            const int r1 = j % 3 + 1, r2 = (j + 1) % 3 + 1, c1 = i % 3 + 1, c2 = (i + 1) % 3 + 1;
            q[i - 1][j - 1] = M(r1, c1) * M(r2, c2) - M(r1, c2) * M(r2, c1);
        }
}

// Coordinates in the new axes of a translation t given in the old axes: x'j = sum over i of
// Q(i,j)·ti, with Q the inverse of the transformation (or its adjugate).
void image(const double q[3][3], const Vector3 t, Vector3 x) {
    for (int j = 0; j < 3; ++j) x[j] = q[0][j] * t[0] + q[1][j] * t[1] + q[2][j] * t[2];
}

// Centering letter of the parity pattern of trunc(2|x'j|): the translation as a centering vector
// of the new cell; 0 for a pattern that names none.
char centeringOf(const Vector3 x) {
    int p[3];
    for (int j = 0; j < 3; ++j) p[j] = static_cast<int>(std::trunc(2.0 * std::fabs(x[j]))) % 2;
    if (p[0] == 1 && p[1] == 1 && p[2] == 0) return 'C';
    if (p[0] == 0 && p[1] == 1 && p[2] == 1) return 'A';
    if (p[0] == 1 && p[1] == 1 && p[2] == 1) return 'I';
    if (p[0] == 1 && p[1] == 0 && p[2] == 1) return 'B';
    return 0;
}

// Glide planes. A glide letter names the translation of the plane: a/2, b/2 or c/2 along an axis,
// n half of both axes in the plane, d a quarter of both. Under a change of axes the plane's
// translation is carried through the transformation like a centering translation, and its image
// names the glide on the new axes. Without this the symbol would keep letters that refer to the
// old axes: Pnma relabelled cyclically would read "Pman", another group.
constexpr double kHalfTol = 1.0e-3;  // a component counts as a multiple of 1/2 within this

// The translation of glide `letter` on the plane perpendicular to old axis `normal` (0..2); false
// when the letter is no glide that lies in that plane.
bool glideTranslation(char letter, int normal, Vector3 t) {
    t[0] = t[1] = t[2] = 0.0;
    switch (letter) {
    case 'a':
    case 'b':
    case 'c': {
        const int axis = letter - 'a';
        if (axis == normal) return false;
        t[axis] = 0.5;
        return true;
    }
    case 'n':
    case 'd':
        for (int j = 0; j < 3; ++j)
            if (j != normal) t[j] = letter == 'n' ? 0.5 : 0.25;
        return true;
    default: return false;
    }
}

// Name of a glide whose translation has the new coordinates x, on the plane perpendicular to new
// axis `normal`: the letter of the one in-plane axis with a half translation, "n" for both; 0 when
// the image is not such a translation (the letter is then left as it is).
char glideOf(const Vector3 x, int normal) {
    int half[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
        const double twice = 2.0 * x[j];
        const double whole = std::round(twice);
        if (std::fabs(twice - whole) > kHalfTol) return 0;
        half[j] = static_cast<int>(std::fabs(std::fmod(whole, 2.0)));
    }
    int count = 0;
    char letter = 0;
    for (int j = 0; j < 3; ++j)
        if (j != normal && half[j] == 1) {
            ++count;
            letter = static_cast<char>('a' + j);
        }
    if (count == 2) return 'n';
    return count == 1 ? letter : 0;
}

// Renames glide `c` of the plane perpendicular to old axis `oldNormal`, which is the plane
// perpendicular to new axis `newNormal`; d glides are renamed only when `renameD` is set.
void renameGlide(char& c, int oldNormal, int newNormal, const double inverse[3][3], bool renameD) {
    if (c == 'd' && !renameD) return;
    Vector3 t, x;
    if (!glideTranslation(c, oldNormal, t)) return;
    image(inverse, t, x);
    if (const char name = glideOf(x, newNormal)) c = name;
}

}  // namespace

void SPACG(Run& run) {
    DataSet& ds = run.ds;
    const CellState& cs = ds.cell;
    std::string& symbol = ds.spaceGroupSymbol;
    std::string& qx = ds.spaceGroup.qxSpaceGroupSymbol;
    if (symbol.size() < 8) symbol.resize(8, ' ');
    const char sys = ds.crystalSystem;
    const char lattice = symbol[0];
    bool reorder = false;  // steps 7 and 8 run

    // 2. Centred tetragonal and rhombohedral cells whose QX letter follows from the letter alone.
    char direct = 0;
    if (sys == 'T' && lattice == 'C') direct = 'P';
    else if (sys == 'T' && lattice == 'F') direct = 'I';
    else if (sys == 'R' && (lattice == 'F' || lattice == 'I')) direct = 'R';

    int32_t idet = 0;
    int mode = 0;
    double q[3][3] = {};        // adjugate, or the inverse when mode is not 0
    double inverse[3][3] = {};  // the inverse, for the glide translations
    std::string keptTail;
    if (direct != 0) {
        lowerTail(symbol);
        qx = symbol;
        qx[0] = direct;
    } else {
        // 3. A transformation without a determinant (no QX cell was derived) leaves the letters
        // and their order as punched.
        const double det = cs.settingDeterminant;
        const double reciprocal = det != 0.0 ? 1.0 / det : 0.0;
        const bool haveMatrix = det != 0.0 && std::fabs(reciprocal) < 1.0e6;
        if (haveMatrix) {
            idet = static_cast<int32_t>(std::trunc(reciprocal));
            adjugate(cs.transformMatrix, q);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) inverse[i][j] = q[i][j] / det;
        }

        // 4. A monoclinic F cell, or one centred on the face perpendicular to its unique axis,
        // was made primitive by the reduction driver.
        if (sys == 'M') {
            if (lattice == 'F') mode = 1;
            else if ((lattice == 'A' && cs.IFA == 0) || (lattice == 'B' && cs.IFB == 0) ||
                     (lattice == 'C' && cs.IFC == 0))
                mode = 2;
        }
        if (mode != 0) {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) q[i][j] = inverse[i][j];
            lowerTail(symbol);
            keptTail = symbol.substr(1, 7);
            for (std::size_t i = 1; i < 8; ++i)
                if (symbol[i] == 'd') symbol[i] = 'n';
        }

        // 5. The symbol, lower case after its letter.
        lowerTail(symbol);
        qx = symbol;
        if (mode == 2) qx[0] = 'P';

        // 6. What depends on the transformation.
        if (ds.IED3[1] != 'T') {
            switch (sys) {
            case 'H':
            case 'T':
            case 'C':
            case 'R': break;
            case 'A':
            case 'O':
            case 'M': reorder = haveMatrix; break;
            default: run.error(44, kSPACG); break;
            }
        }
    }

    if (reorder && sys == 'A') {
        // 7. An anorthic centred cell reduced to a primitive cell of the matching volume.
        if ((lattice == 'F' && idet == 4) ||
            ((lattice == 'C' || lattice == 'B' || lattice == 'A' || lattice == 'I') && idet == 2))
            qx[0] = 'P';
        if (idet != 1 && qx[0] != 'P') {
            static constexpr fortio::Format kInconsistent =
                fortio::layout<"('  **  DETERMINANT and LATTICE SYMBOL are INCONSISTENT',5X,'1/DET=',I3)">;
            run.files.report.write(kInconsistent, {idet});
            ++ds.errorCount;
        }
    } else if (reorder) {
        // 8.1 The centering translations B, C, A, I in the new axes.
        static constexpr char kLetters[4] = {'B', 'C', 'A', 'I'};
        static constexpr double kTranslations[4][3] = {{0.5, 0, 0.5}, {0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0.5, 0.5}};
        char named[4];
        for (int k = 0; k < 4; ++k) {
            Vector3 x;
            image(q, kTranslations[k], x);
            named[k] = centeringOf(x);
        }
        // 8.2 The new lattice letter.
        if (mode == 0) {
            for (int k = 0; k < 4; ++k)
                if (lattice == kLetters[k] && named[k] != 0) qx[0] = named[k];
        } else if (mode == 1) {
            qx[0] = 'P';
            for (int k = 0; k < 4; ++k)
                if (named[k] != 0) qx[0] = named[k];
        }
        if (sys == 'M') {
            // The glides lie in the plane perpendicular to the unique axis; the new axis along it
            // is the row of the transformation that is that old axis alone.
            int unique = 1;  // b
            if (cs.IFA == 0 && cs.IFB == 1 && cs.IFC == 1) unique = 0;
            else if (cs.IFA == 1 && cs.IFB == 1 && cs.IFC == 0) unique = 2;
            int newUnique = -1;
            for (int i = 1; i <= 3; ++i) {
                bool alone = std::fabs(std::fabs(cs.transformMatrix(i, unique + 1)) - 1.0f) < 1.0e-4f;
                for (int j = 1; j <= 3; ++j)
                    if (j != unique + 1 && std::fabs(cs.transformMatrix(i, j)) > 1.0e-4f) alone = false;
                if (alone) newUnique = i - 1;
            }
            if (newUnique >= 0) {
                // The glides as punched: in modes 1 and 2 the d glides are mapped by their own
                // translation, and one whose image is no half translation keeps its "n".
                const std::string punched = mode != 0 ? keptTail : qx.substr(1, 7);
                for (std::size_t i = 0; i < punched.size() && i + 1 < 8; ++i) {
                    char renamed = punched[i];
                    renameGlide(renamed, unique, newUnique, inverse, mode != 0);
                    if (renamed != 'd' || mode == 0) qx[i + 1] = renamed;
                }
            }
        } else {
            // 8.4 The three direction symbols, "21" counting as one.
            std::string dir[3];
            std::size_t pos = 1;
            for (int k = 0; k < 3; ++k) {
                if (pos + 1 < 8 && qx[pos] == '2' && qx[pos + 1] == '1') {
                    dir[k] = "21";
                    pos += 2;
                } else if (pos < 8) {
                    dir[k] = std::string(1, qx[pos]);
                    pos += 1;
                }
            }
            // 8.5 The transformation must permute the axes: row i is old axis perm[i].
            int perm[3] = {-1, -1, -1};
            bool permutes = true;
            for (int i = 1; i <= 3; ++i) {
                int ones = 0;
                for (int j = 1; j <= 3; ++j) {
                    const int v = static_cast<int>(std::trunc(std::fabs(cs.transformMatrix(i, j))));
                    if (v == 1) {
                        ++ones;
                        perm[i - 1] = j - 1;
                    } else if (v != 0) {
                        permutes = false;
                    }
                }
                if (ones != 1) permutes = false;
            }
            if (permutes && (perm[0] == perm[1] || perm[0] == perm[2] || perm[1] == perm[2])) permutes = false;
            if (!permutes) {
                run.error(45, kSPACG);
            } else {
                // 8.6 New direction i is the old direction of axis perm[i], its glide renamed.
                std::string text;
                for (int i = 0; i < 3; ++i) {
                    std::string d = dir[perm[i]];
                    if (d.size() == 1) renameGlide(d[0], perm[i], i, inverse, false);
                    text += d;
                }
                qx.replace(1, text.size(), text);
            }
        }
    }

    // The punched symbol keeps its d glides, also when the letters were not carried through a
    // transformation.
    if (mode != 0) symbol.replace(1, 7, keptTail);

    // 9. The setting flag of the QX card.
    const char flag = ds.IED3[1];
    ds.spaceGroup.qxSettingFlag = flag == 'E' || flag == 'T' ? flag : ' ';

    // 10. Centred symbols take their preferred equivalent.
    if ((sys == 'M' || sys == 'O') && qx[0] != 'P') EQUIV(run);
}

void EQUIV(Run& run) {
    DataSet& ds = run.ds;
    std::span<const EquivalentSymbol> rows;
    if (ds.crystalSystem == 'M') rows = kMonoclinicEquivalents;
    else if (ds.crystalSystem == 'O') rows = kOrthorhombicEquivalents;
    else {
        run.error(27, kEQUIV);
        return;
    }
    std::string& qx = ds.spaceGroup.qxSpaceGroupSymbol;
    if (qx.size() < 8) qx.resize(8, ' ');
    for (const EquivalentSymbol& row : rows)
        if (std::string_view(qx).substr(0, 4) == row.from) {
            qx.replace(0, 4, row.to);
            return;
        }
}

}  // namespace telworn
