# Several focal groups: torvex_dif() with a named list of focal frames
# gives the command line's long CSV and joint tests for the same job
# (examples/groups), and each group's rows are that pair's two-group run.

groups_example <- function() {
  cli <- Sys.getenv("TORVEX_CLI")
  source <- Sys.getenv("TORVEX_SOURCE")
  skip_if(cli == "" || source == "",
          "TORVEX_CLI (the built torvex program) and TORVEX_SOURCE (the source tree) are not set")
  folder <- file.path(source, "examples", "groups")
  read <- function(name) read.csv(file.path(folder, paste0(name, ".csv")))
  list(cli = cli, folder = folder, reference = read("reference"),
       focal = list(spanish = read("spanish"), german = read("german"), french = read("french")))
}

test_that("a list of focal frames gives the command line's long and joint tables", {
  e <- groups_example()
  copy <- run_cli_on_copy(e$cli, e$folder, "job.toml")
  cli_items <- read.csv(file.path(copy, "items.csv"), check.names = FALSE, stringsAsFactors = FALSE)
  cli_joint <- read.csv(file.path(copy, "items_joint.csv"), check.names = FALSE,
                        stringsAsFactors = FALSE)
  ours <- suppressWarnings(torvex_dif(
    e$reference, e$focal, model = 2, metric = "logistic", matrices = TRUE, match = "common",
    method = "haebara", adjust = "holm",
    purify = list(enabled = TRUE, statistic = "chi-square-linked")))
  expect_s3_class(ours, "torvex_groups")
  expect_identical(levels(ours$items$group), c("spanish", "german", "french"))
  expect_identical(names(ours$items), names(cli_items))
  expect_same_cells(ours$items, cli_items, "items")
  expect_identical(names(ours$joint), names(cli_joint))
  expect_same_cells(ours$joint, cli_joint, "joint")
  expect_output(print(ours), "3 focal groups")
})

test_that("each group of the list is its two-group run, and faults name the groups", {
  e <- groups_example()
  args <- list(model = 2, metric = "logistic", matrices = TRUE, match = "common",
               method = "mean-mean")
  ours <- suppressWarnings(do.call(torvex_dif, c(list(e$reference, e$focal), args)))
  for (g in names(e$focal)) {
    pair <- suppressWarnings(do.call(torvex_dif, c(list(e$reference, e$focal[[g]]), args)))
    rows <- ours$items[ours$items$group == g, -1]
    rownames(rows) <- NULL
    expect_identical(rows$chi_linked, pair$chi_linked, label = g)
    expect_identical(rows$focal_b_equated, pair$focal_b_equated, label = g)
    expect_identical(attr(ours$groups[[g]], "A"), attr(pair, "A"), label = g)
  }
  expect_error(torvex_dif(e$reference, unname(e$focal), model = 2, metric = "logistic"),
               "a name of its own")
  expect_error(torvex_run(file.path(e$folder, "job.toml")), "with a list of focal frames")
  expect_error(torvex_dif(e$reference, list(a = e$focal$german, b = e$focal$french[, 1:2]),
                          model = 2, metric = "logistic", matrices = TRUE),
               "focal\\$b")
})

test_that("a long table with a group column gives the command line's long-table job", {
  e <- groups_example()
  # The four tables as one, the groups' rows interleaved, the group column
  # second, as the command line's test writes its long table.
  values <- c(reference = "ref", spanish = "spanish", german = "german", french = "french")
  tables <- c(list(reference = e$reference), e$focal)
  parts <- lapply(names(tables), function(g) {
    d <- tables[[g]]
    cbind(d[1], group = values[[g]], d[-1], order = seq_len(nrow(d)), stringsAsFactors = FALSE)
  })
  all <- do.call(rbind, parts)
  all <- all[order(all$order, match(all$group, values)), names(all) != "order"]
  rownames(all) <- NULL
  copy <- tempfile("long")
  dir.create(copy)
  write.csv(all, file.path(copy, "long.csv"), row.names = FALSE, quote = FALSE)
  job <- readLines(file.path(e$folder, "job.toml"))
  first <- grep("^\\[reference\\]", job)
  last <- grep("^\\[linking\\]", job)
  job <- c(job[seq_len(first - 1L)], "[reference]", "file = \"long.csv\"", "format = \"csv\"",
           job[last:length(job)])
  at <- grep("^\\[groups\\]", job)
  job <- append(job, c("column = \"group\"", "reference = \"ref\""), after = at)
  writeLines(job, file.path(copy, "long.toml"))
  status <- system2(e$cli, c("run", shQuote(file.path(copy, "long.toml")), "--quiet"),
                    stdout = TRUE, stderr = TRUE)
  expect_null(attr(status, "status"), info = paste(status, collapse = "\n"))
  cli_items <- read.csv(file.path(copy, "items.csv"), check.names = FALSE, stringsAsFactors = FALSE)
  cli_joint <- read.csv(file.path(copy, "items_joint.csv"), check.names = FALSE,
                        stringsAsFactors = FALSE)
  args <- list(model = 2, metric = "logistic", matrices = TRUE, match = "common",
               method = "haebara", adjust = "holm",
               purify = list(enabled = TRUE, statistic = "chi-square-linked"),
               set = "groups.purify = \"joint\"")
  ours <- suppressWarnings(do.call(torvex_dif, c(list(all, group = "group", reference = "ref"), args)))
  expect_s3_class(ours, "torvex_groups")
  expect_identical(levels(ours$items$group), c("spanish", "german", "french"))
  expect_identical(names(ours$items), names(cli_items))
  expect_same_cells(ours$items, cli_items, "items")
  expect_same_cells(ours$joint, cli_joint, "joint")
  # The same figures as the list of each group's frame.
  listed <- suppressWarnings(do.call(torvex_dif, c(list(e$reference, e$focal), args)))
  expect_identical(ours$joint, listed$joint)
  expect_identical(ours$items, listed$items)

  # Faults name the argument, the column and the frame's own rows.
  long <- function(..., data = all) torvex_dif(data, group = "group", model = 2,
                                              metric = "logistic", matrices = TRUE,
                                              match = "common", ...)
  expect_error(long(reference = "english"),
               "\"english\" is no value of the column \"group\".*\"ref\", \"spanish\"",
               class = "torvex_settings_error")
  expect_error(torvex_dif(all, group = "grp", reference = "ref", model = 2),
               "focal has no column \"grp\"", class = "torvex_input_error")
  expect_error(torvex_dif(all, group = "group", model = 2), "give the reference group's value",
               class = "torvex_settings_error")
  expect_error(long(reference = "ref", reference_vcov = diag(2)), "reference_vcov: a long table",
               class = "torvex_settings_error")
  bad <- all
  bad$group[7] <- NA
  expect_error(torvex_dif(bad, group = "group", reference = "ref", model = 2),
               "has no group in 1 row \\(the first row 7\\)", class = "torvex_input_error")
  bad <- all
  row <- which(bad$group == "german")[3]
  bad$difficulty[row] <- "high"
  expect_error(long(reference = "ref", data = bad),
               paste0("^focal, row ", row, ": column \"difficulty\": not a number: \"high\""),
               class = "torvex_input_error")
})
