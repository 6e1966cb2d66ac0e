// A job's [calibration] left out gives the calibration's own defaults, and
// each key reaches the calibration's settings.
#include <gtest/gtest.h>

#include "job/read_job.hpp"
#include "run/calibrate_groups.hpp"
#include "support/record_files.hpp"
#include "support/scratch.hpp"

namespace torvex::batch {
namespace {

// Checks how a job turns into calibration settings, from both ends. A job built in memory with no
// calibration values of its own is compared field by field with a default-constructed
// CalibrationSettings, so the expected figures come from the engine and are not repeated here. A
// job file with its own values is then written to a scratch directory, read by read_job and
// converted by the same calibration_settings call.
TEST(CalibrationJob, DefaultsAreTheCalibrationsAndKeysReachIt) {
    const calibration::CalibrationSettings engine;
    job::Job plain;
    plain.run.model = ModelKind::ThreeParameterFreeC;
    plain.run.has_matrices = true;
    const calibration::CalibrationSettings s = calibration_settings(plain);
    EXPECT_EQ(s.points, engine.points);
    EXPECT_EQ(s.max_cycles, engine.max_cycles);
    EXPECT_EQ(s.parameter_tolerance, engine.parameter_tolerance);
    EXPECT_EQ(s.loglik_tolerance, engine.loglik_tolerance);
    EXPECT_EQ(s.fixed_c, engine.fixed_c);
    EXPECT_EQ(s.covariance, engine.covariance);
    for (const auto& [ours, theirs] :
         {std::pair{s.priors.log_a, engine.priors.log_a}, std::pair{s.priors.b, engine.priors.b}}) {
        EXPECT_EQ(ours.active, theirs.active);
        EXPECT_EQ(ours.mean, theirs.mean);
        EXPECT_EQ(ours.sd, theirs.sd);
    }
    EXPECT_EQ(s.priors.c.active, engine.priors.c.active);
    EXPECT_EQ(s.priors.c.alpha, engine.priors.c.alpha);
    EXPECT_EQ(s.priors.c.beta, engine.priors.c.beta);

    // The values below have to pass through the TOML reader as well, so a real job file is needed,
    // with its response file beside it.
    testing::ScratchDir dir;
    testing::write_bytes(dir.path() / "r.csv", "Q1,Q2\n1,0\n");
    testing::write_bytes(
        dir.path() / "job.toml",
        "[model]\nparameters = 3\nmetric = \"normal\"\n[reference]\nresponses = \"r.csv\"\n"
        "[focal]\nresponses = \"r.csv\"\n[calibration]\npoints = 21\nmax_cycles = 50\n"
        "parameter_tolerance = 1e-6\nloglik_tolerance = 1e-7\ncovariance = \"cross-product\"\n"
        "prior_c.shape = [3.0, 9.0]\nprior_b.enabled = true\nprior_b.normal = [0.5, 3.0]\n"
        "[outputs]\ncsv = \"x.csv\"\n");
    const job::Reading r = job::read_job((dir.path() / "job.toml").string(), {},
                                         testing::record_files());
    // The streamed message is evaluated only when the assertion fails, so front() is not called on
    // an empty list. The assertion also stops the test before a job with faults is converted.
    ASSERT_TRUE(r.faults.empty()) << r.faults.front().text();
    const calibration::CalibrationSettings given = calibration_settings(r.job);
    EXPECT_EQ(given.points, 21);
    EXPECT_EQ(given.max_cycles, 50);
    EXPECT_EQ(given.parameter_tolerance, 1e-6);
    EXPECT_EQ(given.loglik_tolerance, 1e-7);
    EXPECT_EQ(given.covariance, calibration::CovarianceMethod::CrossProduct);
    EXPECT_EQ(given.priors.c.alpha, 3.0);
    EXPECT_EQ(given.priors.c.beta, 9.0);
    EXPECT_TRUE(given.priors.b.active);
    EXPECT_EQ(given.priors.b.mean, 0.5);
    EXPECT_EQ(given.priors.b.sd, 3.0);
    // The job asks for the "normal" metric. The expected constant is a float widened to double,
    // and the f suffix matters: 1.703 written as a double differs by far more than the few units
    // in the last place that EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(given.D, 1.703f);
    EXPECT_TRUE(r.job.run.has_matrices);  // responses imply the calibration's matrices
}

}  // namespace
}  // namespace torvex::batch
