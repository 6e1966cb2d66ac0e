# Kolen and Brennan (2004), Table 6.5: the published constants of each
# method, to 1e-6, as the command line's tests check them.
test_that("the Kolen-Brennan linking gives the published constants", {
  published <- list(`mean-mean` = c(1.217266, -0.557155), `mean-sigma` = c(1.168892, -0.515543),
                    haebara = c(1.092919, -0.457488), `stocking-lord` = c(1.101547, -0.476496))
  for (method in names(published)) {
    link <- torvex_link(kb_reference(), kb_focal(), method, model = 3, D = 1.7)
    expect_s3_class(link, "torvex_link")
    expect_equal(c(link$rounds$A, link$rounds$K), published[[method]], tolerance = 1e-6,
                 label = method)
    # The run's constants are the round's, stored in single precision.
    expect_identical(single(link$A), single(link$rounds$A))
  }
})

test_that("purification's rounds and the anchors come back as attributes", {
  x <- torvex_dif(kb_reference(), kb_focal(), model = 3, D = 1.7, method = "mean-mean",
                  anchors = c("item3", "item6", "item9", "item12"),
                  purify = list(statistic = "cua", threshold = 0.15))
  l <- attr(x, "linking")
  expect_equal(l$method, "mean-mean")
  expect_equal(l$anchors[[1]], 1:4)
  expect_equal(x$anchor, seq_len(12) <= 4)
  expect_equal(x$purified, x$anchor & !(x$number %in% l$anchors[[nrow(l$rounds)]]))
  expect_identical(single(attr(x, "A")), single(l$rounds$A[nrow(l$rounds)]))
  expect_true(nrow(l$rounds) >= 2)
})

test_that("torvex_run computes a job file as the command line does, writing nothing", {
  folder <- tempfile("job")
  dir.create(folder)
  file.copy(c(fixture("job.toml"), fixture("reference.csv"), fixture("focal.csv")), folder)
  x <- torvex_run(file.path(folder, "job.toml"))
  y <- torvex_dif(kb_reference(), kb_focal(), model = 3, D = 1.7, method = "haebara")
  expect_equal(unclass(x)[names(x)], unclass(y)[names(y)], ignore_attr = TRUE)
  expect_equal(attr(x, "A"), attr(y, "A"))
  expect_false(file.exists(file.path(folder, "items.csv")))
  z <- torvex_run(file.path(folder, "job.toml"), set = "linking.method=\"stocking-lord\"")
  expect_equal(attr(z, "linking")$method, "stocking-lord")
  expect_error(torvex_run(file.path(folder, "job.toml"), set = "model.parameters=4"),
               "--set model.parameters=4: model.parameters: must be 1, 2 or 3", fixed = TRUE)
})

test_that("torvex_run refuses inputs that never end or are too long, as the command line does", {
  folder <- tempfile("job")
  dir.create(folder)
  file.copy(c(fixture("job.toml"), fixture("reference.csv"), fixture("focal.csv")), folder)
  job <- file.path(folder, "job.toml")
  expect_error(torvex_run(job, set = c("dfit.ability=\"file\"", "dfit.file=\"/dev/zero\"")),
               "dfit.file: cannot read the file of ability estimates: it is a device", fixed = TRUE)
  theta <- file.path(folder, "theta.csv")
  writeLines(c("theta", strrep("1", 2^20 + 1)), theta)
  expect_error(torvex_run(job, set = c("dfit.ability=\"file\"", paste0("dfit.file=\"", theta, "\""))),
               "line 2 is longer than 1 MiB (1048576 bytes)", fixed = TRUE)
})
