# Malformed R objects as the two groups: each an R error that names the
# argument and what is wrong, never a crash or a read past a vector's end.
test_that("malformed frames, columns, texts and arguments give R errors", {
  ok <- data.frame(a = c(1.2, 0.9, 1.5, 1), b = c(-1, 0, 1, 2), row.names = paste0("Q", 1:4))
  run <- function(x, ...) torvex_dif(x, ok, model = 2, metric = "logistic", ...)
  bytes <- ok
  label <- "Q\xe9"
  Encoding(label) <- "bytes"
  rownames(bytes)[1] <- label
  invalid <- ok
  invalid$item <- c("Q1", "Q2", "Q3", "Q\xff")
  Encoding(invalid$item) <- "UTF-8"
  unnamed <- ok
  names(unnamed) <- NULL
  list_column <- ok
  list_column$b <- list(-1, 0, 1, 2)
  dates <- ok
  dates$b <- Sys.Date() + 0:3
  cases <- list(
    list(data.frame(a = I(matrix(c(1.2, .9, 1.5, 1, 1, 1, 1, 1), 4)), b = c(-1, 0, 1, 2),
                    row.names = paste0("Q", 1:4)),
         "reference: column \"a\" is itself a 4 x 2 matrix or frame"),
    list(structure(list(a = 1:2e5, b = 1:2e5), class = "data.frame", row.names = c("Q1", "Q2")),
         "reference: column \"a\" has 200000 values and reference has 2 rows"),
    list(structure(list(a = c(1, 1, 1, 1), b = c(0, 1)), class = "data.frame", row.names = 1:4),
         "reference: column \"b\" has 2 values and reference has 4 rows"),
    list(structure(list(a = 1, b = 1), class = "data.frame"),
         "reference is not a well-formed data frame"),
    list(structure(1:4, class = "data.frame"), "reference is not a well-formed data frame"),
    list(unnamed, "reference has columns without names"),
    list(list_column, "reference: column \"b\" is a list"),
    list(dates, "reference: column \"b\" holds values of class Date"),
    list(transform(ok, b = complex(real = b)), "reference: column \"b\" holds complex values"),
    list(ok[, 0], "reference has no columns"),
    list(bytes, "the row names of reference holds texts in the \"bytes\" encoding"),
    list(invalid, "reference: column \"item\" holds 1 text not valid in their encoding"),
    list(matrix(1:8, 4), "reference is a matrix without column names"),
    list(matrix(list(1), 2, 2), "reference is a matrix of list values"),
    list("reference.csv", "reference must be a data frame or a matrix"))
  for (case in cases)
    expect_error(run(case[[1]]), case[[2]], fixed = TRUE, label = case[[2]])
  arguments <- list(
    list(list(title = NA), "title must be one text, not NA"),
    list(list(A = Inf, K = 0), "A must be one finite number, not Inf"),
    list(list(A = 1, K = NaN), "K must be one finite number, not NaN"),
    list(list(interval = c(-3, NA)), "interval must be 2 finite numbers"),
    list(list(matrices = NA), "matrices must be TRUE or FALSE"),
    list(list(anchors = c("Q1", NA), method = "mean-mean"), "anchors must be item labels"),
    list(list(set = NA), "set must be texts"),
    list(list(reference_vcov = list(1)), "reference_vcov must be a numeric matrix"))
  for (case in arguments)
    expect_error(do.call(run, c(list(ok), case[[1]])), case[[2]], fixed = TRUE,
                 label = case[[2]])
  expect_error(torvex_dif(ok, ok, model = c(1, 2), metric = "logistic"), "model must be one of")
  x <- run(ok)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_error(plot(x, item = c(1, 2)), "item must be one item's label or number, not c(1, 2)",
               fixed = TRUE)
})
