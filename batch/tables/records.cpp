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

// A record of strings is the record of views, copied.
bool Splitter::next(Record& record) {
    record = Record{};
    if (!next(view_)) return false;
    record.line = view_.line;
    record.fields.assign(view_.fields.begin(), view_.fields.end());
    record.fault = std::move(view_.fault);
    record.fault_field = view_.fault_field;
    return true;
}

bool Splitter::next(RecordView& record) {
    record.line = 0;
    record.fields.clear();
    record.unquoted.clear();
    record.text = {};
    record.fault.clear();
    record.fault_field = 0;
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
    const std::size_t start = pos_;
    if (form_ == TableForm::Csv) {
        csv_record(record);
    } else {
        whitespace_record(record);
    }
    // The record's text ends before the line end its reading passed over.
    std::size_t end = pos_;
    if (end > start && text_[end - 1] == '\n') --end;
    if (end > start && text_[end - 1] == '\r') --end;
    record.text = text_.substr(start, end - start);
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

// Where an unquoted field from pos_ ends: at a line end, the end of the
// text, or either separator.  A large file's fields are mostly these.
std::size_t Splitter::unquoted_end(char one, char other) const {
    const char* at = text_.data() + pos_;
    const char* const end = text_.data() + text_.size();
    while (at != end && *at != one && *at != other && *at != '\n' && *at != '\r') ++at;
    return static_cast<std::size_t>(at - text_.data());
}

void Splitter::skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
}

void Splitter::rest_of_line() {
    while (!at_line_end()) ++pos_;
    end_line();
}

// The record cannot be split: the fault is in the field being read.
void Splitter::fault(RecordView& record, std::string message) {
    record.fault = std::move(message);
    record.fault_field = static_cast<int>(record.fields.size()) + 1;
}

// Text follows a closing quote before the field's end: the record cannot
// be split, and the rest of its line is passed over.
void Splitter::text_after_quote(RecordView& record) {
    fault(record, "field " + std::to_string(record.fields.size() + 1) +
                      " has text after its closing quote");
    rest_of_line();
}

// A quoted field from its opening quote: doubled quotes stand for one, line
// ends are kept when `multiline`.  The field is a view of the text between
// the quotes, or of a copy in `record.unquoted` when it holds a doubled
// quote.  False when it is not closed.
bool Splitter::quoted(RecordView& record, std::string_view& field, bool multiline) {
    ++pos_;
    const std::size_t start = pos_;
    std::string* copy = nullptr;  // made at the first doubled quote
    for (;;) {
        if (pos_ >= text_.size() || (!multiline && at_line_end())) return false;
        const char c = text_[pos_];
        if (c == '"') {
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                if (copy == nullptr)
                    copy = &record.unquoted.emplace_back(text_.substr(start, pos_ - start));
                *copy += '"';
                pos_ += 2;
                continue;
            }
            field = copy != nullptr ? std::string_view(*copy) : text_.substr(start, pos_ - start);
            ++pos_;
            return true;
        }
        if (c == '\n' || (c == '\r' && !(pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n'))) {
            ++line_;
        }
        if (copy != nullptr) *copy += c;
        ++pos_;
    }
}

void Splitter::csv_record(RecordView& record) {
    for (;;) {
        std::string_view field;
        if (pos_ < text_.size() && text_[pos_] == '"') {
            if (!quoted(record, field, true)) {
                fault(record, "a quoted field is not closed before the end of the file");
                return;
            }
            if (!at_line_end() && text_[pos_] != delimiter_) {
                text_after_quote(record);
                return;
            }
        } else {
            const std::size_t start = pos_;
            pos_ = unquoted_end(delimiter_, delimiter_);
            field = text_.substr(start, pos_ - start);
        }
        record.fields.push_back(field);
        if (at_line_end()) {
            end_line();
            return;
        }
        ++pos_;  // the delimiter
    }
}

void Splitter::whitespace_record(RecordView& record) {
    for (;;) {
        skip_blanks();
        if (at_line_end()) {
            end_line();
            return;
        }
        std::string_view field;
        if (text_[pos_] == '"') {
            if (!quoted(record, field, false)) {
                fault(record, "a quoted field is not closed before the end of the line");
                rest_of_line();
                return;
            }
            if (!at_line_end() && text_[pos_] != ' ' && text_[pos_] != '\t') {
                text_after_quote(record);
                return;
            }
        } else {
            const std::size_t start = pos_;
            pos_ = unquoted_end(' ', '\t');
            field = text_.substr(start, pos_ - start);
        }
        record.fields.push_back(field);
    }
}

}  // namespace torvex::tables
