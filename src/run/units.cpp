#include "run/units.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "run/diagnostics.hpp"

namespace telworn {

OutputUnit::~OutputUnit() { close(); }

bool OutputUnit::openFile(const std::string& path) {
    close();
    records_.clear();
    recordCount_ = 0;
    // Without O_NONBLOCK the open of a FIFO waits for a reader, forever if there is none; with it
    // such an open fails at once. Records are then written blocking, as to any file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !(file_ = ::fdopen(fd, "wb"))) {
        ::close(fd);
        return false;
    }
    open_ = true;
    return true;
}

void OutputUnit::openMemory(std::string* contents, bool keepRecords) {
    close();
    records_.clear();
    recordCount_ = 0;
    contents_ = contents;
    keepRecords_ = keepRecords || !contents;
    if (contents_) contents_->clear();
    open_ = true;
}

void OutputUnit::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    contents_ = nullptr;
    open_ = false;
}

void OutputUnit::write(const fortio::Format& layout, std::span<const fortio::Item> items) {
    // An open end ('$') has no meaning in a file: the record is ended like any other.
    if (Finding* finding = pendingFinding()) {
        const fortio::Output output = layout.write(items);
        for (const std::string& r : output.records) writeRecord(r);
        finding->text = findingText(output.records);
        closeFinding();
        return;
    }
    struct ToUnit : fortio::RecordSink {
        OutputUnit& unit;
        explicit ToUnit(OutputUnit& u) : unit(u) {}
        void record(std::string_view text) override { unit.writeRecord(text); }
    };
    ToUnit sink(*this);
    layout.write(items, sink);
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
    ++recordCount_;
    if (file_) {
        std::fwrite(record.data(), 1, record.size(), file_);
        std::fputc('\n', file_);
    } else {
        if (keepRecords_) records_.emplace_back(record);
        if (contents_) {
            contents_->append(record);
            contents_->push_back('\n');
        }
    }
}

// A FIFO, a device or a socket could block the open or never end: the open does not wait
// (O_NONBLOCK) and the check is made on what was opened (fstat), so the name cannot change between
// check and read.
std::optional<std::string> readRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        text.emplace();
        // The size the file has now: read in one piece unless it grows meanwhile.
        if (st.st_size > 0) text->reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                text->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                text.reset();
                break;
            }
        }
    }
    ::close(fd);
    return text;
}

Records::Records(std::string text) : text_(std::move(text)) {
    const std::string_view t(text_);
    std::size_t start = 0;
    while (start < t.size()) {
        std::size_t end = t.find('\n', start);
        std::size_t cut = end == std::string_view::npos ? t.size() : end;
        if (cut > start && t[cut - 1] == '\r') --cut;
        spans_.emplace_back(start, cut - start);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

Records::Records(const std::vector<std::string>& records) {
    std::size_t total = 0;
    for (const std::string& r : records) total += r.size();
    text_.reserve(total);
    spans_.reserve(records.size());
    for (const std::string& r : records) {
        spans_.emplace_back(text_.size(), r.size());
        text_ += r;
    }
}

std::optional<Records> readRecordFile(const std::string& path) {
    std::optional<std::string> text = readRegularFile(path);
    if (!text) return std::nullopt;
    return Records(std::move(*text));
}

bool InputUnit::openFile(const std::string& path) {
    open_ = false;
    std::optional<Records> records = readRecordFile(path);
    if (!records) return false;
    openShared(std::make_shared<const Records>(std::move(*records)));
    return true;
}

void InputUnit::openText(std::string_view text) { openShared(std::make_shared<const Records>(std::string(text))); }

void InputUnit::openRecords(const std::vector<std::string>& records) {
    openShared(std::make_shared<const Records>(records));
}

void InputUnit::openShared(std::shared_ptr<const Records> records) {
    records_ = std::move(records);
    position_ = 0;
    open_ = records_ != nullptr;
}

void InputUnit::close() {
    records_.reset();
    position_ = 0;
    open_ = false;
}

const Records& InputUnit::records() const {
    static const Records kNone;
    return records_ ? *records_ : kNone;
}

std::optional<std::string_view> InputUnit::next() {
    if (!open_ || position_ >= size()) return std::nullopt;
    return (*records_)[position_++];
}

Console::Console(std::ostream& out, std::istream& in, bool interactive)
    : out_(&out), in_(&in), interactive_(interactive) {}

void Console::write(const fortio::Format& layout, std::span<const fortio::Item> items) {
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
