// The entry points of the fuzzing targets: each takes one input as bytes, runs it through the
// program and returns what went wrong, or an empty text when the input was handled as it must be
// (a clear message and a normal end). libFuzzer drives them in fuzz_main.cpp; the replay test of
// the ordinary build drives the same functions with the committed corpus and regression inputs.
#pragma once

#include <string>
#include <string_view>

namespace telworn::fuzz {

// The whole run on a data file given as bytes (control card and deck), with the shipped
// auxiliary files.
std::string wholeRunOnDeck(std::string_view bytes);

// The whole run on an example deck with one auxiliary file replaced by the bytes after the first:
// the first byte chooses the file (its value modulo 5: ZAM names, QX names, reference codes,
// extinction, minerals) and, among the example decks that open that file, the deck.
std::string wholeRunOnAuxiliaryFile(std::string_view bytes);

// A layout (the bytes up to the first line end) parsed, then the records after it read with it
// into targets of the kinds its descriptors take, and the values read written back with it.
std::string layoutAndRecord(std::string_view bytes);

// The CIF import on the bytes as a CIF (fuzz_import.cpp, with the import library); a deck it
// writes is evaluated by the whole run.
std::string cifImport(std::string_view bytes);

}  // namespace telworn::fuzz
