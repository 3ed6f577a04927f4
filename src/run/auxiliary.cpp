#include "run/auxiliary.hpp"

#include <optional>
#include <utility>

#include "run/char_utils.hpp"

namespace telworn {

namespace {

std::optional<Records> readInput(const std::string& name, const MemoryFolder* memory) {
    if (!memory) return readRecordFile(name);
    const std::string* text = memory->find(name);
    if (!text) return std::nullopt;
    return Records(*text);
}

std::string fileName(std::string_view line) {
    constexpr std::size_t kNameColumns = 64;
    const bool runsOn = line.size() > kNameColumns && line[kNameColumns - 1] != ' ' && line[kNameColumns] != ' ';
    std::string name(runsOn ? line : line.substr(0, kNameColumns));
    name.resize(static_cast<std::size_t>(lastNonBlank(name)));
    return name;
}

}  // namespace

const std::string* MemoryFolder::find(std::string_view name) const {
    for (const MemoryFolder* folder = this; folder; folder = folder->base) {
        auto found = folder->inputs.find(name);
        if (found != folder->inputs.end()) return &found->second;
    }
    return nullptr;
}

std::string folderOf(const std::string& name) {
    const std::string::size_type slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::array<std::string, kAuxiliaryFiles> fileNameListNames(InputUnit& list, const std::string& listFolder) {
    std::array<std::string, kAuxiliaryFiles> names;
    for (std::string& name : names) {
        name = fileName(list.next().value_or(""));
        if (!name.empty() && name[0] != '/') name = listFolder + name;
    }
    return names;
}

Auxiliary::Auxiliary(std::string fileNameList, const MemoryFolder* memory) : fileNameList_(std::move(fileNameList)) {
    std::optional<Records> list = readInput(fileNameList_, memory);
    listFound_ = list.has_value();
    if (!listFound_) return;
    InputUnit unit;
    unit.openShared(std::make_shared<const Records>(std::move(*list)));
    names_ = fileNameListNames(unit, folderOf(fileNameList_));
    for (int k = 0; k < kAuxiliaryFiles; ++k) {
        if (names_[k].empty()) continue;
        if (std::optional<Records> records = readInput(names_[k], memory))
            records_[k] = std::make_shared<const Records>(std::move(*records));
    }
}

}  // namespace telworn
