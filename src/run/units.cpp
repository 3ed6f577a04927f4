#include "run/units.hpp"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <istream>
#include <ostream>
#include <sstream>

#include "run/diagnostics.hpp"

namespace telworn {

OutputUnit::~OutputUnit() { close(); }

bool OutputUnit::openFile(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    open_ = file_ != nullptr;
    records_.clear();
    return open_;
}

void OutputUnit::openMemory() {
    close();
    records_.clear();
    open_ = true;
}

void OutputUnit::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    open_ = false;
}

void OutputUnit::write(const fortio::Format& layout, const fortio::Items& items) {
    // An open end ('$') has no meaning in a file: the record is ended like any other.
    const fortio::Output output = layout.write(items);
    for (const std::string& r : output.records) writeRecord(r);
    if (Finding* finding = pendingFinding()) {
        finding->text = findingText(output.records);
        closeFinding();
    }
}

void OutputUnit::openFinding(int32_t kind) {
    if (!findings_) return;
    findings_->push_back(Finding{kind, 0, "", ""});
    awaitingText_ = true;
}

Finding* OutputUnit::pendingFinding() {
    return awaitingText_ && findings_ && !findings_->empty() ? &findings_->back() : nullptr;
}

void OutputUnit::writeRecord(std::string_view record) {
    // Writing to a unit that is not open is a fault of the program's own bookkeeping.
    if (!open_) throw std::runtime_error("write to a file that is not open");
    records_.emplace_back(record);
    if (file_) {
        std::fwrite(record.data(), 1, record.size(), file_);
        std::fputc('\n', file_);
    }
}

bool InputUnit::openFile(const std::string& path) {
    std::error_code ec;
    std::ifstream in;
    if (!path.empty() && !std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    // A stream never opened (no name, or the name of a folder) is not in a failed state: test
    // that it is open, so that such a name is reported like a missing file.
    if (!in.is_open() || !in) {
        open_ = false;
        return false;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    std::string text = whole.str();
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t stop = end == std::string::npos ? text.size() : end;
        std::size_t cut = stop;
        if (cut > start && text[cut - 1] == '\r') --cut;
        records.emplace_back(text, start, cut - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    openRecords(std::move(records));
    return true;
}

void InputUnit::openRecords(std::vector<std::string> records) {
    records_ = std::move(records);
    position_ = 0;
    open_ = true;
}

void InputUnit::close() {
    records_.clear();
    position_ = 0;
    open_ = false;
}

std::optional<std::string> InputUnit::next() {
    if (!open_ || position_ >= records_.size()) return std::nullopt;
    return records_[position_++];
}

Console::Console(std::ostream& out, std::istream& in, bool interactive)
    : out_(&out), in_(&in), interactive_(interactive) {}

void Console::write(const fortio::Format& layout, const fortio::Items& items) {
    // The terminal shows literal text as the layout spells it (UTF-8); the files hold it in code
    // page 437.
    fortio::Output output = layout.write(items, fortio::Charset::utf8);
    for (std::size_t i = 0; i < output.records.size(); ++i) {
        bool last = i + 1 == output.records.size();
        records_.push_back(output.records[i]);
        show(output.records[i], last && output.openEnd);
    }
    out_->flush();
}

void Console::show(const std::string& record, bool leaveOpen) {
    char control = record.empty() ? ' ' : record[0];
    std::string_view text = record.empty() ? std::string_view() : std::string_view(record).substr(1);
    switch (control) {
        case '+':
            *out_ << '\r';
            break;
        case '0':
            if (lineOpen_) *out_ << '\n';
            *out_ << '\n';
            break;
        case '1':
            if (lineOpen_) *out_ << '\n';
            *out_ << '\f';
            break;
        default:
            if (lineOpen_) *out_ << '\n';
            break;
    }
    *out_ << text;
    lineOpen_ = true;
    if (leaveOpen) out_->flush();
}

std::optional<std::string> Console::readLine() {
    std::string line;
    if (!std::getline(*in_, line)) {
        in_->clear(std::ios::eofbit);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The answer was typed on the open line and ended it; a piped answer is not echoed.
    if (lineOpen_) *out_ << '\n';
    lineOpen_ = false;
    return line;
}

void Console::finish() {
    if (lineOpen_) *out_ << '\n';
    lineOpen_ = false;
    out_->flush();
}

}  // namespace telworn
