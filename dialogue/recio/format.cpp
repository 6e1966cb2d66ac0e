/*
 * Parses a format in one left-to-right pass into a flat list of nodes, then walks that list one
 * edit descriptor at a time. Groups are not nested objects: an opening and a closing node stand in
 * the list and hold each other's index. The parser remembers what came last to demand or refuse a
 * comma, and notes the group that reversion goes back to. The cursor expands repeat counts while
 * walking and relies on the balanced list that a successful parse leaves.
 */
#include "recio/format.hpp"

#include <cctype>

namespace torvex::recio {

// The cursor applies a node's repeat count only to these kinds; the others are handed out once per
// pass.
bool is_data(Edit edit) {
    switch (edit) {
        case Edit::I: case Edit::F: case Edit::E: case Edit::D:
        case Edit::G: case Edit::L: case Edit::A: case Edit::Z:
            return true;
        default:
            return false;
    }
}

namespace {

// What may come next, from what came last.
enum class After {
    Open,       // "(": an item, "/", ":" or, for the outer group only, ")"
    Comma,      // ",": an item, "/" or ":"
    Item,       // an item: ",", "/", ":" or ")"
    Separator,  // "/" or ":": anything but a second comma
    Scale,      // kP: like Item, and F, E, D or G may follow without a comma
};


// A left-to-right scan of the format text; blanks outside texts are not
// significant, so they are passed over between (and inside) numbers and
// descriptor letters.
struct Scanner {
    std::string_view text;
    std::size_t i = 0;
    FormatError* error;

    bool fail(std::size_t at, std::string reason) {
        // Columns count from 1, while scanner positions count from 0. The constant false result
        // lets callers report and refuse in one return statement.
        error->column = static_cast<int>(at) + 1;
        error->reason = std::move(reason);
        return false;
    }
    void skip_blanks() {
        while (i < text.size() && is_blank(text[i])) ++i;
    }
    bool at_end() {
        skip_blanks();
        return i >= text.size();
    }
    // The next significant character, upper-cased; 0 at the end.
    char peek() {
        // The blanks are passed for good, so afterwards text[i] is the character just returned, in
        // its original case. The character itself is not consumed.
        skip_blanks();
        return i < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])))
                               : '\0';
    }
    bool peek_digit() {
        skip_blanks();
        return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
    }
    // An unsigned number; blanks between its digits are ignored.
    bool number(int& value, const char* what) {
        skip_blanks();
        // Kept so that a number that is too large is reported at its first digit.
        std::size_t start = i;
        if (!peek_digit()) return fail(start, std::string("a number is expected for ") + what);
        long v = 0;
        while (peek_digit()) {
            v = v * 10 + (text[i] - '0');
            // Tested after every digit, so v cannot grow with the length of the text. Since
            // peek_digit passes blanks, "1 2" reads as 12.
            if (v > MAX_FORMAT_NUMBER) {
                return fail(start, std::string(what) + " is too large (at most " +
                                       std::to_string(MAX_FORMAT_NUMBER) + ")");
            }
            ++i;
        }
        value = static_cast<int>(v);
        return true;
    }
    bool positive(int& value, const char* what) {
        // The blanks are passed before the position is taken, so that an error points at the
        // number and not at the gap before it.
        std::size_t start = (skip_blanks(), i);
        if (!number(value, what)) return false;
        if (value == 0) return fail(start, std::string(what) + " must be at least 1");
        return true;
    }
};

// Reads the width and digits of a data descriptor whose letter has just been
// passed.
bool data_fields(Scanner& s, FormatNode& node) {
    switch (node.edit) {
        case Edit::I:
            if (!s.positive(node.w, "the width of I")) return false;
            // The minimum is optional. I5.3 gives w 5 and m 3, while I3.5 is refused because m
            // zeros and digits could not fit in w.
            if (s.peek() == '.') {
                ++s.i;
                std::size_t at = (s.skip_blanks(), s.i);
                if (!s.number(node.m, "the minimum digits of Iw.m")) return false;
                if (node.m > node.w) return s.fail(at, "Iw.m needs m not above w");
            }
            return true;
        case Edit::F: case Edit::E: case Edit::D: case Edit::G: {
            const char* width = node.edit == Edit::F ? "the width of F"
                              : node.edit == Edit::E ? "the width of E"
                              : node.edit == Edit::D ? "the width of D" : "the width of G";
            if (!s.positive(node.w, width)) return false;
            if (s.peek() != '.') return s.fail(s.i, "a decimal point and digits (w.d) are expected");
            ++s.i;
            if (!s.number(node.d, "the digits after the decimal point")) return false;
            // E12.4E3 gives w 12, d 4 and e 3. After F or D an E is left unread, and the parser
            // then reports a missing comma.
            if ((node.edit == Edit::E || node.edit == Edit::G) && s.peek() == 'E') {
                ++s.i;
                if (!s.positive(node.e, "the exponent digits")) return false;
            }
            return true;
        }
        case Edit::L:
            return s.positive(node.w, "the width of L");
        case Edit::Z:
            return s.positive(node.w, "the width of Z");
        case Edit::A:
            // The width of A may be left out, so the absence of a digit is no error here.
            if (s.peek_digit()) return s.positive(node.w, "the width of A");
            return true;
        default:
            return true;
    }
}

