#include "export/cif_read_back.hpp"

#include <gemmi/cif.hpp>

namespace telworn::testing {

const std::string* CifBlockRead::find(const std::string& tag) const {
    auto found = values.find(tag);
    return found == values.end() || found->second.empty() ? nullptr : &found->second.front();
}

std::string CifBlockRead::text(const std::string& tag) const {
    const std::string* raw = find(tag);
    return raw ? gemmi::cif::as_string(*raw) : std::string();
}

std::vector<CifBlockRead> readCifBack(const std::string& cif) {
    const gemmi::cif::Document doc = gemmi::cif::read_string(cif);
    std::vector<CifBlockRead> blocks;
    for (const gemmi::cif::Block& b : doc.blocks) {
        CifBlockRead read;
        read.name = b.name;
        for (const gemmi::cif::Item& item : b.items) {
            if (item.type == gemmi::cif::ItemType::Pair) {
                read.values[item.pair[0]].push_back(item.pair[1]);
            } else if (item.type == gemmi::cif::ItemType::Loop) {
                const gemmi::cif::Loop& loop = item.loop;
                for (std::size_t col = 0; col < loop.tags.size(); ++col)
                    for (std::size_t row = 0; row < loop.length(); ++row)
                        read.values[loop.tags[col]].push_back(loop.val(row, col));
            }
        }
        blocks.push_back(std::move(read));
    }
    return blocks;
}

}  // namespace telworn::testing
