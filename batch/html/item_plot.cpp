#include "html/item_plot.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "indices/curve.hpp"
#include "models/family.hpp"
#include "numeric/single.hpp"

namespace torvex::html {
namespace {

using outcome::Outcome;

int sign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// The point where the chords of the two curves between samples j and j + 1
// meet, when their differences d0 and d1 have opposite signs.
Vertex chord_crossing(const ItemPlot& p, std::size_t j, double d0, double d1) {
    const double u = d0 / (d0 - d1);
    const double theta = p.theta[j] + u * (static_cast<double>(p.theta[j + 1]) - p.theta[j]);
    const double height =
        p.reference[j] + u * (static_cast<double>(p.reference[j + 1]) - p.reference[j]);
    const float h = to_single(height);
    return {to_single(theta), h, h};
}

// Splits the area between the curves into parts where one curve stays above
// the other: at a sign change of the difference between two samples (at the
// chords' meeting point), and at a sample where the two heights agree.
// `boundary` is a sample index taken as a point of agreement (the inserted
// closed-form crossing), or theta.size() for none.
void split(ItemPlot& p, std::size_t boundary, bool mark_chord_crossings) {
    ShadedPart current{};
    bool open = false;
    auto close = [&](const Vertex& last) {
        if (open) {
            current.vertices.push_back(last);
            p.parts.push_back(std::move(current));
            current = {};
        }
        open = false;
    };
    auto start = [&](const Vertex& first, int s) {
        current = {s > 0, {first}};
        open = true;
    };
    std::optional<Vertex> pending;  // a point of agreement a next part starts from
    int previous = 0;
    for (std::size_t j = 0; j < p.theta.size(); ++j) {
        const Vertex here{p.theta[j], p.reference[j], p.focal[j]};
        const double d = static_cast<double>(p.reference[j]) - p.focal[j];
        const int s = j == boundary ? 0 : sign(d);
        if (j > 0 && s * previous < 0) {
            const double d0 = static_cast<double>(p.reference[j - 1]) - p.focal[j - 1];
            const Vertex cross = chord_crossing(p, j - 1, d0, d);
            if (mark_chord_crossings) p.crossings.push_back(cross);
            close(cross);
            start(cross, s);
            current.vertices.push_back(here);
        } else if (s == 0) {
            close(here);
            pending = here;
        } else {
            if (!open) {
                start(pending ? *pending : here, s);
                if (pending) current.vertices.push_back(here);
            } else {
                current.vertices.push_back(here);
            }
            pending.reset();
        }
        previous = s;
    }
    if (open && current.vertices.size() >= 2) p.parts.push_back(std::move(current));
}

}  // namespace

PlotRange plot_range(float theta_low, float theta_high) {
    const float lo = std::min(theta_low, theta_high);
    const float hi = std::max(theta_low, theta_high);
    if (std::isfinite(lo) && std::isfinite(hi) && lo < hi) return {lo, hi, true};
    const float centre = std::isfinite(theta_low) ? theta_low : 0.0f;
    return {to_single(centre - 4.0), to_single(centre + 4.0), false};
}

namespace {

std::vector<float> samples_of(const PlotRange& range, int samples) {
    std::vector<float> theta;
    samples = std::max(samples, 2);
    for (int j = 0; j < samples; ++j) {
        const double u = static_cast<double>(j) / (samples - 1);
        theta.push_back(j == samples - 1 ? range.hi : to_single(range.lo + u * (range.hi - range.lo)));
    }
    return theta;
}

const FamilyInfo& family_of(const Outcome& o, std::size_t i) {
    return family_info(polytomous_family(item_model_info(o.polytomous->models[i]).family));
}

// A polytomous item's plot: both expected-score curves over m, shaded
// between the crossings the samples show.
ItemPlot polytomous_plot(const Outcome& o, std::size_t i, const PlotRange& range, int samples) {
    ItemPlot p{};
    const PolytomousItem& r = o.polytomous->reference[i];
    const PolytomousItem& f = o.polytomous->focal_equated[i];
    const FamilyInfo& family = family_of(o, i);
    const double D = static_cast<double>(o.run.D);
    p.steps = r.steps;
    p.closed_form.kind = Crossing::Kind::NoClosedForm;
    p.theta = samples_of(range, samples);
    for (float t : p.theta) {
        p.reference.push_back(to_single(expected_score(family, D, r, t) / r.steps));
        p.focal.push_back(to_single(expected_score(family, D, f, t) / f.steps));
    }
    if (range.shaded) split(p, p.theta.size(), true);
    return p;
}

}  // namespace

CategoryCurves category_curves(const Outcome& o, std::size_t i, const PlotRange& range,
                               int samples) {
    CategoryCurves c;
    const PolytomousItem& r = o.polytomous->reference[i];
    const PolytomousItem& f = o.polytomous->focal_equated[i];
    const FamilyInfo& family = family_of(o, i);
    const double D = static_cast<double>(o.run.D);
    c.theta = samples_of(range, samples);
    const std::size_t n = static_cast<std::size_t>(r.categories());
    c.reference.assign(n, {});
    c.focal.assign(n, {});
    std::vector<double> p(n);
    for (float t : c.theta) {
        family.probabilities(D, r, t, p);
        for (std::size_t k = 0; k < n; ++k) c.reference[k].push_back(to_single(p[k]));
        family.probabilities(D, f, t, p);
        for (std::size_t k = 0; k < n; ++k) c.focal[k].push_back(to_single(p[k]));
    }
    return c;
}

ItemPlot item_plot(const Outcome& o, std::size_t i, const PlotRange& range, int samples) {
    if (o.is_polytomous_item(i)) return polytomous_plot(o, i, range, samples);
    ItemPlot p{};
    // The curves the closed areas take, from the parameters the model has.
    p.curves = item_curves(o.run, o.reference.item(i), o.focal.item(i));
    p.closed_form = curves_crossing(o.run.model, o.run.D, p.curves);

    samples = std::max(samples, 2);
    for (int j = 0; j < samples; ++j) {
        const double u = static_cast<double>(j) / (samples - 1);
        p.theta.push_back(j == samples - 1 ? range.hi : to_single(range.lo + u * (range.hi - range.lo)));
    }
    // The closed-form crossing inside the interval is a sample of its own,
    // where the shading changes sides.
    std::size_t boundary = p.theta.size();
    const bool inside = p.closed_form.kind == Crossing::Kind::At && range.lo < p.closed_form.tested &&
                        p.closed_form.tested < range.hi;
    if (inside) {
        const auto at = std::lower_bound(p.theta.begin(), p.theta.end(), p.closed_form.theta);
        boundary = static_cast<std::size_t>(at - p.theta.begin());
        if (*at != p.closed_form.theta) p.theta.insert(at, p.closed_form.theta);
    }

    const Curve& r = p.curves.reference;
    const Curve& f = p.curves.focal;
    for (float t : p.theta) {
        p.reference.push_back(curve_height(t, o.run.D, r.a, r.b, r.c));
        p.focal.push_back(curve_height(t, o.run.D, f.a, f.b, f.c));
    }
    if (inside) {
        p.crossings.push_back({p.theta[boundary], p.reference[boundary], p.focal[boundary]});
    }
    if (range.shaded) {
        split(p, boundary, p.closed_form.kind == Crossing::Kind::NoClosedForm);
    }
    return p;
}

}  // namespace torvex::html
