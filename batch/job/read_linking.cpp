// [linking]: the method, the anchors, the adjustment, the criterion and
// purification; then the one check of the linking settings, against the
// model just read, so that `check` refuses what the run could not do.
#include <algorithm>

#include "common/model.hpp"
#include "common/quoted.hpp"
#include "job/bounds.hpp"
#include "job/keys.hpp"
#include "job/linking_faults.hpp"
#include "job/sections.hpp"
#include "linking/check_settings.hpp"
#include "numeric/shortest.hpp"

namespace torvex::job {
namespace {

// One anchor as named; nothing (with a fault) for a name of no use.
std::optional<linking::AnchorName> anchor_name(Values& values, const toml::node& anchor) {
    const auto fault = [&](const std::string& message) {
        values.fault("linking.anchors", &anchor, "linking.anchors: " + message);
        return std::nullopt;
    };
    linking::AnchorName name;
    if (const auto* label = anchor.as_string()) {
        name.label = label->get();
        if (name.label.empty()) return fault("an anchor label is empty");
    } else if (const auto* number = anchor.as_integer()) {
        if (number->get() < 1)
            return fault("item numbers count from 1, not " + std::to_string(number->get()));
        if (number->get() > MAX_ITEMS)
            return fault("item " + std::to_string(number->get()) +
                         " is beyond any run, which has at most " + std::to_string(MAX_ITEMS) +
                         " items");
        name.number = static_cast<int>(number->get());
    } else {
        return fault(std::string("expected an item label (a text) or an item number, found ") +
                     found_as(anchor));
    }
    return name;
}

// The anchors into the settings, with the place of each (Job::anchor_places).
void read_anchors(Values& values, Job& job) {
    linking::Settings& settings = job.linking;
    constexpr std::string_view KEY = "linking.anchors";
    const toml::node* node = values.find(KEY);
    if (node == nullptr) return;
    const toml::array* array = node->as_array();
    if (array == nullptr) {
        values.fault(KEY, std::string("expected ") + expected(Type::Anchors) + ", found " +
                              found_as(*node));
        return;
    }
    if (settings.method == linking::Method::Given) {
        values.fault(KEY, "anchor items are used only by a linking method; set linking.method too");
    }
    // An empty list would be read as all items, which the job did not say.
    if (array->empty()) {
        values.fault(KEY, "an empty list names no anchor; leave the key out to link from all "
                          "items");
    }
    for (const toml::node& anchor : *array) {
        std::optional<linking::AnchorName> name = anchor_name(values, anchor);
        if (!name) continue;
        const bool twice =
            std::any_of(settings.anchors.begin(), settings.anchors.end(),
                        [&](const linking::AnchorName& a) {
                            return a.label == name->label && a.number == name->number;
                        });
        if (twice) {
            values.fault(KEY, &anchor,
                         "linking.anchors: " +
                             (name->label.empty() ? "item " + std::to_string(name->number)
                                                  : in_quotes(name->label)) +
                             " is named twice");
            continue;
        }
        settings.anchors.push_back(std::move(*name));
        job.anchor_places.push_back(values.place(&anchor));
    }
}

void read_criterion(Values& values, linking::Settings& settings) {
    const bool criterion_method = settings.method == linking::Method::Haebara ||
                                  settings.method == linking::Method::StockingLord;
    if (values.given("linking.criterion") && !criterion_method) {
        values.fault("linking.criterion", "the criterion belongs to the \"haebara\" and "
                                          "\"stocking-lord\" methods only");
    }
    linking::Criterion& criterion = settings.criterion;
    if (const auto rule = values.word("linking.criterion.quadrature")) {
        criterion.rule = static_cast<linking::Rule>(*rule);
    }
    if (const auto points = values.count("linking.criterion.points")) criterion.points = *points;
    if (const auto range = values.pair("linking.criterion.range")) {
        criterion.lo = range->first;
        criterion.hi = range->second;
    }
    if (const auto weights = values.word("linking.criterion.weights")) {
        criterion.normal_weights = *weights == 1;
    }
    if (const auto symmetric = values.flag("linking.criterion.symmetric")) {
        criterion.symmetric = *symmetric;
    }
}

void read_purification(Values& values, linking::Purification& purify) {
    if (const auto enabled = values.flag("linking.purify.enabled")) purify.enabled = *enabled;
    if (const auto statistic = values.word("linking.purify.statistic")) {
        purify.statistic = static_cast<linking::FlagStatistic>(*statistic);
    }
    if (const auto alpha = values.number("linking.purify.alpha")) purify.alpha = *alpha;
    if (const auto adjust = values.word("linking.purify.adjust")) {
        purify.adjust = static_cast<linking::Adjustment>(*adjust);
    }
    if (const auto threshold = values.number("linking.purify.threshold")) {
        purify.threshold = *threshold;
    }
    if (const auto rounds = values.count("linking.purify.max_rounds")) purify.max_rounds = *rounds;
}

}  // namespace

void read_linking(Values& values, Job& job) {
    linking::Settings& settings = job.linking;
    if (const auto method = values.word("linking.method")) {
        job.concurrent = *method == std::size(linking::METHOD_WORDS);
        // Concurrent calibration reads anchors and purification as a
        // linking method does; its own checks follow below.
        settings.method = job.concurrent ? linking::Method::MeanMean
                                         : static_cast<linking::Method>(*method);
    }
    const bool method_set = values.from_setting(values.find("linking.method"));
    if (job.concurrent) {
        bool all = job.reference.calibrated() && job.focal.calibrated();
        for (const FocalGroup& f : job.focals) all = all && f.file.calibrated();
        if (!job.group_column.empty()) all = job.reference.calibrated();  // one long file
        if (!all && (!job.focals.empty() || !job.group_column.empty()))
            values.fault("linking.method",
                         "\"concurrent\" calibrates every group in one model from its "
                         "responses: give the reference and every focal group by responses");
        else if (!all)
            values.fault("linking.method",
                         "\"concurrent\" calibrates both groups in one model from their "
                         "responses: give reference.responses and focal.responses");
        for (const char* key : {"equating.a", "equating.k"})
            if (values.given(key))
                values.fault(key, "concurrent calibration puts both groups on one scale "
                                  "(A = 1, K = 0); leave out [equating]");
        if (values.given("linking.purify.statistic"))
            values.fault("linking.purify.statistic",
                         "with concurrent calibration the likelihood-ratio test flags the items "
                         "purification takes out of the anchors; leave the key out");
    } else if (settings.method != linking::Method::Given) {
        for (const char* key : {"equating.a", "equating.k"}) {
            const toml::node* given = values.find(key);
            if (given == nullptr) continue;
            // A method set on the command line wins over constants of the
            // job file; within one source the two contradict each other.
            if (method_set && !values.from_setting(given)) {
                job.given_constants_unused = true;
            } else {
                values.fault(key, "the linking method computes the equating constants; leave "
                                  "out [equating] or set linking.method = \"given\"");
            }
        }
    } else if (job.run.model == ModelKind::OneParameter && values.given("equating.a") &&
               job.run.equating.A != 1.0f) {
        // The one-parameter model has one discrimination for both groups:
        // a slope A would rescale difficulties while the curves keep their
        // common slope, so the indices would contradict each other.
        values.fault("equating.a", "the one-parameter model takes A = 1 (only K moves the focal "
                                   "group's difficulties), not " +
                                       shortest_text(job.run.equating.A));
    }
    read_anchors(values, job);
    if (const auto adjust = values.word("linking.adjust")) {
        settings.adjust = static_cast<linking::Adjustment>(*adjust);
    }
    read_criterion(values, settings);
    read_purification(values, settings.purify);
    // Before the outputs' level had a key of its own, linking.purify.alpha
    // set it too: such a job keeps its flags.
    if (const auto alpha = values.number("linking.alpha"))
        settings.alpha = *alpha;
    else if (values.given("linking.purify.alpha") && settings.purify.alpha > 0.0 &&
             settings.purify.alpha < 1.0)
        settings.alpha = settings.purify.alpha;

    linking::SettingsCheck check =
        linking::check_settings(settings, job.run.model, job.run.has_matrices);
    if (job.concurrent) {
        // Purification flags by the likelihood-ratio test, whatever the
        // statistic of a linking method would be; no A and K are linked.
        std::erase_if(check.faults, [](const linking::SettingFault& f) {
            return f.key == "linking.purify.statistic";
        });
        settings.method = linking::Method::Given;
    }
    for (const linking::SettingFault& fault : check.faults) {
        if (fault.missing) {
            values.missing(fault.key, fault.message);
        } else {
            Diagnostic d = linking_fault(values.place(values.find(fault.key)), fault.message,
                                         FaultKind::Settings);
            values.fault_at(std::move(d.place), std::move(d.message));
        }
    }
}

}  // namespace torvex::job
