#include "run/compute.hpp"

#include <algorithm>
#include <string>

#include "common/work.hpp"
#include "indices/closed_areas.hpp"
#include "indices/exact_areas.hpp"
#include "indices/interval_areas.hpp"
#include "indices/kernel.hpp"
#include "indices/lord.hpp"
#include "numeric/single.hpp"
#include "parallel/pool.hpp"
#include "polytomous/areas.hpp"
#include "polytomous/linking.hpp"
#include "polytomous/lord.hpp"
#include "run/linked.hpp"
#include "run/compute_dfit.hpp"
#include "run/p_families.hpp"

namespace torvex::batch {
namespace {

using outcome::Statistic;
using outcome::Status;

// The items go through the kernels in blocks, so that progress can be told.
constexpr std::size_t BLOCK = 8192;

using outcome::ResultColumns;

// Where each kernel's values go in the outcome: a value of the kernel's
// result and the column that holds it, one table per kernel (and per use,
// for the linking-aware tests, which keep ESA and H of the plain ones).
template <typename Result>
struct Copied {
    float Result::*value;
    std::vector<float> ResultColumns::*column;
};

constexpr Copied<LordChiSquare> CHI_COLUMNS[] = {
    {&LordChiSquare::chi_square, &ResultColumns::chi_square},
    {&LordChiSquare::chi_square_p, &ResultColumns::chi_square_p}};
constexpr Copied<LordChiSquare> CHI_LINKED_COLUMNS[] = {
    {&LordChiSquare::chi_square, &ResultColumns::chi_square_linked},
    {&LordChiSquare::chi_square_p, &ResultColumns::chi_square_linked_p}};
constexpr Copied<ExactAreas> EXACT_COLUMNS[] = {
    {&ExactAreas::signed_area, &ResultColumns::signed_area},
    {&ExactAreas::signed_area_variance, &ResultColumns::signed_area_variance},
    {&ExactAreas::signed_area_z, &ResultColumns::signed_area_z},
    {&ExactAreas::signed_area_p, &ResultColumns::signed_area_p},
    {&ExactAreas::unsigned_area, &ResultColumns::unsigned_area},
    {&ExactAreas::expected_unsigned_area, &ResultColumns::expected_unsigned_area},
    {&ExactAreas::mean_unsigned_area, &ResultColumns::mean_unsigned_area},
    {&ExactAreas::unsigned_area_variance, &ResultColumns::unsigned_area_variance},
    {&ExactAreas::h_statistic, &ResultColumns::h_statistic},
    {&ExactAreas::h_variance, &ResultColumns::h_variance},
    {&ExactAreas::h_z, &ResultColumns::h_z},
    {&ExactAreas::h_p, &ResultColumns::h_p}};
constexpr Copied<ExactAreas> EXACT_LINKED_COLUMNS[] = {
    {&ExactAreas::signed_area_variance, &ResultColumns::signed_area_linked_variance},
    {&ExactAreas::signed_area_z, &ResultColumns::signed_area_linked_z},
    {&ExactAreas::signed_area_p, &ResultColumns::signed_area_linked_p},
    {&ExactAreas::h_variance, &ResultColumns::h_linked_variance},
    {&ExactAreas::h_z, &ResultColumns::h_linked_z},
    {&ExactAreas::h_p, &ResultColumns::h_linked_p}};
constexpr Copied<ClosedAreas> CLOSED_COLUMNS[] = {
    {&ClosedAreas::closed_signed_area, &ResultColumns::closed_signed_area},
    {&ClosedAreas::closed_unsigned_area, &ResultColumns::closed_unsigned_area}};
// The dialogue's single-precision closed areas, for the fixed-width report.
constexpr Copied<ClosedAreas> CLOSED_DIALOGUE_COLUMNS[] = {
    {&ClosedAreas::closed_signed_area, &ResultColumns::dialogue_closed_signed_area},
    {&ClosedAreas::closed_unsigned_area, &ResultColumns::dialogue_closed_unsigned_area}};

// Item i's values of one kernel's result into their columns.
template <typename Result, std::size_t N>
void copy_values(const Result& result, const Copied<Result> (&columns)[N], std::size_t i,
                 ResultColumns& r) {
    for (const Copied<Result>& c : columns) (r.*c.column)[i] = result.*c.value;
}

// Every column of the tables above, n items long.
void size_results(std::size_t n, ResultColumns& r) {
    auto size = [&](const auto& columns) {
        for (const auto& c : columns) (r.*c.column).assign(n, 0.0f);
    };
    size(CHI_COLUMNS);
    size(CHI_LINKED_COLUMNS);
    size(EXACT_COLUMNS);
    size(EXACT_LINKED_COLUMNS);
    size(CLOSED_COLUMNS);
    size(CLOSED_DIALOGUE_COLUMNS);
}

std::string item_name(const Groups& groups, std::size_t i) {
    std::string name = "item " + std::to_string(i + 1);
    if (i < groups.labels.size() && !groups.labels[i].empty())
        name += " (\"" + groups.labels[i] + "\")";
    return name;
}

// The warnings of one item: a statistic not computed for want of a positive
// matrix, a p-value the gamma function could not give, and each fault of an
// elementary function the kernels met (they went on with its substitute).
// The parameters an item misses, as a warning names them: "b in the focal
// group", "a and va in the reference group".
std::string missing_words(std::uint32_t missing) {
    std::string text;
    for (int g = 0; g < 2; ++g) {
        std::string names;
        for (Parameter p : RECORD_ORDER) {
            if ((missing >> (16 * g + static_cast<int>(p)) & 1u) == 0) continue;
            names += (names.empty() ? "" : ", ") + std::string(parameter_name(p));
        }
        if (names.empty()) continue;
        if (!text.empty()) text += "; ";
        text += names + (g == 0 ? " in the reference group" : " in the focal group");
    }
    return text;
}

// Whether a statistic needs a parameter the item misses.
bool misses_input(std::uint32_t missing, Statistic s) {
    constexpr std::uint32_t VALUES = (1u << static_cast<int>(Parameter::A)) |
                                     (1u << static_cast<int>(Parameter::B)) |
                                     (1u << static_cast<int>(Parameter::C));
    const std::uint32_t values = VALUES | (VALUES << 16);
    if ((missing & values) != 0) return true;
    // The closed areas and the indices over the ability distribution read
    // the curves alone.
    const bool curves_alone = s == Statistic::CSA || s == Statistic::CUA ||
                              s == Statistic::NCDIF || s == Statistic::CDIF ||
                              s == Statistic::SIGNED_DIFFERENCE ||
                              s == Statistic::UNSIGNED_DIFFERENCE || s == Statistic::ETS;
    return missing != 0 && !curves_alone;
}

std::string item_warnings(const Groups& groups, const std::vector<Status>& s,
                          const Trace& trace, std::size_t i) {
    std::string text;
    auto line = [&](const std::string& what) {
        text += "torvex: " + item_name(groups, i) + ": " + what + "\n";
    };
    if (!groups.missing.empty() && groups.missing[i] != 0) {
        std::string which;
        for (Statistic st : ALL_STATISTICS) {
            if (s[static_cast<int>(st)] != Status::MissingInput) continue;
            which += (which.empty() ? "" : ", ") + std::string(statistic_name(st));
        }
        line("missing input (" + missing_words(groups.missing[i]) + "): " +
             (which.empty() ? std::string("no statistic needs it") : which + " not computed"));
    }
    if (s[static_cast<int>(Statistic::CHI)] == Status::BadDeterminant)
        line("Lord's chi-square not computed: the summed variance-covariance matrix is not "
             "positive (bad determinant)");
    if (s[static_cast<int>(Statistic::CHI_LINKED)] == Status::BadDeterminant)
        line("Lord's chi-square with the linking error not computed: the summed "
             "variance-covariance matrix with the linking term is not positive (bad "
             "determinant)");
    const struct {
        Statistic statistic;
        const char* what;
    } tested[] = {{Statistic::CHI, "Lord's chi-square"},
                  {Statistic::ESA, "Z(ESA)"},
                  {Statistic::H, "Z(H)"},
                  {Statistic::CHI_LINKED, "Lord's chi-square with the linking error"},
                  {Statistic::ESA_LINKED, "Z(ESA) with the linking error"},
                  {Statistic::H_LINKED, "Z(H) with the linking error"}};
    for (const auto& t : tested) {
        if (s[static_cast<int>(t.statistic)] == Status::ImpossibleStatistic)
            line(std::string("no p-value for ") + t.what +
                 ": the incomplete gamma function cannot take the statistic (the dialogue "
                 "would pause here)");
    }
    if (s[static_cast<int>(Statistic::CSA)] == Status::BeyondPrecision)
        line("CSA and CUA not computed: the two curves agree so closely over the interval "
             "that the areas cannot be given to nine digits (beyond_precision)");
    for (const TraceEvent& e : trace.events()) {
        if (e.kind != TraceEvent::Kind::FunctionFault) continue;
        std::string where;
        for (int r = e.depth - 1; r >= 0; --r) where += std::string(" in ") + e.routines[r];
        line(std::string(e.function) + " outside its domain" + where + ": " + e.detail +
             "; the run goes on with that result");
    }
    return text;
}

// Item i's pair: the reference item and the focal one on the reference
// scale, each with its matrix (the focal one carried by J S J).
struct PairStore {
    PolytomousPair pair;
    std::vector<double> reference, focal;
};
void polytomous_pair(const RunSettings& run, const Groups& groups, std::size_t i, PairStore& s) {
    const double A = static_cast<double>(run.equating.A);
    s.pair.reference = groups.reference_items[i];
    s.pair.focal = equated_polytomous(groups.focal_items[i], run.equating);
    s.reference = groups.reference_blocks[i];
    s.focal = groups.focal_blocks[i];
    if (!s.focal.empty()) equate_covariance(s.focal, s.pair.focal.parameters(), A);
    s.pair.reference_covariance = s.reference;
    s.pair.focal_covariance = s.focal;
}

// Every index of a polytomous item into the run's columns: its signed area
// with its test, the unsigned area, the interval's areas and Lord's
// chi-square on (a, b_1..b_m), and with linked constants both tests with
// the linking error; H and the ETS class have no polytomous form.  The
// DFIT indices come with the test's other items (compute_dfit).
void polytomous_indices(const RunSettings& run, const Groups& groups, std::size_t i,
                        const LinkedError& linked, Status unlinked, outcome::Outcome& out) {
    const std::optional<linking::ConstantsError>& error = linked.error;
    outcome::ResultColumns& r = out.results;
    std::vector<Status>& s = out.status[i];
    PairStore store;
    polytomous_pair(run, groups, i, store);
    const PolytomousSettings settings = polytomous_settings(run, groups.models[i]);
    const PolytomousPair& pair = store.pair;
    auto set = [&](Statistic st, Status status) { s[static_cast<int>(st)] = status; };

    const PolytomousChiSquare chi = polytomous_lord_chi_square(settings, pair);
    r.chi_square[i] = to_single(chi.chi_square);
    r.chi_square_p[i] = chi.p;
    set(Statistic::CHI, chi.status);
    const PolytomousSignedArea esa = polytomous_signed_area(settings, pair);
    r.signed_area[i] = to_single(esa.area);
    r.signed_area_variance[i] = to_single(esa.variance);
    r.signed_area_z[i] = to_single(esa.z);
    r.signed_area_p[i] = esa.p;
    set(Statistic::ESA, esa.status);
    const auto [line, interval] = polytomous_line_and_interval_areas(settings, pair);
    r.unsigned_area[i] = to_single(line.unsigned_area);
    set(Statistic::EUA, line.status);
    r.closed_signed_area[i] = to_single(interval.signed_area);
    r.closed_unsigned_area[i] = to_single(interval.unsigned_area);
    set(Statistic::CSA, interval.status);
    set(Statistic::CUA, interval.status);
    if (!run.has_matrices) {
        set(Statistic::CHI, Status::NotForModel);
        set(Statistic::CHI_LINKED, Status::NotForModel);
        set(Statistic::ESA_LINKED, Status::NotForModel);
    } else if (!error) {
        set(Statistic::CHI_LINKED, unlinked);
        set(Statistic::ESA_LINKED, unlinked);
    } else {
        // Over mixed anchors, the item's covariances with A and K as the
        // linking gives them; over dichotomous anchors alone a polytomous
        // item is no anchor and its block is independent of every other
        // item's, so its estimates have no covariance with A and K.
        const PolytomousLinking linking = linked.polytomous_item(i, run.equating);
        const PolytomousChiSquare chi_linked = polytomous_lord_chi_square(settings, pair, linking);
        r.chi_square_linked[i] = to_single(chi_linked.chi_square);
        r.chi_square_linked_p[i] = chi_linked.p;
        set(Statistic::CHI_LINKED, chi_linked.status);
        const PolytomousSignedArea esa_linked = polytomous_signed_area(settings, pair, linking);
        r.signed_area_linked_variance[i] = to_single(esa_linked.variance);
        r.signed_area_linked_z[i] = to_single(esa_linked.z);
        r.signed_area_linked_p[i] = esa_linked.p;
        set(Statistic::ESA_LINKED, esa_linked.status);
    }
    for (Statistic st : {Statistic::H, Statistic::H_LINKED, Statistic::ETS})
        set(st, Status::NotForModel);
}

}  // namespace

PolytomousSettings polytomous_settings(const RunSettings& run, ItemModel model) {
    PolytomousSettings settings;
    settings.family = polytomous_family(item_model_info(model).family);
    settings.D = static_cast<double>(run.D);
    settings.theta_low = static_cast<double>(run.theta_low);
    settings.theta_high = static_cast<double>(run.theta_high);
    return settings;
}

PolytomousItem equated_polytomous(const PolytomousItem& focal, const Equating& equating) {
    PolytomousItem out =
        equated_item(focal, static_cast<double>(equating.A), static_cast<double>(equating.K));
    for (int j = 0; j < out.parameters(); ++j) out.parameter(j) = to_single(out.parameter(j));
    return out;
}

void compute(const RunSettings& run, const Groups& groups, outcome::Outcome& out,
             std::ostream& warnings, const ProgressCallback& progress) {
    compute(run, groups, AbilitySettings{}, {}, out, warnings, progress);
}

void compute(const RunSettings& run, const Groups& groups, const AbilitySettings& abilities,
             std::span<const double> estimates, outcome::Outcome& out, std::ostream& warnings,
             const ProgressCallback& progress) {
    const std::size_t n = groups.items();
    out.run = run;
    out.labels = groups.labels;
    out.labels.resize(n);
    out.reference = groups.reference;
    out.focal = groups.focal;
    out.focal_a_equated.resize(n);
    out.focal_b_equated.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.focal_a_equated[i] =
            equated_discrimination(groups.focal[Parameter::A][i], run.equating.A);
        out.focal_b_equated[i] =
            equated_difficulty(groups.focal[Parameter::B][i], run.equating.A, run.equating.K);
    }
    size_results(n, out.results);
    out.status.assign(n, std::vector<Status>(outcome::STATISTIC_COUNT, Status::NotForModel));

