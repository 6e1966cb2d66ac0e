# Every error of the package has the class of the kind of fault it holds,
# found in R or in the compiled code: one case of each kind, its classes,
# its message, and tryCatch() choosing the handler of its kind.
test_that("a table of faults, one of each kind: the class, the kinds and the message", {
  r <- kb_reference()
  f <- kb_focal()
  run <- function(reference = r, ...) torvex_dif(reference, f, model = 3, D = 1.7, ...)
  job <- tempfile("job")
  dir.create(job)
  file.copy(c(fixture("job.toml"), fixture("reference.csv"), fixture("focal.csv")), job)
  cases <- list(
    "a frame the R functions refuse" = list(
      quote(run(data.frame())), "input", "reference has no columns"),
    "a frame's cell" = list(
      quote(run(transform(r, b = replace(b, 2, "low")))), "input",
      "reference, row 2: column \"b\": not a number: \"low\""),
    "an argument the R functions refuse" = list(
      quote(run(threads = 0)), "settings",
      "threads must be one whole number from 1 to 1024, or NULL for the CPUs the process may use"),
    "an argument's value the job keys refuse" = list(
      quote(run(alpha = 2)), "settings",
      "alpha = 2: linking: the level alpha must be a number between 0 and 1, not 2"),
    # Refused before the run, as the command line refuses it (status 2).
    "a report that cannot hold the run" = list(
      quote(torvex_run(file.path(job, "job.toml"), write = TRUE,
                       set = "outputs.report = \"r.out\"")), "settings",
      paste0("--set outputs.report = \"r.out\": outputs.report: the fixed-width report shows ",
             "the title in 64 characters and it has 66; shorten it, or write outputs.csv or ",
             "outputs.json instead")),
    "an output that cannot be written" = list(
      quote(torvex_run(file.path(job, "job.toml"), write = TRUE,
                       set = "outputs.csv = \"/proc/torvex-kinds.csv\"")), "output",
      paste0("outputs.csv \"/proc/torvex-kinds.csv\" cannot be written: cannot create a ",
             "temporary file in \"/proc\": No such file or directory\n",
             "no output file was written or changed")),
    "settings the compiled code does not take" = list(
      quote(torvex:::raise(torvex:::.torvex_frames(list(), list(), NULL, NULL, "not a list",
                                                   FALSE, 0L))),
      "internal", "the settings are not as the R functions pass them"))
  for (what in names(cases)) {
    case <- cases[[what]]
    e <- tryCatch(eval(case[[1]]), error = identity)
    expected <- paste0("torvex_", case[[2]], "_error")
    expect_identical(class(e), c(expected, "torvex_error", "error", "condition"), label = what)
    expect_identical(conditionMessage(e), case[[3]], label = what)
    expect_true(all(e$kinds == case[[2]]), label = what)
    expect_identical(paste(e$faults, collapse = "\n"), case[[3]], label = what)
    caught <- tryCatch(eval(case[[1]]), torvex_output_error = function(e) "output",
                       torvex_internal_error = function(e) "internal",
                       torvex_settings_error = function(e) "settings",
                       torvex_input_error = function(e) "input")
    expect_identical(caught, case[[2]], label = what)
  }
  expect_identical(sort(list.files(job)), c("focal.csv", "job.toml", "reference.csv"))
})

test_that("an error of faults of several kinds has the class of each", {
  job <- tempfile("job")
  dir.create(job)
  file.copy(c(fixture("job.toml"), fixture("focal.csv")), job)
  writeLines(sub("-1.3349", "low", readLines(fixture("reference.csv")), fixed = TRUE),
             file.path(job, "reference.csv"))
  e <- tryCatch(torvex_run(file.path(job, "job.toml"), set = "linking.alpha = 2"),
                error = identity)
  expect_s3_class(e, "torvex_input_error")
  expect_s3_class(e, "torvex_settings_error")
  expect_s3_class(e, "torvex_error")
  expect_setequal(e$kinds, c("input", "settings"))
  expect_length(e$faults, 2L)
})
