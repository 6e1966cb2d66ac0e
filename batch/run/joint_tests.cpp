/*
 * Tests each reference item over all the focal groups that hold it, once with the linking
 * constants taken as known and, where their error can be had, once more with that error counted
 * in. joint_tests first maps every pair's items to the reference's, then builds one covariance for
 * the constants of all groups, then runs the tests item by item in parallel, and last adjusts the
 * p-values over the items. It needs the pairs' outcomes already in place, since it takes their
 * final constants and anchors. mark_constrained_joint comes after it and rewrites statuses and
 * families.
 */
#include "run/joint_tests.hpp"

#include <map>
#include <optional>
#include <set>

#include "adjust/adjust.hpp"
#include "joint/polytomous.hpp"
#include "joint/wald.hpp"
#include "linking/joint_linking.hpp"
#include "parallel/pool.hpp"
#include "run/linked.hpp"

namespace torvex::batch {
namespace {

// An item's key across the groups: its label when every pair matched by
// label, else its number.
std::string item_key(const GroupsReading& r, std::size_t i, bool by_label) {
    // By number, items match by position alone: index 4 gives the key "5" in every group.
    return by_label ? r.groups.labels[i] : std::to_string(i + 1);
}

// The values are filled in by position, so their order must follow the order of JointResult's
// fields.
outcome::JointResult stored(const JointTest& t) {
    return {t.statistic, t.p_value, t.df, t.status};
}

// The member pointer picks which of an item's tests is adjusted. Every item keeps its place in
// both vectors, and an item whose test was not computed is flagged instead of removed, so the
// family lines up with `items`.
outcome::PFamily family_of(const std::vector<outcome::JointItem>& items,
                           outcome::JointResult outcome::JointItem::*test,
                           const linking::Settings& l) {
    std::vector<float> raw(items.size());
    std::vector<bool> computed(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        raw[i] = (items[i].*test).p_value;
        computed[i] = (items[i].*test).status == Status::Computed;
    }
    return adjust::family(raw, computed, l.adjust, l.alpha);
}

// The joint tests' p-value families over the items.
void fill_joint_families(const job::Job& job, outcome::GroupsOutcome& g) {
    // Each of the four tests is a family of its own, so adjusting one does not depend on the
    // others' p-values. The families are derived from the items alone and can be filled again
    // after statuses change.
    g.wald = family_of(g.joint, &outcome::JointItem::wald, job.linking);
    g.wald_linked = family_of(g.joint, &outcome::JointItem::wald_linked, job.linking);
    g.area = family_of(g.joint, &outcome::JointItem::area, job.linking);
    g.area_linked = family_of(g.joint, &outcome::JointItem::area_linked, job.linking);
}

// The covariance of every group's constants when some group is linked
// over polytomous anchors: each group's Jacobian over its mixed layout (a
// group linked over dichotomous anchors alone takes its own, whose layout
// is theirs), over every group's full matrix when every group has its
// covariance file (as each pair's error takes them), else over every
// group's own blocks.
std::vector<double> mixed_constants(const std::vector<PairReading>& pairs,
                                    const ReferenceReading& reference,
                                    const outcome::GroupsOutcome& g,
                                    const std::vector<LinkedError>& errors,
                                    const std::vector<std::vector<int>>& reference_number) {
    const Groups& ref = reference.reading.groups;
    const std::size_t G = pairs.size();
    std::vector<linking::MixedGroupCovariance> covariances(G);
    std::vector<linking::MixedFocalLinking> focal(G);
    // All or nothing: a single group without its full matrix puts every group, the reference
    // included, on item blocks, so the two kinds are not mixed in one covariance.
    bool full = ref.reference_covariance.has_value();
    for (const PairReading& p : pairs)
        full = full && p.reading.groups.reference_covariance && p.reading.groups.focal_covariance;
    for (std::size_t k = 0; k < G; ++k) {
        const Groups& groups = pairs[k].reading.groups;
        const MixedAnchorItems anchors =
            mixed_anchors(g.pairs[k].run, groups, g.pairs[k].linking->rounds.back().anchors);
        covariances[k] = full ? mixed_full(*groups.focal_covariance, groups)
                              : mixed_blocks(groups.focal, groups.focal_blocks, groups);
        // The Jacobian's columns and the layout set below must describe the same anchors, which is
        // why both come from the pair's last round.
        focal[k].jacobian =
            errors[k].mixed ? errors[k].mixed->error.jacobian : errors[k].items.error.jacobian;
        focal[k].layout = linking::parameter_layout(anchors.anchors);
        focal[k].focal_items = anchors.items;
        // Anchors are numbered from 1 within the pair, hence a - 1. If the pair's item 3 is the
        // reference's item 5, then a = 3 reads reference_number[k][2], which is 5.
        for (int a : anchors.items)
            focal[k].reference_items.push_back(reference_number[k][static_cast<std::size_t>(a - 1)]);
        // The address stays good because `covariances` got its full size at the start and does not
        // grow.
        focal[k].covariance = &covariances[k];
    }
    return linking::joint_linking(focal, full ? mixed_full(*ref.reference_covariance, ref)
                                              : mixed_blocks(ref.reference, ref.reference_blocks, ref))
        .constants;
}

// A polytomous item's joint tests over the groups holding it.
void polytomous_joint(const RunSettings& run, const Groups& ref, std::size_t r,
                      const std::vector<PairReading>& pairs, const outcome::GroupsOutcome& g,
                      const std::vector<LinkedError>& errors, const ConstantsCovariance& constants,
                      outcome::JointItem& item) {
    const PolytomousSettings settings = polytomous_settings(run, ref.models[r]);
    const PolytomousJointReference reference{ref.reference_items[r], ref.reference_blocks[r]};
    std::vector<PolytomousJointGroup> groups;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        // Zero means that this group does not hold the item; other values are item numbers from 1.
        if (item.items[k] == 0) continue;
        const auto i = static_cast<std::size_t>(item.items[k] - 1);
        const Groups& pair = pairs[k].reading.groups;
        const Equating& equating = g.pairs[k].run.equating;
        PolytomousJointGroup group;
        // The focal parameters go in already equated, whereas the covariance block goes in as
        // read, with A and K beside it.
        group.equated = equated_polytomous(pair.focal_items[i], equating);
        group.covariance = pair.focal_blocks[i];
        group.A = static_cast<double>(equating.A);
        group.K = static_cast<double>(equating.K);
        // The group's place among all pairs, not in `groups`. An item held by pairs 0 and 2 gives
        // two entries numbered 0 and 2, which keeps them pointing at the right constants in the
        // joint covariance.
        group.group = k;
        if (g.linked) group.linking = errors[k].polytomous_item(i, equating);
        groups.push_back(group);
    }
    item.wald = stored(polytomous_joint_wald(settings, reference, groups));
    // The linked versions differ by the extra argument, the covariance of all groups' constants,
    // and need the linking terms set above for each group.
    if (g.linked) item.wald_linked = stored(polytomous_joint_wald(settings, reference, groups, constants));
    if (g.areas) {
        item.area = stored(polytomous_joint_signed_area(settings, reference, groups));
        if (g.linked)
            item.area_linked =
                stored(polytomous_joint_signed_area(settings, reference, groups, constants));
    }
}

}  // namespace

