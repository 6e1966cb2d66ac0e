/*
 * Turns the anchors a user named into item numbers, and item numbers into the parameter lists of
 * both groups. Names are resolved one at a time, and the first bad one throws an error carrying
 * its position in the user's list. Item numbers count from 1 and become column offsets only when
 * parameters are gathered. Both gathering overloads share one template, so the model's
 * substitutions for a and c are the same for float and double columns.
 */
#include "linking/anchors.hpp"

#include <algorithm>

#include "linking/error.hpp"

namespace torvex::linking {

namespace {

// Quotes labels but not numbers, so a message keeps the label "5" apart from number 5.
std::string shown(const AnchorName& name) {
    return name.label.empty() ? "number " + std::to_string(name.number) : "\"" + name.label + "\"";
}

// Gathers the anchors' parameters from columns of any floating type.
template <class Column>
AnchorParameters gather(ModelKind model, const Column& aY, const Column& bY, const Column& cY,
                        const Column& aX, const Column& bX, const Column& cX,
                        std::span<const int> items) {
    AnchorParameters p;
    for (int item : items) {
        // Every item must lie between 1 and the length of the columns that are read.
        const auto i = static_cast<std::size_t>(item - 1);
        const bool one = model == ModelKind::OneParameter;
        const bool no_c = one || model == ModelKind::TwoParameter;
        // The column is indexed only when the model has its own a, so a one-parameter run never
        // touches it. The c columns below are guarded in the same way, which is why they may be
        // empty.
        p.aY.push_back(one ? 1.0 : static_cast<double>(aY[i]));
        p.aX.push_back(one ? 1.0 : static_cast<double>(aX[i]));
        p.bY.push_back(static_cast<double>(bY[i]));
        p.bX.push_back(static_cast<double>(bX[i]));
        const double c1 = no_c ? 0.0 : static_cast<double>(cY[i]);
        p.cY.push_back(c1);
        // Only a free c reads the focal column. Under a fixed c, a reference value of 0.2 is used
        // for both groups whatever the focal column holds.
        p.cX.push_back(model == ModelKind::ThreeParameterFreeC ? static_cast<double>(cX[i]) : c1);
    }
    return p;
}

}  // namespace

std::vector<int> resolve_anchors(std::span<const std::string> labels,
                                 std::span<const AnchorName> names) {
    const int count = static_cast<int>(labels.size());
    std::vector<int> items;
    if (names.empty()) {
        for (int i = 1; i <= count; ++i) items.push_back(i);
        return items;
    }
    for (std::size_t at = 0; at < names.size(); ++at) {
        const AnchorName& name = names[at];
        const int index = static_cast<int>(at);
        int item = 0;
        if (name.label.empty()) {
            item = name.number;
        } else {
            const auto first = std::find(labels.begin(), labels.end(), name.label);
            if (first != labels.end()) {
                // The second search starts just past the first match, so a label shared by several
                // items is refused only when an anchor uses it.
                if (std::find(first + 1, labels.end(), name.label) != labels.end()) {
                    throw Error(Fault::UnknownAnchor,
                                "anchor " + shown(name) + " is the label of more than one item",
                                index);
                }
                // Converts an offset to an item number: a match on the second label has offset 1
                // and gives item 2.
                item = static_cast<int>(first - labels.begin()) + 1;
            } else {
                // A text names a label only: "5" is not item 5, which is
                // written as the number 5.
                const bool labelled = std::any_of(labels.begin(), labels.end(),
                                                  [](const std::string& l) { return !l.empty(); });
                throw Error(Fault::UnknownAnchor,
                            "anchor " + shown(name) + " is no item's label (" +
                                (labelled ? "labels are compared exactly"
                                          : "the files give the items no labels") +
                                "; an item number is written without quotes)",
                            index);
            }
        }
        // Catches numbers given directly: with 20 items, both 0 and 21 are refused. An item found
        // by label is already in range.
        if (item < 1 || item > count) {
            throw Error(Fault::UnknownAnchor,
                        "anchor " + shown(name) + " names no item (the run has " +
                            std::to_string(count) + " items)",
                        index);
        }
        // A label and a number may name one item ("I1" and 1).
        const auto earlier = std::find(items.begin(), items.end(), item);
        // Each accepted name adds exactly one entry, so a position in items is also the position
        // of its name. The message relies on this to quote the earlier anchor.
        if (earlier != items.end()) {
            throw Error(Fault::UnknownAnchor,
                        "anchors " + shown(names[static_cast<std::size_t>(earlier - items.begin())]) +
                            " and " + shown(name) + " both name item " + std::to_string(item) +
                            "; name each anchor once",
                        index);
        }
        items.push_back(item);
    }
    // Sorting has to wait until all names are resolved, because reordering earlier would break the
    // match between items and names.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

AnchorParameters anchor_parameters(ModelKind model, const GroupParameters& reference,
                                   const GroupParameters& focal, std::span<const int> items) {
    return gather(model, reference.a, reference.b, reference.c, focal.a, focal.b, focal.c, items);
}

AnchorParameters anchor_parameters(ModelKind model, const GroupValues& reference,
                                   const GroupValues& focal) {
    std::vector<int> items;
    // Takes every item, counted from the reference's b column, which is read under every model.
    // The other columns that the model reads must be at least as long.
    for (std::size_t i = 1; i <= reference.b.size(); ++i) items.push_back(static_cast<int>(i));
    return gather(model, reference.a, reference.b, reference.c, focal.a, focal.b, focal.c, items);
}

}  // namespace torvex::linking
