# torvex_calibrate: one group's calibration from a data frame of responses,
# against the command line's written calibration and the published LSAT6
# figures; bad responses refused with their place.

lsat6 <- function() {
  source <- Sys.getenv("TORVEX_SOURCE")
  skip_if(source == "", "TORVEX_SOURCE (the source tree) is not set")
  read.csv(file.path(source, "examples", "lsat6", "lsat6_patterns.csv"))
}

test_that("LSAT6 under the 2PL gives the published figures and the command line's files", {
  cal <- torvex_calibrate(lsat6(), model = 2, metric = "logistic", count = "count",
                          points = 21)
  expect_s3_class(cal, "torvex_calibration")
  expect_equal(cal$status, "converged")
  expect_equal(cal$persons, 1000)
  expect_equal(cal$log_likelihood, -2466.653, tolerance = 1e-3 / 2466)
  expect_equal(cal$parameters$b, c(-3.3597, -1.3696, -0.2799, -1.8659, -3.1236),
               tolerance = 1e-3)
  expect_equal(cal$parameters$a, c(0.8254, 0.7229, 0.8905, 0.6886, 0.6575), tolerance = 2e-3)
  expect_equal(dim(cal$vcov), c(10L, 10L))
  expect_equal(rownames(cal$vcov)[1:2], c("a.item1", "b.item1"))
  expect_equal(sqrt(diag(cal$vcov))[c(2, 4)], cal$parameters$se_b[1:2], ignore_attr = TRUE)

  cli <- Sys.getenv("TORVEX_CLI")
  skip_if(cli == "", "TORVEX_CLI (the built torvex program) is not set")
  copy <- run_cli_on_copy(cli, file.path(Sys.getenv("TORVEX_SOURCE"), "examples", "lsat6"),
                          "job.toml")
  written <- read.csv(file.path(copy, "lsat6_reference_parameters.csv"))
  expect_identical(single(cal$parameters$a), single(written$a))
  expect_identical(single(cal$parameters$b), single(written$b))
  vcov <- as.matrix(read.csv(file.path(copy, "lsat6_reference_covariance.csv"), row.names = 1,
                             check.names = FALSE))
  expect_identical(cal$vcov, vcov)
  # S-X^2 item fit: the command line's figures, in single precision, and
  # in the R result of the run from the job.
  items <- read.csv(file.path(copy, "items.csv"))
  expect_equal(cal$parameters$status_sx2, rep("computed", 5))
  expect_identical(single(cal$parameters$sx2), single(items$reference_sx2))
  expect_identical(cal$parameters$sx2_df, as.numeric(items$reference_sx2_df))
  expect_identical(single(cal$parameters$p_sx2), single(items$focal_p_sx2))
  run <- torvex_run(file.path(copy, "job.toml"))
  expect_identical(run$reference_sx2, items$reference_sx2)
  expect_identical(run$focal_status_sx2, items$focal_status_sx2)
})

test_that("bad responses are refused with their row and column", {
  good <- data.frame(Q1 = c(1, 0, 1, 0, 1, 0, 1), Q2 = c(0, 1, 1, 0, 1, 0, 0))
  bad <- good
  bad$Q2[3] <- 2
  expect_error(torvex_calibrate(bad, model = 1, metric = "logistic"), "responses, row 3: column \"Q2\": \"2\" is not a response")
  right <- good
  right$Q1 <- 1
  expect_error(torvex_calibrate(right, model = 1, metric = "logistic"), "item \"Q1\": every person who answered it answered right")
  expect_error(torvex_calibrate(good[1:2, ], model = 2, metric = "logistic"), "the group has 2 persons")
  expect_error(torvex_calibrate(good, model = 2, metric = "logistic", points = 1), "calibration.points")
})

test_that("torvex_dif takes calibrations for both groups", {
  cal <- torvex_calibrate(lsat6(), model = 2, metric = "logistic", count = "count")
  result <- torvex_dif(cal, cal, model = 2, metric = "logistic")
  expect_equal(result$chi, rep(0, 5))
  expect_equal(result$reference_b, single(cal$parameters$b))
})

test_that("items scored 0..m: one model for every item, or a frame of models", {
  set.seed(29)
  theta <- rnorm(800)
  graded <- function(a, b) {
    star <- sapply(b, function(bk) plogis(a * (theta - bk)))
    rowSums(runif(length(theta)) < star)  # the score: thresholds passed
  }
  responses <- data.frame(I1 = graded(1.2, c(-1, 0.5)), I2 = graded(0.8, c(-0.5, 0.4, 1.2)),
                          I3 = graded(1.5, c(-0.2, 0.9)), I4 = as.numeric(runif(800) < plogis(theta)))
  expect_error(torvex_calibrate(responses[1:3], model = "GRM", metric = "logistic"),
               "calibration.categories")
  models <- data.frame(item = c("I1", "I2", "I3"), model = "GRM", categories = c(3, 4, 3))
  cal <- torvex_calibrate(responses, model = 2, metric = "logistic", models = models)
  expect_true(cal$polytomous)
  expect_equal(cal$status, "converged")
  expect_equal(cal$parameters$model, c("GRM", "GRM", "GRM", "2PL"))
  expect_true(all(cal$parameters$b1[1:3] < cal$parameters$b2[1:3]))
  expect_true(is.na(cal$parameters$b3[1]) && !is.na(cal$parameters$b3[2]))
  expect_equal(rownames(cal$vcov)[1:4], c("a.I1", "b1.I1", "b2.I1", "a.I2"))
  expect_equal(cal$parameters$var_b1[1], cal$vcov["b1.I1", "b1.I1"], tolerance = 1e-6)
  # S-X2 over the summed scores 0..8 of the mixed test, for every item.
  expect_equal(cal$parameters$status_sx2, rep("computed", 4))
  expect_true(all(cal$parameters$sx2_df >= 1 & cal$parameters$sx2_df == round(cal$parameters$sx2_df)))
  expect_true(all(cal$parameters$p_sx2 > 0 & cal$parameters$p_sx2 < 1))
  bad <- responses
  bad$I1[5] <- 3
  expect_error(torvex_calibrate(bad, model = 2, metric = "logistic", models = models),
               "item \"I1\": the score 3 is above the item.s highest, 2")
})
