// The run's files as record units: formatted records go out through a Format to a file or to
// memory (for tests); input files are read as records, cut at LF or CRLF.
#pragma once

#include <cstdio>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fortio/format.hpp"

namespace telworn {

struct Finding;

// A sequential output file of records. Records are kept exactly as formatted: in the report the
// first character is carriage control and stays in the file as data.
class OutputUnit {
public:
    OutputUnit() = default;
    ~OutputUnit();
    OutputUnit(const OutputUnit&) = delete;
    OutputUnit& operator=(const OutputUnit&) = delete;

    // Creates or overwrites the file; false when it cannot be opened (also a FIFO that nothing
    // reads, which would otherwise hold the run).
    bool openFile(const std::string& path);
    // Keeps the records in memory (tests read them back with records()); with `contents`, also
    // the file's bytes there, each record ended by a line feed as in a file. Without
    // `keepRecords`, only the bytes are kept.
    void openMemory(std::string* contents = nullptr, bool keepRecords = true);
    void close();
    bool isOpen() const { return open_; }

    void write(const fortio::Format& layout, std::span<const fortio::Item> items = {});
    void write(const fortio::Format& layout, std::initializer_list<fortio::Item> items) {
        write(layout, std::span<const fortio::Item>(items.begin(), items.size()));
    }
    void writeRecord(std::string_view record);

    // Every record written to memory (a file unit keeps none).
    const std::vector<std::string>& records() const { return records_; }
    // How many records were written since the unit was opened, to a file or to memory.
    std::size_t recordCount() const { return recordCount_; }

    // The list that keeps the findings written to this unit (the run's report has one).
    void keepFindings(std::vector<Finding>* findings) { findings_ = findings; }
    // A banner was written: the finding is added, and the next layout written becomes its text
    // unless the diagnostics have set the text themselves. Nothing happens without a list.
    void openFinding(int32_t kind);
    // The finding opened last while it has no text yet, else null.
    Finding* pendingFinding();
    // The diagnostics have given the pending finding its text.
    void closeFinding() { awaitingText_ = false; }

private:
    std::FILE* file_ = nullptr;
    std::string* contents_ = nullptr;
    bool open_ = false;
    bool keepRecords_ = true;
    std::size_t recordCount_ = 0;
    std::vector<std::string> records_;
    std::vector<Finding>* findings_ = nullptr;
    bool awaitingText_ = false;  // the last finding opened has no text yet
};

// The records of an input file: its text, held once, and where each record lies in it.
class Records {
public:
    Records() = default;
    // The records of a text, cut at LF or CRLF, without their line ends.
    explicit Records(std::string text);
    // Records as given (a record may hold any byte).
    explicit Records(const std::vector<std::string>& records);

    std::size_t size() const { return spans_.size(); }
    std::string_view operator[](std::size_t i) const { return {text_.data() + spans_[i].first, spans_[i].second}; }

private:
    std::string text_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;  // first byte and length of each record
};

// The bytes of a regular file; nothing when it cannot be read or is not a regular file.
std::optional<std::string> readRegularFile(const std::string& path);
// The records of a regular file; nothing when it cannot be read or is not a regular file (a
// folder, a FIFO, a device or a socket is reported like a missing file).
std::optional<Records> readRecordFile(const std::string& path);

// A sequential input file of records, read whole when opened; rewind() starts it again. The
// records may be shared with other units (the auxiliary files of many runs): a unit only reads
// them.
class InputUnit {
public:
    // Opens an existing regular file; false when it cannot be read or is not a regular file (a
    // folder, a FIFO, a device or a socket is reported like a missing file).
    bool openFile(const std::string& path);
    // The records of a text held in memory, cut as a file's are.
    void openText(std::string_view text);
    void openRecords(const std::vector<std::string>& records);
    // Reads records that others read as well; they are never changed.
    void openShared(std::shared_ptr<const Records> records);
    void close();
    bool isOpen() const { return open_; }

    // The next record without its line end, or nothing at the end of the file; its text lasts
    // while the unit holds the file (until it is opened again or closed).
    std::optional<std::string_view> next();
    // The next record, left to be read; nothing at the end of the file.
    std::optional<std::string_view> peek() const {
        if (!open_ || position_ >= size()) return std::nullopt;
        return (*records_)[position_];
    }
    // Passes over the next record.
    void skip() { if (position_ < size()) ++position_; }
    void rewind() { position_ = 0; }
    bool atEnd() const { return position_ >= size(); }
    // Every record of the file, read or not (none when the unit is not open).
    const Records& records() const;

private:
    std::size_t size() const { return records_ ? records_->size() : 0; }

    std::shared_ptr<const Records> records_;
    std::size_t position_ = 0;
    bool open_ = false;
};

// The console: records are shown as a terminal shows printer records — blank carriage control
// starts a new line, "0" leaves an empty line first, "1" starts a new page, "+" overprints the
// line, and a layout ending in '$' leaves the line open for an answer.
class Console {
public:
    Console(std::ostream& out, std::istream& in, bool interactive);

    void write(const fortio::Format& layout, std::span<const fortio::Item> items = {});
    void write(const fortio::Format& layout, std::initializer_list<fortio::Item> items) {
        write(layout, std::span<const fortio::Item>(items.begin(), items.size()));
    }
    // One line typed by the user, without its line end; nothing when the input is closed.
    std::optional<std::string> readLine();
    // Ends an open line (at the end of the run).
    void finish();

    bool interactive() const { return interactive_; }
    // The records as formatted, carriage control included, for tests.
    const std::vector<std::string>& records() const { return records_; }

private:
    void show(const std::string& record, bool leaveOpen);

    std::ostream* out_;
    std::istream* in_;
    bool interactive_;
    bool lineOpen_ = false;
    std::vector<std::string> records_;
};

}  // namespace telworn
