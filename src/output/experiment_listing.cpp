#include "output/experiment_listing.hpp"

#include <string>

#include "dataset/card.hpp"

namespace telworn {

namespace {

// A code word of the experiment cards, blank padded to its width; any code not in the list
// (blank included) gives blanks of the same width.
struct CodeWord {
    char code;
    std::string_view word;
};

template <std::size_t N>
std::string wordFor(char code, const CodeWord (&words)[N], int width) {
    std::string w(static_cast<std::size_t>(width), ' ');
    for (const CodeWord& c : words)
        if (c.code == code) card::put(w, 1, width, c.word);
    return w;
}

constexpr CodeWord kFilterWords[] = {{'F', "Beta"}, {'M', "Mono"}, {'S', "Detc"}};  // card F 21
constexpr CodeWord kSpacingWords[] = {                                             // card F 41
    {'D', "Diffractometer"}, {'G', "Guinier"}, {'S', "Debye"}, {'C', "Calculated"}};
constexpr CodeWord kStandardWords[] = {{'I', "Internal"}, {'E', "External"}};      // card F 57
constexpr CodeWord kIntensityWords[] = {                                           // card G 1
    {'D', "Diffractometer"}, {'F', "Densitometer"}, {'V', "Visual Estim."}, {'C', "Calculated"}};
constexpr CodeWord kTypeWords[] = {{'P', "Peak Height"}, {'I', "Integrated"}};     // card G 3

bool blankField(std::string_view image, int first, int width) {
    return card::field(image, first, width).find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

void listExperiment(Run& run) {
    static constexpr fortio::Format kLine = fortio::layout<"(' ',A)">;
    const DataSet& ds = run.ds;
    const std::string& f = ds.experimentCard1Text;
    const std::string& g = ds.experimentCard2Text;

    // Radiation, wavelength as punched (first 8 of its 9 columns), filter.
    std::string line1 = card::blank();
    card::put(line1, 1, 11, "RADIATION: ");
    card::put(line1, 14, 5, card::field(f, 1, 5));
    card::put(line1, 30, 5, "WAVL ");
    card::put(line1, 35, 8, card::field(f, 7, 8));
    if (card::at(f, 16) == 'E') {
        card::put(line1, 34, '(');
        card::put(line1, 43, ')');
    }
    card::put(line1, 51, 8, "FILTER  ");
    card::put(line1, 59, 4, wordFor(ds.IEDF[2], kFilterWords, 4));
    if (!blankField(f, 23, 6)) {
        card::put(line1, 63, '-');
        card::put(line1, 64, 6, card::field(f, 23, 6));
    }

    // How the d-spacings were measured: the camera value follows "Guinier" and "Debye" only.
    std::string line2 = card::blank();
    card::put(line2, 1, 12, "D-SPACINGS: ");
    card::put(line2, 14, 14, wordFor(ds.IEDF[5], kSpacingWords, 14));
    if (!blankField(f, 43, 5)) {
        if (ds.IEDF[5] == 'G') {
            card::put(line2, 21, '-');
            card::put(line2, 22, 5, card::field(f, 43, 5));
        } else if (ds.IEDF[5] == 'S') {
            card::put(line2, 20, 2, "- ");
            card::put(line2, 22, 5, card::field(f, 43, 5));
        }
    }
    card::put(line2, 30, 5, "STND ");
    card::put(line2, 35, 8, wordFor(ds.IEDF[6], kStandardWords, 8));
    if (!blankField(f, 50, 6)) {
        card::put(line2, 43, '-');
        card::put(line2, 44, 6, card::field(f, 50, 6));
    }
    card::put(line2, 51, 7, "CUTOFF ");
    card::put(line2, 58, 5, card::field(f, 33, 5));
    if (!blankField(f, 33, 5)) card::put(line2, 63, 'A');

    // Intensities: method, type and I/Icor as punched.
    std::string line3 = card::blank();
    card::put(line3, 1, 13, "INTENSITIES: ");
    card::put(line3, 14, 14, wordFor(ds.IEDG[1], kIntensityWords, 14));
    card::put(line3, 30, 5, "TYPE ");
    card::put(line3, 35, 11, wordFor(ds.IEDG[2], kTypeWords, 11));
    card::put(line3, 51, 7, "I/Icor ");
    card::put(line3, 58, 6, card::field(g, 5, 6));
    if (!blankField(g, 12, 4)) {
        card::put(line3, 64, '(');
        card::put(line3, 65, 4, card::field(g, 12, 4));
        card::put(line3, 69, ')');
    }

    run.files.report.write(kLine, {line1});
    run.files.report.write(kLine, {line2});
    run.files.report.write(kLine, {line3});
}

}  // namespace telworn
