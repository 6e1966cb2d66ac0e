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