    // The linking error of the constants, for the linking-aware tests: the
    // last round's, which this run's A and K come from.  Without linking
    // those tests have nothing to carry (no_linking); linked constants
    // without standard errors leave them no_linking_error.
    LinkedError linked;
    Status unlinked = Status::NoLinking;
    if (out.linking && run.has_matrices) {
        linking::Round& last = out.linking->rounds.back();
        linked = linked_error(out.linking->settings, run, groups, last);
        last.error = linked.error;
        out.linking->error = linked.error;
        unlinked = Status::NoLinkingError;
    }
    const bool carried = linked.error.has_value();

    // Each item is computed on its own, on every core; what it met is kept
    // as text and written in item order afterwards.
    std::vector<std::string> item_text(n);
    outcome::ResultColumns& r = out.results;
    // A block whose items cost less than about a millisecond in all runs on
    // this thread.
    const double work_per_item = LORD_CHI_SQUARE_WORK + EXACT_AREAS_WORK +
                                 INTERVAL_AREAS_WORK + closed_areas_work(run) +
                                 (carried ? LORD_CHI_SQUARE_WORK + EXACT_AREAS_WORK : 0.0);
    for (std::size_t first = 0; first < n; first += BLOCK) {
        const std::size_t last = std::min(n, first + BLOCK);
        const bool parallel = static_cast<double>(last - first) * work_per_item > PARALLEL_WORK;
        torvex::parallel::for_range(first, last, 64, [&](std::size_t i) {
            if (groups.polytomous(i)) {
                polytomous_indices(run, groups, i, linked, unlinked, out);
                return;
            }
            const ItemParameters g1 = groups.reference.item(i);
            const ItemParameters g2 = groups.focal.item(i);
            std::vector<Status>& s = out.status[i];
            Trace trace;
            // An item with a missing value gets missing_input for every
            // statistic that needs it; the kernels see only items with every
            // value they need.
            const std::uint32_t missing = groups.missing.empty() ? 0 : groups.missing[i];
            for (Statistic st : ALL_STATISTICS)
                if (run.has(st) && misses_input(missing, st))
                    s[static_cast<int>(st)] = Status::MissingInput;
            if (missing == 0 && run.has(Statistic::CHI)) {
                const LordChiSquare chi = lord_chi_square(run, g1, g2, &trace);
                copy_values(chi, CHI_COLUMNS, i, r);
                s[static_cast<int>(Statistic::CHI)] = chi.status;
            }
            if (missing == 0 && run.has(Statistic::ESA)) {
                const ExactAreas e = exact_areas(run, g1, g2, &trace);
                copy_values(e, EXACT_COLUMNS, i, r);
                s[static_cast<int>(Statistic::ESA)] = e.esa;
                s[static_cast<int>(Statistic::EUA)] = e.eua;
                s[static_cast<int>(Statistic::H)] = e.h;
            }
            if (missing == 0 && !carried) {
                for (Statistic st : {Statistic::CHI_LINKED, Statistic::ESA_LINKED,
                                     Statistic::H_LINKED})
                    if (run.has(st)) s[static_cast<int>(st)] = unlinked;
            }
            if (missing == 0 && carried) {
                // The plain tests' trace already holds what the same
                // elementary functions meet here.
                Trace repeated;
                const LinkingCovariance item_linking = linked.item(i);
                if (run.has(Statistic::CHI_LINKED)) {
                    const LordChiSquare chi = lord_chi_square(run, g1, g2, item_linking, &repeated);
                    copy_values(chi, CHI_LINKED_COLUMNS, i, r);
                    s[static_cast<int>(Statistic::CHI_LINKED)] = chi.status;
                }
                if (run.has(Statistic::ESA_LINKED)) {
                    const ExactAreas e = exact_areas(run, g1, g2, item_linking, &repeated);
                    copy_values(e, EXACT_LINKED_COLUMNS, i, r);
                    s[static_cast<int>(Statistic::ESA_LINKED)] = e.esa;
                    if (run.has(Statistic::H_LINKED))
                        s[static_cast<int>(Statistic::H_LINKED)] = e.h;
                }
            }
            if (!misses_input(missing, Statistic::CSA)) {
                const ClosedAreas c = interval_areas(run, g1, g2);
                copy_values(c, CLOSED_COLUMNS, i, r);
                copy_values(closed_areas(run, g1, g2), CLOSED_DIALOGUE_COLUMNS, i, r);
                s[static_cast<int>(Statistic::CSA)] = c.csa;
                s[static_cast<int>(Statistic::CUA)] = c.cua;
            }
            item_text[i] = item_warnings(groups, s, trace, i);
        }, parallel ? 0 : 1);
        if (progress) progress(last, n);
    }
    if (!groups.models.empty()) {
        outcome::PolytomousOutcome& p = out.polytomous.emplace();
        p.models = groups.models;
        p.reference = groups.reference_items;
        p.focal = groups.focal_items;
        p.focal_equated.resize(n);
        if (run.has_matrices) {
            p.reference_covariance.resize(n);
            p.focal_covariance.resize(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (run.has_matrices && groups.polytomous(i)) {
                p.reference_covariance[i] = groups.reference_blocks[i];
                p.focal_covariance[i] = groups.focal_blocks[i];
            }
            p.focal_equated[i] = equated_polytomous(groups.focal_items[i], run.equating);
            if (groups.polytomous(i)) p.most_steps = std::max(p.most_steps, groups.reference_items[i].steps);
        }
    }
    compute_dfit(run, groups, ability_points(abilities, run.equating, estimates, out.dfit), out);
    for (const std::string& text : item_text) warnings << text;
    fill_p_families(out);
}

}  // namespace torvex::batch