void joint_tests(const job::Job& job, const std::vector<PairReading>& pairs,
                 const ReferenceReading& reference, outcome::GroupsOutcome& g) {
    const Groups& ref = reference.reading.groups;
    const std::size_t G = pairs.size();
    // Labels serve as keys only if the reference and every pair matched by label; one pair matched
    // by number puts them all on numbers.
    bool by_label = reference.reading.by_label;
    for (const PairReading& p : pairs) by_label = by_label && p.reading.by_label;
    std::map<std::string, std::size_t> of_key;
    // emplace keeps the first entry, so if a key occurs twice the earlier reference item holds it.
    for (std::size_t r = 0; r < ref.items(); ++r) of_key.emplace(item_key(reference.reading, r, by_label), r);

    // item_in[k][r]: the reference item r's index in pair k's outcome, or none.
    std::vector<std::vector<std::optional<std::size_t>>> item_in(
        G, std::vector<std::optional<std::size_t>>(ref.items()));
    std::vector<std::vector<int>> reference_number(G);  // pair item -> reference item (from 1)
    for (std::size_t k = 0; k < G; ++k) {
        const GroupsReading& r = pairs[k].reading;
        // New entries are 0, and a pair item with no counterpart in the reference keeps that 0,
        // which is not a valid number since real ones start at 1.
        reference_number[k].resize(r.groups.items());
        for (std::size_t i = 0; i < r.groups.items(); ++i) {
            const auto found = of_key.find(item_key(r, i, by_label));
            if (found == of_key.end()) continue;
            item_in[k][found->second] = i;
            reference_number[k][i] = static_cast<int>(found->second) + 1;
        }
    }

    const RunSettings& run = job.run;
    g.areas = run.has(Statistic::ESA);
    // The linking error of every pair's final constants, as its linking-aware
    // tests took it, and the covariance of all groups' constants.
    std::vector<LinkedError> errors(G);
    // Constants given by the job have no estimated error, and without matrices none can be
    // derived, so the linked tests are left out in both cases.
    g.linked = job.linking.method != linking::Method::Given && run.has_matrices;
    for (std::size_t k = 0; k < G && g.linked; ++k) {
        const outcome::Outcome& o = g.pairs[k];
        errors[k] = linked_error(o.linking->settings, o.run, pairs[k].reading.groups,
                                 o.linking->rounds.back());
        // One pair without an error switches the linked tests off for all groups and ends the
        // loop, so past this point `linked` means that every entry of `errors` is filled.
        g.linked = errors[k].error.has_value();
    }
    std::vector<double> constants;
    bool mixed = false;  // some group linked over polytomous anchors
    // A single group with polytomous anchors sends all groups through mixed_constants, because one
    // covariance has to cover every group's constants.
    for (std::size_t k = 0; k < G && g.linked; ++k) mixed = mixed || errors[k].mixed.has_value();
    if (g.linked && mixed) {
        constants = mixed_constants(pairs, reference, g, errors, reference_number);
        g.constants_covariance = constants;
    } else if (g.linked) {
        // The same rule as in mixed_constants: full matrices are used only if the reference and
        // every pair have them.
        bool full = ref.reference_covariance.has_value();
        for (const PairReading& p : pairs)
            full = full && p.reading.groups.reference_covariance && p.reading.groups.focal_covariance;
        std::vector<linking::GroupCovariance> covariances(G);
        std::vector<linking::FocalLinking> focal(G);
        for (std::size_t k = 0; k < G; ++k) {
            const Groups& groups = pairs[k].reading.groups;
            covariances[k] = group_covariance(groups.focal_covariance, groups.focal, full);
            focal[k].jacobian = errors[k].items.error.jacobian;
            focal[k].focal_anchors = g.pairs[k].linking->rounds.back().anchors;
            // Each focal anchor is paired with its reference item at the same position of the two
            // lists, which lets the groups' shared reference anchors be recognised by one
            // numbering.
            for (int a : focal[k].focal_anchors)
                focal[k].reference_anchors.push_back(reference_number[k][static_cast<std::size_t>(a - 1)]);
            focal[k].covariance = &covariances[k];
        }
        const linking::GroupCovariance reference_covariance =
            group_covariance(ref.reference_covariance, ref.reference, full);
        constants = linking::joint_linking(focal, reference_covariance).constants;
        g.constants_covariance = constants;
    }
    // Without linking the vector is empty, which does no harm because only the linked tests are
    // passed this object.
    const ConstantsCovariance constants_covariance{G, constants};

    g.joint.clear();
    // rows[j] is the reference index behind g.joint[j]. The two part ways once an item is skipped:
    // if of the items 0, 1, 2 no group holds item 1, rows is {0, 2} and g.joint[1] is reference
    // item 2.
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < ref.items(); ++r) {
        outcome::JointItem item;
        item.label = ref.labels[r].empty() ? std::to_string(r + 1) : ref.labels[r];
        item.items.assign(G, 0);
        for (std::size_t k = 0; k < G; ++k)
            if (item_in[k][r]) {
                // Stored from 1 so that the 0 assigned above can mean absent.
                item.items[k] = static_cast<int>(*item_in[k][r]) + 1;
                ++item.groups;
            }
        if (item.groups == 0) continue;
        rows.push_back(r);
        g.joint.push_back(std::move(item));
    }
    if (run.has_matrices) {
        // Each call writes to its own g.joint[j] and only reads the rest, so the calls need no
        // lock. The vector must keep its size while they run.
        parallel::for_each(rows.size(), 64, [&](std::size_t j) {
            outcome::JointItem& item = g.joint[j];
            if (ref.polytomous(rows[j])) {
                polytomous_joint(run, ref, rows[j], pairs, g, errors, constants_covariance, item);
                return;
            }
            const ItemParameters reference_item = ref.reference.item(rows[j]);
            std::vector<JointGroup> groups;
            for (std::size_t k = 0; k < G; ++k) {
                if (item.items[k] == 0) continue;
                const auto i = static_cast<std::size_t>(item.items[k] - 1);
                JointGroup group;
                // Taken from the pair's outcome and not from its reading, unlike the polytomous
                // case, which equates the focal item itself.
                group.focal = g.pairs[k].focal.item(i);
                group.equating = g.pairs[k].run.equating;
                group.group = k;
                if (g.linked) group.linking = errors[k].item(i);
                groups.push_back(group);
            }
            item.wald = stored(joint_wald(run, reference_item, groups));
            if (g.linked)
                item.wald_linked =
                    stored(joint_wald(run, reference_item, groups, constants_covariance));
            if (g.areas) {
                item.area = stored(joint_signed_area(run, reference_item, groups));
                if (g.linked)
                    item.area_linked =
                        stored(joint_signed_area(run, reference_item, groups, constants_covariance));
            }
        });
    }
    // Done after the parallel loop because a family needs the p-values of all items. Without
    // matrices it still runs, over items whose tests were never filled in.
    fill_joint_families(job, g);
}

