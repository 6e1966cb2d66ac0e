// Record formats: parsing a format text such as "(1X,I10,4F12.6,1X,A3)" into
// a list of edit descriptors, and walking that list one descriptor at a time
// with repeat counts, groups and format reversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::recio {

// Limits that keep every format's behaviour defined: numbers in a format
// (repeat counts, widths, positions, scale factors), group nesting.
inline constexpr int MAX_FORMAT_NUMBER = 32767;
inline constexpr int MAX_GROUP_DEPTH = 32;

enum class Edit : std::uint8_t {
    // Data edit descriptors: each one edits one item.
    I, F, E, D, G, L, A, Z,
    // Descriptors that edit no item.
    Text,    // 'text' or nHtext
    X,       // nX
    T,       // Tc
    TL,      // TLc
    TR,      // TRc
    Slash,   // /
    Colon,   // :
    Scale,   // kP
    BN, BZ,  // blanks in numeric input fields ignored / read as zeros
    S, SP, SS,
    // Group parentheses; the whole format is the outermost group.
    Open, Close,
};

bool is_data(Edit edit);

// The blanks of formats and of free-form input: space and tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// One descriptor or group parenthesis of a parsed format.
struct FormatNode {
    Edit edit = Edit::Open;
    int repeat = 1;       // repeat count of a data descriptor or a group
    int w = 0;            // field width (0 for A without a width)
    int d = 0;            // digits after the decimal point (F, E, D, G)
    int e = 0;            // exponent digits of Ew.dEe and Gw.dEe, 0 when not given
    int m = -1;           // minimum digits of Iw.m, -1 when not given
    int n = 0;            // count of nX, column of Tc, TLc, TRc; k of kP
    std::size_t text_begin = 0;  // literal text, in Format::texts
    std::size_t text_length = 0;
    int partner = -1;     // index of the matching parenthesis
    int column = 0;       // 1-based position of the descriptor in the format text
};

struct Format {
    std::vector<FormatNode> nodes;  // nodes.front() and nodes.back(): the outer parentheses
    std::string texts;              // the literal texts, apostrophes undoubled
    int reversion = 1;              // node where format control resumes on reversion
    std::string_view text(const FormatNode& node) const {
        return std::string_view(texts).substr(node.text_begin, node.text_length);
    }
};

// Why a format cannot be parsed: the 1-based position in the format text
// and what is wrong there.
struct FormatError {
    int column = 0;
    std::string reason;
};

// Parses a format text.  Blanks before the opening parenthesis and anything
// after the matching closing parenthesis are ignored.  On failure `error`
// says where and why, and `format` is unspecified.
bool parse_format(std::string_view text, Format& format, FormatError& error);

// Walks a parsed format: next() yields the descriptors in the order format
// control meets them, repeating data descriptors and groups, and returns
// nullptr at the closing parenthesis of the whole format.  revert() moves
// control back to the reversion point with fresh repeat counts.
struct FormatCursor {
    explicit FormatCursor(const Format& f) : format(&f) {}

    const FormatNode* next();
    void revert();

    const Format* format;
    int pc = 1;       // next node
    int repeats = 0;  // times the current data descriptor has been yielded
    struct Group {
        int open;
        int remaining;
    };
    std::vector<Group> groups;
};

}  // namespace torvex::recio