// Expects an upper-case letter, as peek returns it, and leaves edit alone when the letter is not a
// data descriptor.
bool data_letter(char c, Edit& edit) {
    switch (c) {
        case 'I': edit = Edit::I; return true;
        case 'F': edit = Edit::F; return true;
        case 'E': edit = Edit::E; return true;
        case 'D': edit = Edit::D; return true;
        case 'G': edit = Edit::G; return true;
        case 'L': edit = Edit::L; return true;
        case 'A': edit = Edit::A; return true;
        case 'Z': edit = Edit::Z; return true;
        default: return false;
    }
}

// A literal 'text' starting at the apostrophe under the scanner.
bool quoted_text(Scanner& s, Format& f, FormatNode& node) {
    std::size_t start = s.i++;
    node.edit = Edit::Text;
    // All literals share one string. A node keeps an offset and a length because a view into the
    // string could dangle when it grows.
    node.text_begin = f.texts.size();
    for (;;) {
        if (s.i >= s.text.size()) return s.fail(start, "the text is not closed by an apostrophe");
        // Read directly and not through peek, since blanks and lower case are significant inside a
        // text.
        char c = s.text[s.i++];
        if (c == '\'') {
            // 'DON''T' is stored as DON'T, with length 5.
            if (s.i < s.text.size() && s.text[s.i] == '\'') {
                ++s.i;  // a doubled apostrophe stands for one
            } else {
                break;
            }
        }
        f.texts += c;
    }
    node.text_length = f.texts.size() - node.text_begin;
    return true;
}

