// TOML documents in ASCII: every character beyond ASCII in a text is
// written as a \u escape (literal texts become basic ones), and replaced in
// comments, before toml++ sees the document.  The parser of toml++ 3.3 can
// reach an undefined path when it asks whether a character beyond ASCII is
// blank, which it does in several places; a document that holds none
// cannot go there.  Characters beyond ASCII anywhere else (outside texts
// and comments) are a syntax error of TOML, reported here.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::job {

struct AsciiDocument {
    std::string text;     // the document in ASCII, meaning the same
    int bad_line = 0;     // where the document cannot be read (0: it can)
    int bad_column = 0;
    std::string reason;

    // The column in the original line of a column in `text`: escapes make
    // lines longer.
    int original_column(int line, int column) const;

    // Per line: (first column in `text` after a lengthening, total length
    // added up to there).
    std::map<int, std::vector<std::pair<int, int>>> shifts;
};

AsciiDocument ascii_document(std::string_view document);

}  // namespace torvex::job
