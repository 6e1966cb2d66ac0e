// How deeply a TOML document nests, found from its bytes before any parser
// sees it: the parser descends once per level of a table header's dotted
// name, a key's dotted name, an array and an inline table, so a document
// that nests deep enough runs it out of stack.
#pragma once

#include <string_view>

namespace torvex::job {

struct Nesting {
    int depth = 0;   // the deepest level found, or the first beyond `limit`
    int line = 0;    // where that level is reached (from 1)
    int column = 0;
};

// The document's deepest level, counting each part of a table header's
// name, each part of a key's name, and each array and inline table a value
// opens; a value at the top holds level 1 ("title = 1"), "[a.b] c = [1]"
// level 4.  The scan stops at the first level beyond `limit`.  Texts and
// comments are passed over as TOML reads them; what is not TOML is left to
// the parser.
Nesting document_nesting(std::string_view document, int limit);

}  // namespace torvex::job