// One item that is not a parenthesis or separator; `count` is the number
// written before it, or -1.
bool item(Scanner& s, Format& f, int count, bool negative, std::size_t start, After& after) {
    FormatNode node;
    node.column = static_cast<int>(start) + 1;
    char c = s.peek();
    after = After::Item;
    if (count >= 0) {
        if (c == 'P') {
            ++s.i;
            node.edit = Edit::Scale;
            // The sign belongs to the scale factor alone, so -2P stores -2. A written 0P is valid,
            // unlike a zero count for the other descriptors.
            node.n = negative ? -count : count;
            f.nodes.push_back(node);
            after = After::Scale;
            return true;
        }
        if (negative) return s.fail(start, "a signed number must be followed by P");
        if (c == 'H') {
            ++s.i;
            if (count == 0) return s.fail(start, "nH needs n of at least 1");
            // The H has just been consumed, so s.i is at most the text size and the subtraction
            // cannot wrap. The n characters are taken raw, blanks, commas and parentheses
            // included: 3HA,B holds "A,B".
            if (s.text.size() - s.i < static_cast<std::size_t>(count)) {
                return s.fail(start, "nH needs n characters after the H");
            }
            node.edit = Edit::Text;
            node.text_begin = f.texts.size();
            node.text_length = static_cast<std::size_t>(count);
            f.texts.append(s.text.substr(s.i, node.text_length));
            s.i += node.text_length;
            f.nodes.push_back(node);
            return true;
        }
        if (c == 'X') {
            ++s.i;
            if (count == 0) return s.fail(start, "nX needs n of at least 1");
            node.edit = Edit::X;
            // The count goes into n and not into repeat, so 5X is one node that the cursor hands
            // out once.
            node.n = count;
            f.nodes.push_back(node);
            return true;
        }
        // Consumes nothing yet, so a refusal still points at the letter after the number.
        if (!data_letter(c, node.edit)) {
            return s.fail(s.i, c == '\0' ? std::string("a descriptor is expected after the number")
                                         : std::string("'") + s.text[s.i] +
                                               "' cannot take a repeat count");
        }
        if (count == 0) return s.fail(start, "a repeat count must be at least 1");
        node.repeat = count;
        ++s.i;
        if (!data_fields(s, node)) return false;
        f.nodes.push_back(node);
        return true;
    }
    if (c == '\'') {
        if (!quoted_text(s, f, node)) return false;
        f.nodes.push_back(node);
        return true;
    }
    if (data_letter(c, node.edit)) {
        ++s.i;
        if (!data_fields(s, node)) return false;
        f.nodes.push_back(node);
        return true;
    }
    // From here s.i stands past the character, which is why most errors below report start.
    ++s.i;
    switch (c) {
        case 'T': {
            char next = s.peek();
            const char* what = "the column of T";
            node.edit = Edit::T;
            // The second letter turns a column into a relative count: T5 stays T, while TL5 and
            // TR5 get their own kinds.
            if (next == 'L' || next == 'R') {
                ++s.i;
                node.edit = next == 'L' ? Edit::TL : Edit::TR;
                what = next == 'L' ? "the count of TL" : "the count of TR";
            }
            if (!s.positive(node.n, what)) return false;
            break;
        }
        case 'S': {
            char next = s.peek();
            node.edit = Edit::S;
            // S is complete by itself, so another letter is left for the parser's next round.
            if (next == 'P' || next == 'S') {
                ++s.i;
                node.edit = next == 'P' ? Edit::SP : Edit::SS;
            }
            break;
        }
        case 'B': {
            char next = s.peek();
            if (next != 'N' && next != 'Z') return s.fail(s.i, "BN or BZ is expected");
            ++s.i;
            node.edit = next == 'N' ? Edit::BN : Edit::BZ;
            break;
        }
        case 'X': return s.fail(start, "X needs a count (nX)");
        case 'P': return s.fail(start, "P needs a scale factor (kP)");
        case 'H': return s.fail(start, "H needs a count (nH)");
        case '\0': return s.fail(start, "the format is not closed by )");
        default:
            return s.fail(start, std::string("'") + s.text[start] + "' is not an edit descriptor");
    }
    f.nodes.push_back(node);
    return true;
}

}  // namespace

