#include "run/compute.hpp"

#include <algorithm>
#include <string>

#include "run/quiet_run.hpp"
#include "run/statuses.hpp"
#include "driver/calls.hpp"
#include "indices/kernel.hpp"

namespace torvex::batch {
namespace {

using outcome::Statistic;
using outcome::Status;

// The items go through the routines in blocks, so that progress can be told.
constexpr std::size_t BLOCK = 8192;

// One block of a group's columns, as the routines take them.
struct GroupView {
    ConstItemSpan A, B, C, VA, VB, VC, CAB, CAC, CBC;
};

GroupView group_view(const GroupParameters& g, std::size_t first, std::int32_t n) {
    auto at = [&](Parameter p) { return ConstItemSpan(g[p].data() + first, n); };
    return {at(Parameter::A),  at(Parameter::B),   at(Parameter::C),
            at(Parameter::VA), at(Parameter::VB),  at(Parameter::VC),
            at(Parameter::CAB), at(Parameter::CAC), at(Parameter::CBC)};
}

struct ResultView {
    ItemSpan CHI, PCHI, ESA, VESA, ZESA, PESA, EUA, EEUA, VEUA, H, VH, ZH, PH, CSA, CUA;
};

ResultView result_view(outcome::ResultColumns& r, std::size_t first, std::int32_t n) {
    auto at = [&](std::vector<float>& c) { return ItemSpan(c.data() + first, n); };
    return {at(r.CHI), at(r.PCHI), at(r.ESA), at(r.VESA), at(r.ZESA), at(r.PESA), at(r.EUA),
            at(r.EEUA), at(r.VEUA), at(r.H), at(r.VH), at(r.ZH), at(r.PH), at(r.CSA), at(r.CUA)};
}

void size_results(std::size_t n, outcome::ResultColumns& r) {
    for (std::vector<float>* c : {&r.CHI, &r.PCHI, &r.ESA, &r.VESA, &r.ZESA, &r.PESA, &r.EUA,
                                  &r.EEUA, &r.VEUA, &r.H, &r.VH, &r.ZH, &r.PH, &r.CSA, &r.CUA})
        c->assign(n, 0.0f);
}

// Marks the items of the block from `first` that paused in the step just run.
void mark_paused(std::vector<bool>& paused, std::size_t first) {
    for (std::int32_t I : QuietRun::take_paused_items())
        paused[first + static_cast<std::size_t>(I - 1)] = true;
}

std::string item_name(const Groups& groups, std::size_t i) {
    std::string name = "item " + std::to_string(i + 1);
    if (i < groups.labels.size() && !groups.labels[i].empty())
        name += " (\"" + groups.labels[i] + "\")";
    return name;
}

void warn(std::ostream& warnings, const Groups& groups, const std::vector<Status>& s,
          std::size_t i) {
    auto line = [&](const std::string& text) {
        warnings << "torvex: " << item_name(groups, i) << ": " << text << '\n';
    };
    if (s[static_cast<int>(Statistic::CHI)] == Status::BadDeterminant)
        line("Lord's chi-square not computed: the summed variance-covariance matrix is not "
             "positive (bad determinant)");
    const struct {
        Statistic statistic;
        const char* what;
    } tested[] = {{Statistic::CHI, "Lord's chi-square"},
                  {Statistic::ESA, "Z(ESA)"},
                  {Statistic::H, "Z(H)"}};
    for (const auto& t : tested) {
        if (s[static_cast<int>(t.statistic)] == Status::ImpossibleStatistic)
            line(std::string("no p-value for ") + t.what +
                 ": the incomplete gamma function cannot take the statistic (the dialogue "
                 "would pause here)");
    }
}

}  // namespace

void compute(const RunConstants& run, const Groups& groups, outcome::Outcome& out,
             std::ostream& warnings, const ProgressCallback& progress) {
    const std::size_t n = groups.items();
    out.NPAR = run.NPAR;
    out.FIXC = run.FIXC;
    out.model = model_kind(run.NPAR, run.FIXC);
    out.VARCOV = run.VARCOV;
    out.D = run.D;
    out.A = run.A;
    out.K = run.K;
    out.THETA1 = run.THETA1;
    out.THETA2 = run.THETA2;
    out.labels = groups.labels;
    out.labels.resize(n);
    out.reference = groups.reference;
    out.focal = groups.focal;
    out.focal_a_equated.resize(n);
    out.focal_b_equated.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.focal_a_equated[i] = equated_discrimination(groups.focal[Parameter::A][i], run.A);
        out.focal_b_equated[i] = equated_difficulty(groups.focal[Parameter::B][i], run.A, run.K);
    }
    size_results(n, out.results);

    std::vector<bool> chi_paused(n, false), exact_paused(n, false);
    {
        QuietRun quiet(warnings);
        for (std::size_t first = 0; first < n; first += BLOCK) {
            RunConstants block = run;
            block.NITEM = static_cast<std::int32_t>(std::min(BLOCK, n - first));
            const GroupView g1 = group_view(groups.reference, first, block.NITEM);
            const GroupView g2 = group_view(groups.focal, first, block.NITEM);
            ResultView r = result_view(out.results, first, block.NITEM);
            if (run.VARCOV) {
                calls::lordcs(block, g1, g2, r);
                mark_paused(chi_paused, first);
                calls::exact(block, g1, g2, r);
                mark_paused(exact_paused, first);
            } else {
                calls::exact1(block, g1, g2, r);
            }
            calls::closed(block, g1, g2, r);
            if (progress) progress(first + static_cast<std::size_t>(block.NITEM), n);
        }
    }

    out.status.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.status[i] = item_statuses(run, groups, out.results, i, chi_paused[i], exact_paused[i]);
        warn(warnings, groups, out.status[i], i);
    }
    fill_p_families(out);
}

}  // namespace torvex::batch
