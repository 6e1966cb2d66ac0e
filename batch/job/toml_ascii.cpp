/*
 * Walks a document once from left to right, writing an ASCII copy as it goes. run hands comments,
 * double-quoted texts and single-quoted texts to their own methods, which consume up to where the
 * comment or text ends, and copies other ASCII bytes itself. These methods share one read position
 * and the line and column counters, which must move together. A fault is recorded in the result,
 * and its non-zero line stops the loops. The shifts noted on the way let original_column turn a
 * position in the copy back into one in the input.
 */
#include "job/toml_ascii.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "job/toml_text.hpp"

namespace torvex::job {
namespace {

std::string escape(std::uint32_t code) {
    char buffer[16];
    if (code <= 0xFFFF) {
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(code));
    } else {
        std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(code));
    }
    return buffer;
}

class Converter {
public:
    explicit Converter(std::string_view in, AsciiDocument& out) : in_(in), out_(out) {}

    void run();

private:
    // substr shortens near the end of the input, so a quote cut off there compares unequal.
    bool at(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }
    bool failed() const { return out_.bad_line != 0; }
    // Takes the position from the current counters, so it must be called before the bad character
    // is passed.
    void fail(const std::string& reason) {
        out_.bad_line = line_;
        out_.bad_column = column_;
        out_.reason = reason;
    }
    // Copies one ASCII byte, keeping count of lines and columns.
    void copy() {
        const char c = in_[pos_++];
        out_.text += c;
        if (c == '\n') {
            ++line_;
            column_ = 1;
            out_column_ = 1;
            added_ = 0;
        } else {
            ++column_;
            ++out_column_;
        }
    }
    // Writes `text` for the one character of `bytes` bytes at pos_.
    void replace(const std::string& text, std::size_t bytes) {
        // In `a = "é"` the é at column 6 becomes six characters, columns 6 to 11, so (12, 5) is
        // recorded: the closing quote, now at column 12, stands 5 further right than in the input.
        // A replacement of one character, such as "?", shifts nothing and records nothing.
        out_.text += text;
        pos_ += bytes;
        ++column_;
        out_column_ += static_cast<int>(text.size());
        const int added = static_cast<int>(text.size()) - 1;
        if (added != 0) {
            added_ += added;
            out_.shifts[line_].emplace_back(out_column_, added_);
        }
    }
    // The character at pos_ beyond ASCII: its length, or 0 after a fault.
    std::size_t wide(std::uint32_t& code) {
        const std::size_t length = utf8_character(in_, pos_, code);
        if (length == 0) fail("the document is not UTF-8 text");
        return length;
    }

    void comment();
    void basic(bool multi_line);
    void literal(bool multi_line);

    std::string_view in_;
    AsciiDocument& out_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;      // in the original line, in characters
    int out_column_ = 1;  // in the written line
    int added_ = 0;       // characters added to the written line so far
};

// Stops before the line break, which run then copies, so that the counters start a new line.
void Converter::comment() {
    while (pos_ < in_.size() && in_[pos_] != '\n' && !failed()) {
        if (static_cast<unsigned char>(in_[pos_]) < 0x80) {
            copy();
            continue;
        }
        std::uint32_t code = 0;
        if (const std::size_t length = wide(code)) replace("?", length);
    }
}

void Converter::basic(bool multi_line) {
    const std::string_view quote = multi_line ? "\"\"\"" : "\"";
    for (std::size_t i = 0; i < quote.size(); ++i) copy();
    while (pos_ < in_.size() && !failed()) {
        const char c = in_[pos_];
        if (at(quote)) {
            // Up to two quotes more belong to a multi-line text.
            std::size_t quotes = 0;
            while (pos_ + quotes < in_.size() && in_[pos_ + quotes] == '"') ++quotes;
            // A single-line text closes at its first quote. For a multi-line one the whole run is
            // copied, as in `"""a""""`, whose fourth closing quote run would otherwise take for
            // the start of a new text.
            if (!multi_line) quotes = 1;
            for (std::size_t i = 0; i < quotes; ++i) copy();
            return;
        }
        if (c == '\n' && !multi_line) return;  // not closed: the parser says so
        if (c == '\\') {
            copy();
            if (pos_ >= in_.size()) return;
            if (static_cast<unsigned char>(in_[pos_]) >= 0x80) {
                fail("a backslash in a text must begin an escape such as \\n or \\u00E9");
                return;
            }
            // The escaped character is copied unexamined, so the quote in \" does not close the
            // text.
            copy();
            continue;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            copy();
            continue;
        }
        std::uint32_t code = 0;
        if (const std::size_t length = wide(code)) replace(escape(code), length);
    }
}