bool parse_format(std::string_view text, Format& f, FormatError& error) {
    // Clearing first allows an object to be used again. After a failure it holds nodes without the
    // final closing one, which the cursor needs in order to stop, so it must not be walked.
    f = Format{};
    Scanner s{text, 0, &error};
    if (s.peek() != '(') return s.fail(s.i, "a format begins with (");
    std::vector<int> open;  // indices of the open groups, outermost first
    FormatNode outer;
    outer.edit = Edit::Open;
    outer.column = static_cast<int>(s.i) + 1;
    f.nodes.push_back(outer);
    open.push_back(0);
    ++s.i;
    After after = After::Open;
    // The loop ends when the outer parenthesis closes; characters after that are not looked at.
    while (!open.empty()) {
        if (s.at_end()) return s.fail(text.size(), "the format is not closed by )");
        std::size_t start = s.i;
        char c = s.peek();
        if (c == ',') {
            // A comma after a slash or colon is accepted, so "/,I5" and "/I5" give the same nodes.
            if (after == After::Open || after == After::Comma) {
                return s.fail(start, "a descriptor is expected before the comma");
            }
            ++s.i;
            after = After::Comma;
            continue;
        }
        // Neither separator needs a comma before it: I5/I5 is complete as written.
        if (c == '/' || c == ':') {
            FormatNode node;
            node.edit = c == '/' ? Edit::Slash : Edit::Colon;
            node.column = static_cast<int>(start) + 1;
            f.nodes.push_back(node);
            ++s.i;
            after = After::Separator;
            continue;
        }
        if (c == ')') {
            if (after == After::Comma) return s.fail(start, "a descriptor is expected after the comma");
            int opening = open.back();
            // Only the outer group may be empty: "()" is a format, "(())" is not.
            if (after == After::Open && open.size() > 1) return s.fail(start, "a group is empty");
            FormatNode node;
            node.edit = Edit::Close;
            node.column = static_cast<int>(start) + 1;
            node.partner = opening;
            // The size before the push is the index the closing node is about to get, so this line
            // must come first.
            f.nodes[static_cast<std::size_t>(opening)].partner = static_cast<int>(f.nodes.size());
            f.nodes.push_back(node);
            ++s.i;
            open.pop_back();
            // With one group left open, the group just closed stood directly inside the outer one.
            // Later ones overwrite earlier ones, so (I5,2(F8.2),3(A4)) reverts to 3(A4); deeper
            // groups do not count.
            if (open.size() == 1) f.reversion = opening;  // the last top-level group so far
            after = After::Item;
            continue;
        }
        // An item: it needs a separator before it, except after kP for F, E,
        // D, G, which may carry a repeat count (1P3E12.4) but may not be a
        // group.
        bool needs_comma = after == After::Item || after == After::Scale;
        // -1 means that no number was written, which has to differ from a written 0: 0P is valid
        // but 0I5 is not.
        int count = -1;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            ++s.i;
            if (!s.number(count, "the scale factor")) return false;
            // The group branch below does not look at the sign, so without this test -3(I5) would
            // pass as a group repeated 3 times.
            if (s.peek() != 'P') return s.fail(start, "a signed number must be followed by P");
        } else if (s.peek_digit()) {
            if (!s.number(count, "the number")) return false;
        }
        char letter = s.peek();
        if (needs_comma) {
            // The letter is judged after any count, so 1P3E12.4 passes with E, while 1P2X and 1PI5
            // still need a comma.
            bool scaled_real = after == After::Scale &&
                               (letter == 'F' || letter == 'E' || letter == 'D' || letter == 'G');
            if (!scaled_real) return s.fail(start, "a comma is expected here");
        }
        if (letter == '(') {
            if (count == 0) return s.fail(start, "a repeat count must be at least 1");
            // The outer parenthesis is in this list too, so up to MAX_GROUP_DEPTH groups can be
            // open inside it.
            if (static_cast<int>(open.size()) > MAX_GROUP_DEPTH) {
                return s.fail(s.i, "groups are nested too deeply (at most " +
                                       std::to_string(MAX_GROUP_DEPTH) + " levels)");
            }
            FormatNode node;
            node.edit = Edit::Open;
            node.repeat = count < 0 ? 1 : count;
            node.column = static_cast<int>(start) + 1;
            // Taken before the push, the size is the index of the opening node added next.
            open.push_back(static_cast<int>(f.nodes.size()));
            f.nodes.push_back(node);
            ++s.i;
            after = After::Open;
            continue;
        }
        if (!item(s, f, count, negative, start, after)) return false;
    }
    return true;
}

// Opening and closing nodes are dealt with here and not returned. For (2(I5),A4) successive calls
// give I5, I5, A4 and then nullptr. The pointer refers into the format, which must stay unchanged
// while it is used.
const FormatNode* FormatCursor::next() {
    const std::vector<FormatNode>& nodes = format->nodes;
    const int last = static_cast<int>(nodes.size()) - 1;
    for (;;) {
        const FormatNode& node = nodes[static_cast<std::size_t>(pc)];
        switch (node.edit) {
            case Edit::Open:
                // The count is loaded on every entry, so an inner group runs in full again on each
                // pass of the group around it.
                groups.push_back({pc, node.repeat});
                ++pc;
                continue;
            case Edit::Close:
                // The position stays on the outer closing node, so further calls return nullptr
                // until revert moves it.
                if (pc == last) return nullptr;
                // A count of 3 falls to 2 and 1, jumping back each time, and leaves at 0 after
                // three passes.
                if (--groups.back().remaining > 0) {
                    // Resumes behind the opening node; going through it again would push the group
                    // a second time.
                    pc = groups.back().open + 1;
                } else {
                    groups.pop_back();
                    ++pc;
                }
                continue;
            default:
                // For 3I5 the first two calls return here with repeats at 1 and 2; the third falls
                // through, resets the counter and moves on. Testing the kind first leaves the
                // counter untouched for other nodes.
                if (is_data(node.edit) && ++repeats < node.repeat) return &node;
                repeats = 0;
                ++pc;
                return &node;
        }
    }
}

void FormatCursor::revert() {
    // The outer group is still on the stack when the end is reached. It need not be pushed again,
    // because its closing node returns before the stack is used.
    groups.clear();
    repeats = 0;
    // When this is an inner group, its opening node is walked again, so its repeat count applies
    // afresh.
    pc = format->reversion;
}

}  // namespace torvex::recio
