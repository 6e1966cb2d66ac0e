# Ctrl-C in R during a long run: the computation checks for it between
# blocks of items on R's thread, unwinds, and R gets its interrupt; the
# session goes on.
test_that("an interrupt stops a long run and the session goes on", {
  skip_if_not_installed("callr")
  p <- callr::r_bg(function() {
    library(torvex)
    n <- 400000L
    r <- data.frame(a = 1 + (seq_len(n) %% 7) / 10, b = (seq_len(n) %% 11) / 5 - 1, c = 0.2)
    f <- r
    f$c <- 0.25
    cat("computing\n")
    # Free c over a wide interval: the closed areas' sums take seconds.
    x <- tryCatch(torvex_dif(r, f, model = 3, D = 1.7, interval = c(-20, 20)),
                  interrupt = function(e) "interrupted")
    y <- torvex_dif(r[1:2, ], f[1:2, ], model = 3, D = 1.7)
    list(first = if (is.character(x)) x else "finished", after = nrow(y))
  }, libpath = .libPaths(), stdout = "|")
  deadline <- Sys.time() + 60
  while (!any(grepl("computing", p$read_output_lines())) && Sys.time() < deadline)
    Sys.sleep(0.05)
  Sys.sleep(0.3)
  p$interrupt()
  p$wait(60000)
  result <- p$get_result()
  expect_equal(result$first, "interrupted")
  expect_equal(result$after, 2)
})

# Replication's draws with linking again in each draw run for minutes
# between two blocks of items: Ctrl-C is still honoured at once, R asking
# for it every 20 ms while the run computes on its own thread.
test_that("an interrupt during replication returns to R within a fraction of a second", {
  skip_if_not_installed("callr")
  p <- callr::r_bg(function() {
    library(torvex)
    n <- 40L
    bank <- data.frame(a = 1 + (seq_len(n) %% 5) / 10, b = (seq_len(n) %% 9) / 4 - 1,
                       va = 0.01, cab = 0, vb = 0.02)
    cat("computing\n")
    x <- tryCatch(torvex_dif(bank, transform(bank, b = b + 0.1), model = 2, D = 1.7,
                             matrices = TRUE, method = "haebara",
                             set = c("replication.draws=1000000", "replication.relink=true")),
                  interrupt = function(e) "interrupted")
    list(first = if (is.character(x)) x else "finished", at = Sys.time())
  }, libpath = .libPaths(), stdout = "|")
  deadline <- Sys.time() + 60
  while (!any(grepl("computing", p$read_output_lines())) && Sys.time() < deadline)
    Sys.sleep(0.05)
  Sys.sleep(1)
  expect_true(p$is_alive())
  sent <- Sys.time()
  p$interrupt()
  p$wait(60000)
  result <- p$get_result()
  expect_equal(result$first, "interrupted")
  # 100 ms in practice; the bound leaves room for a loaded machine.
  expect_lt(as.numeric(difftime(result$at, sent, units = "secs")), 1)
})

# A calibration asks between its EM cycles: Ctrl-C during a long one (its
# tolerances too small ever to be met) returns to R at once, and the next
# calibration runs.
test_that("an interrupt stops torvex_calibrate between two EM cycles", {
  skip_if_not_installed("callr")
  p <- callr::r_bg(function() {
    library(torvex)
    set.seed(1)
    n <- 20000L
    theta <- rnorm(n)
    b <- seq(-2, 2, length.out = 30)
    x <- as.data.frame(1 * (matrix(runif(n * 30), n) < plogis(outer(theta, b, "-"))))
    cat("computing\n")
    first <- tryCatch(torvex_calibrate(x, model = 2, metric = "logistic", covariance = "none",
                                       max_cycles = 100000,
                                       set = c("calibration.parameter_tolerance = 1e-300",
                                               "calibration.loglik_tolerance = 1e-300")),
                      interrupt = function(e) "interrupted")
    at <- Sys.time()
    after <- torvex_calibrate(x[1:500, 1:5], model = 1, metric = "logistic")
    list(first = if (is.character(first)) first else "finished", at = at,
         after = after$status)
  }, libpath = .libPaths(), stdout = "|")
  deadline <- Sys.time() + 60
  while (!any(grepl("computing", p$read_output_lines())) && Sys.time() < deadline)
    Sys.sleep(0.05)
  Sys.sleep(1)
  expect_true(p$is_alive())
  sent <- Sys.time()
  p$interrupt()
  p$wait(60000)
  result <- p$get_result()
  expect_equal(result$first, "interrupted")
  expect_lt(as.numeric(difftime(result$at, sent, units = "secs")), 1)
  expect_equal(result$after, "converged")
})
