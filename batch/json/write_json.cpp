/*
 * Turns an Outcome into one JSON document, written to a stream piece by piece. write_json gathers
 * the run-wide objects from small builders into a head with an empty item list, prints it, cuts
 * the text at that list and streams the items into the gap. Items become text in parallel, block
 * by block, which works because item() and its helpers only read the outcome and return fresh
 * values. Single-precision values go through number(), which fixes how they are spelled. Linking
 * and replication that did not take place are null in the head, while the calibration and
 * likelihood_ratio keys are left out.
 */
#include "json/write_json.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "numeric/shortest.hpp"
#include "outcome/fields.hpp"
#include "parallel/pool.hpp"

namespace torvex::json {
namespace {

using nlohmann::ordered_json;
using outcome::Outcome;

// A missing text becomes null, not an absent key, so the outputs object has the same five keys in
// every run.
ordered_json optional_text(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

// Echoes one group's parameter file. The format key appears only for the record form and the
// covariance key only when a file was named; both are absent otherwise, not null, which differs
// from how optional_text treats a missing output.
ordered_json input(const outcome::InputEcho& file) {
    ordered_json j;
    j["file"] = file.path;
    j["form"] = file.form;
    if (file.form == "record") j["format"] = file.format;
    j["skip"] = file.skip;
    if (!file.covariance.empty()) j["covariance"] = file.covariance;
    return j;
}

// Called twice for one document, for job.model and for the top-level model, so a key added here
// shows up in both places. The name and the parameter facts come from the run, the word for the
// covariances from the job.
ordered_json model(const Outcome& o) {
    ordered_json j;
    j["name"] = parameters_name(o.run.model);
    j["parameters"] = model_info(o.run.model).parameters;
    j["fixed_c"] = model_info(o.run.model).fixed_c;
    j["matrices"] = o.run.has_matrices;
    j["covariances"] = o.job.covariances;
    return j;
}

// Mixes two sources: paths, files and outputs come from o.job, while D, the constants and the
// interval are the values held by o.run. A change to how the run settles those values therefore
// also changes what is shown under job.
ordered_json job(const Outcome& o) {
    ordered_json j;
    j["path"] = o.job.path;
    j["title"] = o.title;
    j["model"] = model(o);
    j["D"] = number(o.run.D);
    // The item count is optional in the job; null says that it was not given, which is different
    // from a count of zero.
    j["items"] = o.job.items ? ordered_json(*o.job.items) : ordered_json(nullptr);
    j["reference"] = input(o.job.reference);
    j["focal"] = input(o.job.focal);
    j["equating"] = {{"a", number(o.run.equating.A)}, {"k", number(o.run.equating.K)}};
    // The inner braces stay an array of two numbers. The library makes an object from a braced
    // list only when each element is itself a pair that starts with a string, as the outer braces
    // here do with theta.
    j["interval"] = {{"theta", {number(o.run.theta_low), number(o.run.theta_high)}}};
    j["outputs"] = {{"report", optional_text(o.job.report)},
                    {"csv", optional_text(o.job.csv)},
                    {"json", optional_text(o.job.json)},
                    {"html", optional_text(o.job.html)},
                    {"pdf", optional_text(o.job.pdf)}};
    return j;
}

// A round's (or the final) standard errors of A and K, null without them.
ordered_json standard_errors(const std::optional<linking::ConstantsError>& e) {
    // Covers both a round's error and the final one, so that the two have the same keys. The
    // values are passed on without number(), so they are not narrowed to single precision.
    if (!e) return nullptr;
    return {{"A", e->se_A},
            {"K", e->se_K},
            {"cov_AK", e->cov_AK},
            {"from", e->full_matrices ? "covariance files" : "items' blocks"}};
}

// Describes how A and K were linked: the settings first, then one entry per round, then the final
// state. Returns null when the constants were not linked. When they were, the list of rounds must
// not be empty, because the named anchors are read from its first entry.
ordered_json linking_record(const Outcome& o) {
    if (!o.linking) return nullptr;
    const linking::Settings& settings = o.linking->settings;
    ordered_json j;
    j["method"] = linking::method_word(settings.method);
    // Haebara and Stocking-Lord are the two methods for which a criterion is described; any other
    // method gets a null there. A new method that minimises a criterion has to be added to this
    // test, or its settings will not show in the output.
    const bool curves = settings.method == linking::Method::Haebara ||
                        settings.method == linking::Method::StockingLord;
    if (curves) {
        const linking::Criterion& c = settings.criterion;
        // Gauss-Hermite fixes its own points and weights: no range, no
        // weights word.
        const bool grid = c.rule == linking::Rule::Grid;
        j["criterion"] = {{"quadrature", linking::rule_word(c.rule)},
                          {"points", c.points},
                          {"range", grid ? ordered_json{c.lo, c.hi} : ordered_json(nullptr)},
                          {"weights", grid ? ordered_json(c.normal_weights ? "normal" : "equal")
                                           : ordered_json(nullptr)},
                          {"symmetric", c.symmetric}};
    } else {
        j["criterion"] = nullptr;
    }
    // The first round links on the anchors as named. Later rounds may link on fewer, so taking the
    // list from the last round would hide what purification removed.
    j["anchors"] = o.linking->rounds.front().anchors;
    // The outputs' level and adjustment, beside purification's own.
    j["alpha"] = settings.alpha;
    j["adjust"] = linking::adjustment_word(settings.adjust);
    if (settings.purify.enabled) {
        const linking::Purification& p = settings.purify;
        // The statistic and the threshold are optional and are dereferenced only after a test;
        // each becomes null on its own, whatever the other holds.
        j["purify"] = {{"statistic", p.statistic ? ordered_json(linking::statistic_word(*p.statistic))
                                                 : ordered_json(nullptr)},
                       {"alpha", p.alpha},
                       {"adjust", linking::adjustment_word(p.adjust)},
                       {"threshold", p.threshold ? ordered_json(*p.threshold) : ordered_json(nullptr)},
                       {"max_rounds", p.max_rounds}};
    } else {
        j["purify"] = nullptr;
    }
    // Starts as an empty array, and the rounds are appended in the order in which they were run,
    // so a round's position is its number, counted from 0.
    ordered_json rounds = ordered_json::array();
    for (const outcome::LinkingRound& round : o.linking->rounds) {
        rounds.push_back({{"A", round.A},
                          {"K", round.K},
                          {"criterion", round.criterion},
                          {"iterations", round.iterations},
                          {"anchors", round.anchors},
                          {"flagged", round.flagged},
                          {"standard_errors", standard_errors(round.error)}});
    }
    j["rounds"] = rounds;
    // Tells whether the rounds came to rest, which the list of rounds alone does not say: a run
    // can also end because max_rounds was reached.
    j["settled"] = o.linking->settled;
    // The final constants' standard errors by the delta method, with
    // matrices only.
    j["standard_errors"] = standard_errors(o.linking->error);
    return j;
}

// The run's replication settings: the draws, the seed and the null; and
// which covariance each group's draws came from, with their redraws.
ordered_json replication_settings(const Outcome& o) {
    // The key stays in the head as null for a run without replication. Drawing holds one entry per
    // group, the reference at 0 and the focal group at 1, and the lines below rely on that order
    // for both covariance and redraws.
    if (!o.replication) return nullptr;
    const replication::Settings& s = o.replication->settings;
    const replication::Drawing& d = o.replication->drawing;
    return {{"draws", s.draws},
            {"seed", s.seed},
            {"null", replication::null_word(s.null)},
            {"relink", s.relink},
            {"alpha", s.alpha},
            {"covariance",
             {{"reference", replication::covariance_word(d[0].covariance)},
              {"focal", replication::covariance_word(d[1].covariance)}}},
            {"redraws", {{"reference", d[0].redraws}, {"focal", d[1].redraws}}}};
}

// Item i's replication: each replicated index's fields.
ordered_json item_replication(const Outcome& o, std::size_t i) {
    // Starts as an object so that an item for which there are no replicated indices shows {} and
    // not null.
    ordered_json j = ordered_json::object();
    for (const replication::IndexInfo& info : outcome::replicated_indices(o)) {
        // The two lookups run in opposite order: items is indexed by item and then by index, while
        // a family is chosen by index and holds its adjusted values and flags by item.
        const replication::IndexReplication& r = o.replication->items[i][info.index];
        const outcome::PFamily& family = o.replication->families[static_cast<int>(info.index)];
        const bool computed = r.status == outcome::Status::Computed;
        ordered_json x;
        // The keys and their order come from the REPLICATION_FIELDS table, and the switch only
        // supplies the values. It has no default, so a field added to the table without a case
        // here would be left out of the JSON without an error.
        for (const outcome::ReplicationFieldName& f : outcome::REPLICATION_FIELDS) {
            using F = outcome::ReplicationField;
            switch (f.field) {
                case F::P: x[f.json] = computed ? number(r.p) : ordered_json(nullptr); break;
                case F::PAdjusted:
                    // Narrowed to float so that number() prints it in the same short form as the
                    // unadjusted p-value beside it.
                    x[f.json] = computed ? number(static_cast<float>(family.adjusted[i]))
                                         : ordered_json(nullptr);
                    break;
                case F::Cutoff:
                    x[f.json] = computed ? number(r.cutoff) : ordered_json(nullptr);
                    break;
                case F::Flag:
                    x[f.json] = computed ? ordered_json(bool(family.flagged[i]))
                                         : ordered_json(nullptr);
                    break;
                // Status and draws are written whatever the outcome, since they explain the nulls
                // in the other fields.
                case F::Status: x[f.json] = outcome::status_name(r.status); break;
                case F::Draws: x[f.json] = r.draws; break;
            }
        }
        j[info.name] = x;
    }
    return j;
}

// Writes item i's parameters in one group. RECORD_ORDER fixes the order of the keys, and model_has
// drops those that the model, or a run without matrices, does not have: such a parameter has no
// key, where a null would mean that the value is not a number.
ordered_json group(const Outcome& o, const GroupParameters& group, std::size_t i) {
    ordered_json j = ordered_json::object();
    for (Parameter p : RECORD_ORDER) {
        if (model_has(o.run.model, o.run.has_matrices, p)) j[parameter_name(p)] = number(group[p][i]);
    }
    return j;
}

// The ability distribution of the DFIT indices and the test's DTF.
ordered_json dfit_record(const Outcome& o) {
    const outcome::DfitRecord& d = o.dfit;
    ordered_json j;
    j["ability"] = ability_source_word(d.settings.source);
    // The two ability sources share only the ability key. A normal distribution is described by
    // its settings and by its moments after equating, a file by its name, column and counts. Under
    // the normal source points is the number of quadrature points from the settings, while
    // d.points below is written as the number of estimates read from the file.
    if (d.settings.source == AbilitySource::Normal) {
        j["mean"] = d.settings.mean;
        j["sd"] = d.settings.sd;
        j["points"] = d.settings.points;
        // settings.mean and settings.sd are on the focal scale; these two are on the reference
        // scale, A*mean + K and A*sd. With mean 0, sd 1, A = 1.1 and K = 0.2 they are 0.2 and 1.1.
        j["reference_mean"] = d.mean;
        j["reference_sd"] = d.sd;
    } else {
        j["file"] = d.settings.file;
        j["column"] = d.settings.column;
        j["scale"] = d.settings.focal_scale ? "focal" : "reference";
        j["estimates"] = d.points;
        j["missing"] = d.missing;
    }
    j["items"] = d.items;
    // The replication entry is put in as null first and filled below when the run has one. The key
    // therefore exists in each document and keeps its place after status.
    j["dtf"] = {{"value", outcome::values_shown(d.dtf) ? number(d.DTF) : ordered_json(nullptr)},
                {"status", outcome::status_name(d.dtf)},
                {"replication", nullptr}};
    if (o.replication) {
        const replication::IndexReplication& r = o.replication->dtf;
        // DTF's replication has a status of its own, apart from that of DTF itself: the observed
        // value can be shown while the p-value and the cutoff are null.
        const bool computed = r.status == outcome::Status::Computed;
        j["dtf"]["replication"] = {{"p", computed ? number(r.p) : ordered_json(nullptr)},
                                   {"cutoff", computed ? number(r.cutoff) : ordered_json(nullptr)},
                                   {"draws", r.draws},
                                   {"status", outcome::status_name(r.status)}};
    }
    return j;
}

// Declared ahead because item() calls it and its definition comes after calibrations(), whose
// object has the same two group keys.
ordered_json item_calibrations(const Outcome& o, std::size_t i);

// Builds the complete object of item i: its identity, the parameters of both groups, each
// statistic and then the parts that depend on the kind of run. write_json calls it from several
// threads at once, so it must go on reading the outcome without changing it. The index counts from
// 0 and must be below o.status.size(); apart from labels and the covariance matrices, the columns
// are read without a bounds check.
ordered_json item(const Outcome& o, std::size_t i) {
    ordered_json j;
    j["number"] = i + 1;
    // The labels may be missing or fewer than the items; the key is then written with an empty
    // string, so a reader can rely on it being there.
    j["label"] = i < o.labels.size() ? o.labels[i] : std::string();
    const bool polytomous = o.is_polytomous_item(i);
    // These two keys appear in a test that has polytomous items, and there for the dichotomous
    // items as well, which count as two categories. In a purely dichotomous test they would say
    // nothing beyond the run's model, so they are left out.
    if (o.polytomous) {
        j["model"] = item_model_name(o.polytomous->models[i]);
        j["categories"] = polytomous ? o.polytomous->reference[i].categories() : 2;
    }
    if (polytomous) {
        // A polytomous item's parameters: its slope and the array of its
        // steps b1..bm, in each group and the focal ones equated.
        auto steps = [](const PolytomousItem& x) {
            ordered_json g;
            // The value is cast to float before number(), so that it is printed by the same
            // shortest-form rule as the parameters of a dichotomous item.
            g["a"] = number(static_cast<float>(x.a));
            g["b"] = ordered_json::array();
            // The steps are counted from 1 up to and including x.steps, so an item with three
            // steps gives an array b of three numbers.
            for (int k = 1; k <= x.steps; ++k) g["b"].push_back(number(static_cast<float>(x.parameter(k))));
            return g;
        };
        // With matrices, each group's sampling covariance of (a, b1..bm),
        // an array of its rows.
        auto with_matrix = [&](ordered_json g, const PolytomousItem& x,
                               const std::vector<std::vector<double>>& matrices) {
            // Without a matrix for this item the object is returned as it came, so the matrix key
            // is absent and not null.
            if (!o.run.has_matrices || i >= matrices.size()) return g;
            const auto n = static_cast<std::size_t>(x.parameters());
            // The matrix is stored flat, row after row, so its length has to be n * n. For n = 4
            // that is 16 values, and row 1, column 2 is at 1 * 4 + 2 = 6. A list of another
            // length, an empty one included, is left out; reading it with this formula could run
            // past its end.
            if (matrices[i].size() != n * n) return g;
            ordered_json rows = ordered_json::array();
            for (std::size_t r = 0; r < n; ++r) {
                ordered_json row = ordered_json::array();
                for (std::size_t c = 0; c < n; ++c)
                    row.push_back(number(static_cast<float>(matrices[i][r * n + c])));
                rows.push_back(std::move(row));
            }
            g["matrix"] = std::move(rows);
            return g;
        };
        j["reference"] = with_matrix(steps(o.polytomous->reference[i]), o.polytomous->reference[i],
                                     o.polytomous->reference_covariance);
        j["focal"] = with_matrix(steps(o.polytomous->focal[i]), o.polytomous->focal[i],
                                 o.polytomous->focal_covariance);
        // The equated parameters are written without a matrix, since the covariances held here
        // belong to each group's own parameters.
        j["focal_equated"] = steps(o.polytomous->focal_equated[i]);
    } else {
        j["reference"] = group(o, o.reference, i);
        j["focal"] = group(o, o.focal, i);
        ordered_json equated = ordered_json::object();
        // The equated slope is shown only when the model has an a. The equated difficulty is
        // written for each dichotomous item, since every model here has a b.
        if (model_has(o.run.model, o.run.has_matrices, Parameter::A))
            equated["a"] = number(o.focal_a_equated[i]);
        equated["b"] = number(o.focal_b_equated[i]);
        j["focal_equated"] = equated;
    }
    // One table drives the statistics: it names each one's value columns, its class column, its p
    // column and its family. The keys of an entry therefore depend on the statistic, not on the
    // item, and an item lacking a value gets null under the same key.
    for (const outcome::StatisticFields& s : outcome::statistic_fields()) {
        const outcome::Status status = outcome::status_of(o, i, s.statistic);
        const bool shown = outcome::values_shown(status);
        ordered_json stat;
        for (const outcome::ValueField& v : s.values) {
            // A value needs three things: a status under which values are shown, matrices in the
            // run unless the value does without them, and, for a polytomous item, a value that is
            // defined for such items. A variance in a run without matrices is thus null even when
            // the area beside it is shown.
            const bool computed = shown && (o.run.has_matrices || !v.needs_matrices) &&
                                  (v.polytomous || !polytomous);
            // The table stores pointers to members, so results.*column picks the column and [i]
            // the item in it. The parentheses are needed because [] binds tighter than .* does.
            stat[v.json] = computed ? number((o.results.*v.column)[i]) : ordered_json(nullptr);
        }
        // A statistic without a class column gets no class key at all. The class is also tied to
        // the Computed status itself, not to the wider question of whether values are shown.
        if (s.category != nullptr)
            stat["class"] = status == outcome::Status::Computed
                                ? ordered_json(ets_class_name((o.results.*s.category)[i]))
                                : ordered_json(nullptr);
        // As with the class, the p fields exist only for a statistic that has a test. Whether the
        // numbers are shown is decided by p_shown and by the matrices, apart from the choice made
        // for the values above, so an item can have a value and still a null p.
        if (s.p != nullptr) {
            const bool p = o.run.has_matrices && outcome::p_shown(status);
            // The family is reached through a pointer to member that is used only inside this
            // branch, so a table entry with a p column must also name its family.
            const outcome::PFamily& family = o.*s.family;
            stat["p"] = p ? number((o.results.*s.p)[i]) : ordered_json(nullptr);
            stat["p_adjusted"] = p ? number(static_cast<float>(family.adjusted[i])) : ordered_json(nullptr);
            stat["flagged"] = p ? ordered_json(bool(family.flagged[i])) : ordered_json(nullptr);
        }
        stat["status"] = outcome::status_name(status);
        j[outcome::statistic_name(s.statistic)] = stat;
    }
    // Both keys are written only when A and K were linked; with given constants no item has the
    // role of an anchor.
    if (o.linking) {
        j["anchor"] = outcome::is_anchor(o, i);
        j["purified"] = outcome::is_purified(o, i);
    }
    if (o.replication) j["replication"] = item_replication(o, i);
    // One calibrated group is enough for the key to appear; the other group is then null inside
    // it.
    if (o.calibrations[0] || o.calibrations[1]) j["calibration"] = item_calibrations(o, i);
    if (const auto& lr = o.likelihood_ratio) {
        // A single test governs the whole entry: G2 is hidden together with its p-value, adjusted
        // p-value and flag. The degrees of freedom, the status and the message are written in any
        // case.
        const bool shown = outcome::p_shown(lr->status[i]);
        j["likelihood_ratio"] = {
            {"g2", shown ? number(lr->g2[i]) : ordered_json(nullptr)},
            {"df", lr->df[i]},
            {"p", shown ? number(lr->p[i]) : ordered_json(nullptr)},
            {"p_adjusted", shown ? number(static_cast<float>(lr->family.adjusted[i])) : ordered_json(nullptr)},
            {"flagged", shown ? ordered_json(bool(lr->family.flagged[i])) : ordered_json(nullptr)},
            {"status", outcome::status_name(lr->status[i])},
            {"message", lr->messages[i]}};
    }
    return j;
}

// The groups' calibrations from their responses, by group (null for a
// group given by its parameters).
ordered_json calibrations(const Outcome& o) {
    ordered_json j;
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        // Position 0 is the reference group and the other position the focal one, the same order
        // as in Drawing. item_calibrations repeats this mapping, and the two must agree for an
        // item's figures to match the group's record.
        const char* name = g == 0 ? "reference" : "focal";
        // A group given by its parameters has no record; it gets a null and the loop goes on, so
        // both group keys are present whenever calibration is.
        if (!o.calibrations[g]) {
            j[name] = nullptr;
            continue;
        }
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        j[name] = {{"responses", c.responses},
                   {"items", c.items},
                   {"persons", c.persons},
                   {"rows", c.rows},
                   {"empty_rows", c.empty_rows},
                   {"points", c.points},
                   {"cycles", c.cycles},
                   {"status", c.status},
                   {"log_likelihood", c.log_likelihood},
                   {"aic", c.aic},
                   {"bic", c.bic},
                   {"condition_number", std::isfinite(c.condition_number)
                                            ? ordered_json(c.condition_number)
                                            : ordered_json(nullptr)},
                   {"covariance", c.covariance},
                   {"seconds", c.seconds},
                   {"messages", c.messages},
                   {"item_fit", {{"persons", c.fit_persons},
                                 {"rows_incomplete", c.fit_rows_incomplete}}}};
    }
    return j;
}

// Item i's standard errors and status in each calibrated group.
ordered_json item_calibrations(const Outcome& o, std::size_t i) {
    // Follows the shape of calibrations(), with both group keys and null for a group without a
    // record, but holds item i's own figures. The columns of the record are read at i without a
    // check, so a record must cover each item of the run.
    ordered_json j;
    for (std::size_t g = 0; g < o.calibrations.size(); ++g) {
        const char* name = g == 0 ? "reference" : "focal";
        if (!o.calibrations[g]) {
            j[name] = nullptr;
            continue;
        }
        const outcome::CalibrationRecord& c = *o.calibrations[g];
        ordered_json item;
        // A standard error is shown only for a parameter that the model estimates: se_a needs a
        // slope, and se_c a c that is free, because a fixed c has no error. se_b is written for
        // every model.
        if (model_info(o.run.model).has_a) item["se_a"] = number(c.se_a[i]);
        item["se_b"] = number(c.se_b[i]);
        if (model_info(o.run.model).free_c) item["se_c"] = number(c.se_c[i]);
        item["status"] = c.item_status[i];
        // A statistic or p-value that is not a number becomes null through number(). The degrees
        // of freedom are an integer that cannot carry such a mark, so a value below 1 stands for
        // none and is turned into null here.
        item["sx2"] = {{"statistic", number(c.sx2[i])},
                       {"df", c.sx2_df[i] >= 1 ? ordered_json(c.sx2_df[i]) : ordered_json(nullptr)},
                       {"p", number(c.p_sx2[i])},
                       {"status", c.sx2_status[i]}};
        j[name] = item;
    }
    return j;
}

}  // namespace

ordered_json number(float value) {
    if (std::isnan(value)) return nullptr;
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The double nearest the float's shortest text prints as that text; it
    // is kept only when it reads back to the same float, else the float's
    // exact value (longer, but still exact) is written.
    const std::string text = shortest_text(value);
    // strtod reads by the process's C locale. Where the decimal sign is a comma it would stop at
    // the point and give 0 for 0.1; the comparison below then fails and the exact value is
    // written, so the number is longer but still right.
    const double near = std::strtod(text.c_str(), nullptr);
    return static_cast<float>(near) == value ? near : static_cast<double>(value);
}

// Writes in three steps: the head up to the opening bracket of the items, the items block by
// block, then the closing bracket with what is left of the head. The first text reaches the stream
// before any item has been built, so an exception raised while building an item leaves an
// unfinished document behind. The result of the writes is not checked here; that is left to the
// caller, who owns the stream.
void write_json(const Outcome& o, std::ostream& out) {
    ordered_json head;
    head["version"] = o.version;
    head["job"] = job(o);
    head["model"] = model(o);
    head["D"] = number(o.run.D);
    head["A"] = number(o.run.equating.A);
    head["K"] = number(o.run.equating.K);
    // Becomes an array of two. An end that is infinite appears as the string inf or -inf, so a
    // reader must not assume that both elements are numbers.
    head["interval"] = {number(o.run.theta_low), number(o.run.theta_high)};
    head["match"] = {{"by", o.job.match},
                     {"reference_only", o.job.reference_only},
                     {"focal_only", o.job.focal_only}};
    // linking_record and replication_settings return null when there is nothing to tell, and the
    // key stays. The calibration and likelihood_ratio keys below are added only when their records
    // exist.
    head["linking"] = linking_record(o);
    head["dfit"] = dfit_record(o);
    head["alpha"] = o.alpha;
    head["adjustment"] = linking::adjustment_word(o.adjust);
    head["replication"] = replication_settings(o);
    if (o.calibrations[0] || o.calibrations[1]) head["calibration"] = calibrations(o);
    if (const auto& lr = o.likelihood_ratio) {
        ordered_json rounds = ordered_json::array();
        for (const outcome::LikelihoodRatioRecord::Round& r : lr->rounds)
            rounds.push_back({{"anchors", r.anchors}, {"flagged", r.flagged}});
        // These values come straight from the record and not through number(), so they keep its
        // precision; a non-finite one is printed as null by the library.
        head["likelihood_ratio"] = {{"focal_mean", lr->mean},
                                    {"focal_sd", lr->sd},
                                    {"se_focal_mean", lr->se_mean},
                                    {"se_focal_sd", lr->se_sd},
                                    {"log_likelihood", lr->log_likelihood},
                                    {"status", lr->status_final},
                                    {"rounds", rounds},
                                    {"settled", lr->settled},
                                    {"shared", lr->shared}};
    }
    // This has to remain the last key set on the head, as the text is split at the empty list and
    // what follows the list is written after the items. The order of insertion is the order in the
    // output.
    head["items"] = ordered_json::array();

    // The head with its empty item list, opened after the bracket so the
    // items can follow one at a time.
    std::string text = head.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    // Must match the dump character for character. The space after the colon is there because the
    // head is dumped with an indent; a compact dump would write none, and the search below would
    // find nothing.
    const std::string empty_items = "\"items\": []";
    // Searched from the end, because the list is the last thing in the head: a nested object with
    // an empty list under the same key would come earlier and must not be taken for this one.
    const std::size_t at = text.rfind(empty_items);
    out << text.substr(0, at) << "\"items\": [";
    // Items are turned into text a block at a time on all cores, and
    // written in item order.
    const std::size_t items = o.status.size();
    // The block size bounds the memory: at most 4096 item texts are held at a time, however long
    // the test is. With 10000 items the blocks start at 0, 4096 and 8192, and the last one holds
    // 1808.
    constexpr std::size_t BLOCK = 4096;
    // The slots are allocated once and reused by each block; a short test gets no more than it has
    // items.
    std::vector<std::string> texts(std::min(items, BLOCK));
    for (std::size_t first = 0; first < items; first += BLOCK) {
        const auto n = static_cast<std::int64_t>(std::min(BLOCK, items - first));
        // Each call writes only to its own slot k, so the threads need no lock, and the order in
        // which they finish does not matter. The slots are read right after this call, so it must
        // not return before all of them are filled.
        parallel::for_each(static_cast<std::size_t>(n), 64, [&](std::size_t k) {
            texts[static_cast<std::size_t>(k)] =
                item(o, first + static_cast<std::size_t>(k))
                    .dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        });
        for (std::int64_t k = 0; k < n; ++k) {
            // The separator goes before an item, so no comma is left after the last one. Only the
            // very first item goes without: the sum is 0 just once, whereas the first item of the
            // second block has 4096 + 0 and gets its comma.
            out << (first + static_cast<std::size_t>(k) == 0 ? "\n    " : ",\n    ")
                << texts[static_cast<std::size_t>(k)];
        }
    }
    // With no items the bracket closes at once and the list reads as the empty list it was in the
    // head; otherwise it goes on a line of its own at the head's indent. The text behind the empty
    // list, which closes the document, follows.
    out << (items == 0 ? "]" : "\n  ]") << text.substr(at + empty_items.size()) << '\n';
}

}  // namespace torvex::json
