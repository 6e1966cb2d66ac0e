#include "job/nesting.hpp"

#include <vector>

namespace torvex::job {
namespace {

class Scanner {
public:
    Scanner(std::string_view text, int limit) : text_(text), limit_(limit) {}

    Nesting run() {
        while (at_ < text_.size() && found_.depth <= limit_) step();
        return found_;
    }

private:
    struct Open {
        char bracket;  // '[' an array, '{' an inline table
        int depth;     // the level of the values it holds
    };

    bool ends(std::string_view what) const { return text_.substr(at_).starts_with(what); }

    void advance(std::size_t n = 1) {
        for (std::size_t i = 0; i < n && at_ < text_.size(); ++i, ++at_) {
            if (text_[at_] == '\n') {
                ++line_;
                line_start_ = at_ + 1;
            }
        }
    }

    void reach(int depth) {
        if (depth <= found_.depth) return;
        found_ = {depth, line_, static_cast<int>(at_ - line_start_) + 1};
    }

    // A text from its opening quote to past its closing one.
    void skip_text() {
        const char quote = text_[at_];
        const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
        if (ends(triple)) {
            advance(3);
            while (at_ < text_.size() && !ends(triple)) advance(quote == '"' && text_[at_] == '\\' ? 2 : 1);
            advance(3);
            while (at_ < text_.size() && text_[at_] == quote) advance();
            return;
        }
        advance();
        while (at_ < text_.size() && text_[at_] != quote && text_[at_] != '\n')
            advance(quote == '"' && text_[at_] == '\\' ? 2 : 1);
        advance();
    }

    // The level of the values in the current context: those of the table
    // last opened by a header at the top, else of the innermost container.
    int base() const { return open_.empty() ? header_ : open_.back().depth; }

    void step() {
        const char c = text_[at_];
        if (c == '#') {
            while (at_ < text_.size() && text_[at_] != '\n') advance();
            return;
        }
        if (c == '"' || c == '\'') {
            skip_text();
            return;
        }
        const bool in_table = !open_.empty() && open_.back().bracket == '{';
        if (open_.empty() && c == '\n') {
            in_key_ = true;
            key_parts_ = 1;
        } else if (open_.empty() && in_key_ && c == '[' && key_start()) {
            // A table header: each part of its name is a level, and an
            // array of tables one more.
            const bool array = ends("[[");
            int parts = 1;
            advance(array ? 2 : 1);
            while (at_ < text_.size() && text_[at_] != ']' && text_[at_] != '\n') {
                if (text_[at_] == '"' || text_[at_] == '\'') {
                    skip_text();
                    continue;
                }
                if (text_[at_] == '.') reach(++parts + (array ? 1 : 0));
                advance();
            }
            header_ = parts + (array ? 1 : 0);
            reach(header_);
            in_key_ = false;
        } else if (in_key_ && c == '.') {
            reach(base() + ++key_parts_);
        } else if (in_key_ && c == '=') {
            value_ = base() + key_parts_;
            reach(value_);
            in_key_ = false;
        } else if (!in_key_ && (c == '[' || c == '{')) {
            const int depth = (open_.empty() || in_table ? value_ : base()) + 1;
            open_.push_back({c, depth});
            reach(depth);
            if (c == '{') {
                in_key_ = true;
                key_parts_ = 1;
            }
        } else if (!in_key_ && (c == ']' || c == '}')) {
            if (!open_.empty()) open_.pop_back();
        } else if (in_table && !in_key_ && c == ',') {
            in_key_ = true;
            key_parts_ = 1;
        }
        advance();
    }

    // Whether only blanks come before this byte on its line.
    bool key_start() const {
        for (std::size_t i = line_start_; i < at_; ++i)
            if (text_[i] != ' ' && text_[i] != '\t') return false;
        return true;
    }

    std::string_view text_;
    int limit_;
    std::size_t at_ = 0;
    std::size_t line_start_ = 0;
    int line_ = 1;
    Nesting found_;
    std::vector<Open> open_;
    int header_ = 0;     // the level of the table a header opened
    bool in_key_ = true;
    int key_parts_ = 1;  // the parts of the key being read
    int value_ = 0;      // the level of the last key's value
};

}  // namespace

Nesting document_nesting(std::string_view document, int limit) {
    return Scanner(document, limit).run();
}

}  // namespace torvex::job
