// The SVG writer escapes every attribute value and text it writes, and
// nests elements as they are opened and closed.
#include <gtest/gtest.h>

#include <sstream>

#include "html/svg.hpp"

namespace torvex::html {
namespace {

TEST(SvgWriter, EscapesAttributesAndTextAndNestsElements) {
    std::ostringstream out;
    SvgWriter svg(out);
    svg.open("a", {{"href", "#item-\"1\""}})
        .open("text", {{"class", "panel-name"}, {"x", plain(860.0)}, {"y", plain(1.0 / 3)}})
        .text("Q<1> & 'b'")
        .element("tspan", {{"x", "1092"}}, "no value")
        .close("text")
        .close("a")
        .newline()
        .empty("line", {{"class", ""}, {"x1", "0.00"}});
    EXPECT_EQ(out.str(),
              "<a href=\"#item-&quot;1&quot;\"><text class=\"panel-name\" x=\"860\" y=\"0.333333\">"
              "Q&lt;1&gt; &amp; &#39;b&#39;<tspan x=\"1092\">no value</tspan></text></a>\n"
              "<line class=\"\" x1=\"0.00\"/>");
}

}  // namespace
}  // namespace torvex::html
