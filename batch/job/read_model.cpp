// [model]: the number of parameters, a fixed c, the metric or D, matrices
// and the number of items.
#include "common/model.hpp"
#include "common/quoted.hpp"
#include "job/keys.hpp"
#include "job/sections.hpp"

namespace torvex::job {
namespace {

// 1, 2 or 3, or one of the key's names of them; a fault otherwise.
std::optional<std::int32_t> parameters(Values& values) {
    constexpr std::string_view KEY = "model.parameters";
    const toml::node* node = values.find(KEY);
    if (node == nullptr) {
        values.missing(KEY);
        return std::nullopt;
    }
    const KeySpec& spec = key_spec(KEY);
    // An integer outside the range, such as 4, is not returned here; it falls through to the fault
    // at the end, which shows the number found.
    if (const auto* n = node->as_integer(); n != nullptr && n->get() >= 1 && n->get() <= 3) {
        return static_cast<std::int32_t>(n->get());
    }
    if (const auto* s = node->as_string()) {
        // The position of a word in the key's table gives the number: index 0 means 1 and index 2
        // means 3. Reordering those words would change the model that is read.
        for (std::size_t i = 0; i < spec.words.size(); ++i) {
            if (plain_word(s->get()) == plain_word(spec.words[i])) {
                return static_cast<std::int32_t>(i + 1);
            }
        }
    }
    const std::string shown = node->is_string()    ? in_quotes(node->as_string()->get())
                              : node->is_integer() ? std::to_string(node->as_integer()->get())
                                                   : std::string(found_as(*node));
    values.fault(KEY, std::string("must be ") + expected(spec.type) + ", not " + shown);
    return std::nullopt;
}

}  // namespace

// The result says only whether the number of parameters is known; other keys may have faults and
// it is still true. read_job passes it to read_group, which reads job.run.model and has_matrices,
// so this section must come before the groups.
bool read_model(Values& values, Job& job) {
    if (!values.given("model")) {
        values.missing("model.parameters");
        values.missing("model.metric");
        return false;
    }
    // With model.family every item may be polytomous: model.parameters
    // then names the dichotomous items' model only when there are some.
    if (values.given("model.family")) {
        if (const auto word = values.word("model.family")) {
            // Indexed by the word's position, so this order must match the words of model.family.
            static constexpr ItemModel families[] = {ItemModel::Graded,
                                                     ItemModel::GeneralizedPartialCredit,
                                                     ItemModel::PartialCredit};
            job.item_model = families[*word];
        }
    }
    // A family that is given but unusable still counts, so it brings no extra fault for a missing
    // model.parameters. Without that key the number is 2 and the model counts as known.
    const bool family_given = values.given("model.family");
    const std::optional<std::int32_t> npar =
        family_given && !values.given("model.parameters") ? std::optional<std::int32_t>(2)
                                                         : parameters(values);
    bool fixed_c = false;
    if (const std::optional<bool> fixed = values.flag("model.fixed_c")) {
        fixed_c = *fixed;
        if (*fixed && npar && *npar != 3) {
            values.fault("model.fixed_c", "a fixed c belongs to the three-parameter model only "
                                          "(model.parameters = 3)");
        }
    }
    // With the number unknown, 2 stands in so that later sections have a model to check against;
    // the false result tells read_group not to rely on it.
    job.run.model = model_kind(npar.value_or(2), fixed_c);
    if (const std::optional<bool> matrices = values.flag("model.matrices")) {
        job.run.has_matrices = *matrices;
    }

    // Exactly one of the two keys sets D. When both are given neither is read, and job.run.D keeps
    // the value it had.
    const bool has_metric = values.given("model.metric");
    const bool has_d = values.given("model.d");
    if (has_metric && has_d) {
        values.fault("model.d", "give either model.metric or model.d, not both");
    } else if (has_metric) {
        if (const auto metric = values.word("model.metric")) job.run.D = METRICS[*metric].D;
    } else if (has_d) {
        if (const std::optional<float> d = values.single("model.d", true)) job.run.D = *d;
    } else {
        values.missing("model.metric");
    }

    if (const auto items = values.count("model.items")) job.items = *items;
    if (const auto covariances = values.word("model.covariances"))
        job.zero_covariances = *covariances == 1;
    return npar.has_value();
}

}  // namespace torvex::job