void Converter::literal(bool multi_line) {
    const std::string_view quote = multi_line ? "'''" : "'";
    // Where the text ends, and whether it holds anything beyond ASCII.
    std::size_t end = pos_ + quote.size();
    bool beyond_ascii = false;
    // Looks ahead without moving pos_, because the kind of quote has to be chosen before anything
    // is written.
    for (; end < in_.size(); ++end) {
        if (in_.substr(end, quote.size()) == quote) break;
        if (!multi_line && in_[end] == '\n') break;
        if (static_cast<unsigned char>(in_[end]) >= 0x80) beyond_ascii = true;
    }
    if (!beyond_ascii || end >= in_.size() || in_.substr(end, quote.size()) != quote) {
        // Nothing to escape, or not closed (the parser says so): as it is.
        const std::size_t stop = std::min(end + quote.size(), in_.size());
        while (pos_ < stop && !failed()) {
            if (static_cast<unsigned char>(in_[pos_]) < 0x80) {
                copy();
            } else {
                std::uint32_t code = 0;
                if (const std::size_t length = wide(code)) replace("?", length);
            }
        }
        return;
    }
    // The same text as a basic one.
    std::size_t quotes_after = 0;
    // In `'''é''''` the first ''' found leaves one quote over, so one quote counts as content and
    // the last three close the text.
    if (multi_line) {
        while (end + quote.size() + quotes_after < in_.size() &&
               in_[end + quote.size() + quotes_after] == '\'' && quotes_after < 2) {
            ++quotes_after;
        }
    }
    const std::string_view basic_quote = multi_line ? "\"\"\"" : "\"";
    // The new quotes are as wide as the old ones, so both columns move equally and no shift is
    // recorded.
    const int width = static_cast<int>(quote.size());  // of either kind of quote
    out_.text += basic_quote;
    pos_ += quote.size();
    column_ += width;
    out_column_ += width;
    const std::size_t content_end = end + quotes_after;
    while (pos_ < content_end && !failed()) {
        const char c = in_[pos_];
        if (c == '\\') {
            replace("\\\\", 1);
        } else if (c == '"') {
            replace("\\\"", 1);
        } else if (c == '\'') {
            copy();
        } else if (static_cast<unsigned char>(c) < 0x80) {
            copy();
        } else {
            std::uint32_t code = 0;
            if (const std::size_t length = wide(code)) replace(escape(code), length);
        }
    }
    if (failed()) return;
    out_.text += basic_quote;
    pos_ += quote.size();
    column_ += width;
    out_column_ += width;
}

void Converter::run() {
    while (pos_ < in_.size() && !failed()) {
        const char c = in_[pos_];
        if (c == '#') {
            comment();
        } else if (c == '"') {
            basic(at("\"\"\""));
        } else if (c == '\'') {
            literal(at("'''"));
        } else if (static_cast<unsigned char>(c) < 0x80) {
            copy();
        } else {
            std::uint32_t code = 0;
            // When wide returns 0 it has already recorded that the bytes are not UTF-8, and that
            // reason must not be overwritten by this one.
            if (wide(code) != 0) {
                fail("a character beyond ASCII can stand only in a text in quotes or in a "
                     "comment");
            }
        }
    }
}

}  // namespace

int AsciiDocument::original_column(int line, int column) const {
    const auto found = shifts.find(line);
    if (found == shifts.end()) return column;
    int added = 0;
    // Shifts are stored from left to right with running totals, so the last one that starts at or
    // before the column applies. For `"éé"` they are (8, 5) and (14, 10), and the closing quote at
    // column 14 maps to 4.
    for (const auto& [from, total] : found->second) {
        if (column >= from) added = total;
    }
    return column - added;
}

AsciiDocument ascii_document(std::string_view document) {
    AsciiDocument out;
    Converter(document, out).run();
    return out;
}

}  // namespace torvex::job