void mark_constrained_joint(const job::Job& job, outcome::GroupsOutcome& g) {
    std::vector<std::set<int>> shared(g.pairs.size());
    for (std::size_t k = 0; k < g.pairs.size(); ++k) {
        // Nothing has been changed yet at this point, so one pair without a likelihood-ratio
        // record leaves all joint results as they were.
        if (!g.pairs[k].likelihood_ratio) return;
        shared[k].insert(g.pairs[k].likelihood_ratio->shared.begin(),
                         g.pairs[k].likelihood_ratio->shared.end());
    }
    for (outcome::JointItem& item : g.joint) {
        bool anchor = item.groups > 0;
        // An item counts as constrained only if every group holding it shares it. With items {3,
        // 0, 7}, 3 must be in shared[0] and 7 in shared[2], while the middle group has no say.
        for (std::size_t k = 0; k < g.pairs.size() && anchor; ++k)
            anchor = item.items[k] == 0 || shared[k].count(item.items[k]) > 0;
        if (!anchor) continue;
        for (outcome::JointResult* test : {&item.wald, &item.wald_linked, &item.area, &item.area_linked})
            if (test->status == Status::Computed || test->status == Status::NotANumber)
                test->status = Status::ConstrainedEqual;
    }
    // The relabelled tests no longer count as computed, so the families are built anew; otherwise
    // the adjusted p-values would still reckon with them.
    fill_joint_families(job, g);
}

}  // namespace torvex::batch
