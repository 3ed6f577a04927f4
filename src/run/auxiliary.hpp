// The auxiliary files of a run, as the file-name list names them: the ZAM and QX standard-name
// files, the reference-code file, the extinction file and the standard mineral file.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "run/units.hpp"

namespace telworn {

// The files of a run held in memory instead of in a folder (tests, fuzzing, the library's
// evaluations): the input files by name, exactly as the run names them, then those of the
// folder it stands on (the auxiliary files that many runs share); the output files keep their
// records in their units and their contents in the run's `Files::written`.
struct MemoryFolder {
    std::map<std::string, std::string, std::less<>> inputs;
    const MemoryFolder* base = nullptr;  // looked in when `inputs` lacks a name; not owned

    // The text of an input file by name; null when neither this folder nor its base has it.
    const std::string* find(std::string_view name) const;
};

inline constexpr int kAuxiliaryFiles = 5;
// The auxiliary files in the order of the file-name list.
enum AuxiliaryFile : int { kZamNames = 0, kQxNames = 1, kReferenceCodes = 2, kExtinctions = 3, kStandardMinerals = 4 };

// The five names of a file-name list read from `list` (ZAM names, QX names, reference codes,
// extinction, minerals), one a line, without trailing blanks. A list names its files in the first
// 64 columns, and a stored list may carry a note after them (a name padded with blanks to column
// 64, then a comment): a name that a blank in column 64, or in column 65 right after it, ends is
// taken from the 64 columns. Only a name that runs on past column 64 without a blank there (the
// absolute paths of an installed list under a deep prefix, blanks inside them or not) is taken
// whole, since a cut name would open another file. A relative name is made relative to
// `listFolder` (the list's folder with its final '/', or empty), so that a list given with --vld
// serves a run in any folder.
std::array<std::string, kAuxiliaryFiles> fileNameListNames(InputUnit& list, const std::string& listFolder);
// The folder of a file name, with its final '/'; empty for a name without one.
std::string folderOf(const std::string& name);

// The file-name list and the five files it names, read once when constructed and only read
// afterwards: one object serves every run of a process, in any thread, for as long as one of them
// holds it. A file that cannot be read is kept as missing, and a run that needs it reports it as a
// run that opened it itself would.
class Auxiliary {
public:
    // Reads the list `fileNameList` (a path of this process, or a name of `memory`) and the files
    // it names.
    explicit Auxiliary(std::string fileNameList, const MemoryFolder* memory = nullptr);

    const std::string& fileNameList() const { return fileNameList_; }
    bool listFound() const { return listFound_; }
    // The names as the list gives them, relative ones made relative to the list's folder.
    const std::array<std::string, kAuxiliaryFiles>& names() const { return names_; }
    // The records of one file; null when it could not be read (or the list was not found).
    const std::shared_ptr<const Records>& records(AuxiliaryFile file) const { return records_[file]; }

private:
    std::string fileNameList_;
    bool listFound_ = false;
    std::array<std::string, kAuxiliaryFiles> names_;
    std::array<std::shared_ptr<const Records>, kAuxiliaryFiles> records_;
};

}  // namespace telworn
