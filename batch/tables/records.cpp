#include "tables/records.hpp"

#include <utility>

namespace torvex::tables {

std::string_view without_byte_order_mark(std::string_view text) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.substr(0, BOM.size()) == BOM) text.remove_prefix(BOM.size());
    return text;
}

void Splitter::skip_lines(int count) {
    for (int i = 0; i < count && pos_ < text_.size(); ++i) {
        while (pos_ < text_.size() && !at_line_end()) ++pos_;
        end_line();
    }
}

bool Splitter::next(Record& record) {
    record = Record{};
    for (;;) {
        if (pos_ >= text_.size()) return false;
        if (form_ == TableForm::Whitespace) skip_blanks();
        if (at_line_end()) {  // an empty line
            end_line();
            continue;
        }
        if (form_ == TableForm::Whitespace && text_[pos_] == '#') {  // a comment
            while (pos_ < text_.size() && !at_line_end()) ++pos_;
            end_line();
            continue;
        }
        break;
    }
    record.line = line_;
    if (form_ == TableForm::Csv) {
        csv_record(record);
    } else {
        whitespace_record(record);
    }
    return true;
}

bool Splitter::at_line_end() const {
    return pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r';
}

// Passes over the line end at pos_ (CR LF, LF or CR), if any.
void Splitter::end_line() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
}

void Splitter::skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

void Splitter::rest_of_line() {
    while (!at_line_end()) ++pos_;
    end_line();
}

// The record cannot be split: the fault is in the field being read.
void Splitter::fault(Record& record, std::string message) {
    record.fault = std::move(message);
    record.fault_field = static_cast<int>(record.fields.size()) + 1;
}

// Text follows a closing quote before the field's end: the record cannot
// be split, and the rest of its line is passed over.
void Splitter::text_after_quote(Record& record) {
    fault(record, "field " + std::to_string(record.fields.size() + 1) +
                      " has text after its closing quote");
    rest_of_line();
}

// A quoted field from its opening quote: doubled quotes stand for one, line
// ends are kept when `multiline`.  False when it is not closed.
bool Splitter::quoted(std::string& field, bool multiline) {
    ++pos_;
    for (;;) {
        if (pos_ >= text_.size() || (!multiline && at_line_end())) return false;
        const char c = text_[pos_];
        if (c == '"') {
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                field += '"';
                pos_ += 2;
                continue;
            }
            ++pos_;
            return true;
        }
        if (c == '\n' || (c == '\r' && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n'))) {
            ++line_;
        }
        field += c;
        ++pos_;
    }
}

void Splitter::csv_record(Record& record) {
    for (;;) {
        std::string field;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            if (!quoted(field, true)) {
                fault(record, "a quoted field is not closed before the end of the file");
                return;
            }
            if (!at_line_end() && text_[pos_] != delimiter_) {
                text_after_quote(record);
                return;
            }
        } else {
            while (!at_line_end() && text_[pos_] != delimiter_) field += text_[pos_++];
        }
        record.fields.push_back(std::move(field));
        if (at_line_end()) {
            end_line();
            return;
        }
        ++pos_;  // the delimiter
    }
}

void Splitter::whitespace_record(Record& record) {
    for (;;) {
        skip_blanks();
        if (at_line_end()) {
            end_line();
            return;
        }
        std::string field;
        if (text_[pos_] == '"') {
            if (!quoted(field, false)) {
                fault(record, "a quoted field is not closed before the end of the line");
                rest_of_line();
                return;
            }
            if (!at_line_end() && text_[pos_] != ' ' && text_[pos_] != '\t') {
                text_after_quote(record);
                return;
            }
        } else {
            while (!at_line_end() && text_[pos_] != ' ' && text_[pos_] != '\t') {
                field += text_[pos_++];
            }
        }
        record.fields.push_back(std::move(field));
    }
}

}  // namespace torvex::tables
