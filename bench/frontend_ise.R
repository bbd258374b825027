# The R side of the front end's ISE benchmark (bench/frontend_ise.sh).
#   Rscript frontend_ise.R samples DIR   draws the samples once, into DIR/samples/:
#                                        five seeds of every row for the ISE,
#                                        fifty of the smooth rows for the steps
#   Rscript frontend_ise.R table DIR     R's density(bw = "SJ") on the same
#                                        samples and points, the ISE of every
#                                        estimate, the steps, and the Markdown
#                                        tables
args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 2 || !(args[1] %in% c("samples", "table"))) {
  stop("usage: Rscript frontend_ise.R samples|table DIR")
}
mode <- args[1]
dir <- args[2]

ise_seeds <- 1:5
step_seeds <- 1:50
n_points <- 2048  # the midpoints of equal cells of the row's window
step_points <- 65536  # the dense grid of the steps

claw_means <- (0:4) / 2 - 1
dnorm_claw <- function(x) {
  y <- 0.5 * dnorm(x)
  for (m in claw_means) y <- y + 0.1 * dnorm(x, m, 0.1)
  y
}
# The density of the mean of three U(0, 1): 3 g(3x), g the Irwin-Hall density.
dmean3 <- function(x) {
  y <- 3 * x
  g <- ifelse(y < 0 | y > 3, 0,
              ifelse(y < 1, y^2 / 2, ifelse(y < 2, (-2 * y^2 + 6 * y - 3) / 2, (3 - y)^2 / 2)))
  3 * g
}
# Each density: label, sampler, truth, the front end's support, the window
# of the ISE, whether its steps are measured, and the options of the new
# defaults ("" or Octave name-value text).
densities <- list(
  bumps = list(label = "two bumps 0.35 N(2, 0.25^2) + 0.65 N(4.3, 0.4^2)",
    draw = function(n) {
      first <- runif(n) < 0.35
      ifelse(first, rnorm(n, 2, 0.25), rnorm(n, 4.3, 0.4))
    },
    truth = function(x) 0.35 * dnorm(x, 2, 0.25) + 0.65 * dnorm(x, 4.3, 0.4),
    support = "auto", window = c(0, 6.5), smooth = TRUE, options = ""),
  claw = list(label = "claw 0.5 N(0, 1) + sum 0.1 N(l/2 - 1, 0.1^2)",
    draw = function(n) {
      component <- sample(0:5, n, replace = TRUE, prob = c(0.5, rep(0.1, 5)))
      z <- rnorm(n)
      ifelse(component == 0, z, claw_means[pmax(component, 1)] + 0.1 * z)
    },
    truth = dnorm_claw, support = "auto", window = c(-3.5, 3.5), smooth = TRUE, options = ""),
  beta22 = list(label = "Beta(2, 2), Support 'unit'", draw = function(n) rbeta(n, 2, 2),
    truth = function(x) ifelse(x >= 0 & x <= 1, 6 * x * (1 - x), 0),
    support = "unit", window = c(0, 1), smooth = TRUE, options = ""),
  step = list(label = "step 0.5 U(0, 1) + 0.5 U(0.3, 0.7), Support 'unit'",
    draw = function(n) {
      inner <- runif(n) < 0.5
      ifelse(inner, runif(n, 0.3, 0.7), runif(n))
    },
    truth = function(x) ifelse(x >= 0 & x <= 1, 0.5, 0) + ifelse(x >= 0.3 & x < 0.7, 1.25, 0),
    support = "unit", window = c(0, 1), smooth = FALSE, options = ""),
  exp1 = list(label = "Exp(1), Support 'positive' (a hard edge at 0)", draw = function(n) rexp(n),
    truth = function(x) ifelse(x >= 0, exp(-x), 0),
    support = "positive", window = c(0, 8), smooth = FALSE, options = ""),
  rounded = list(label = "N(50, 10^2) rounded to integers (new: 'Resolution', 1)",
    draw = function(n) round(rnorm(n, 50, 10)), truth = function(x) dnorm(x, 50, 10),
    support = "auto", window = c(10, 90), smooth = FALSE, options = ", 'Resolution', 1"),
  t3 = list(label = "t, 3 degrees of freedom, on [-10, 10]", draw = function(n) rt(n, 3),
    truth = function(x) dt(x, 3), support = "auto", window = c(-10, 10), smooth = TRUE,
    options = ""),
  cauchy = list(label = "Cauchy, on [-20, 20]", draw = function(n) rcauchy(n),
    truth = function(x) dcauchy(x), support = "auto", window = c(-20, 20), smooth = FALSE,
    options = ""),
  mean3 = list(label = "mean of 3 U(0, 1), Support 'unit'",
    draw = function(n) rowMeans(matrix(runif(3 * n), n, 3)), truth = dmean3,
    support = "unit", window = c(0, 1), smooth = TRUE, options = ""),
  atom = list(label = "0.3 at 0 + 0.7 Exp(1), Support 'positive' (ISE of the part on (0, 8])",
    draw = function(n) {
      k <- round(0.3 * n)
      c(rep(0, k), rexp(n - k))
    },
    truth = function(x) ifelse(x > 0, 0.7 * exp(-x), 0),
    support = "positive", window = c(0, 8), smooth = FALSE, options = ""))
rows <- list(c("bumps", 1000), c("bumps", 10000), c("claw", 1000), c("claw", 10000),
             c("beta22", 1000), c("beta22", 10000), c("step", 1000), c("step", 10000),
             c("exp1", 1000), c("exp1", 10000), c("rounded", 5000), c("t3", 10000),
             c("cauchy", 10000), c("mean3", 1000), c("mean3", 10000), c("atom", 1000))

sample_base <- function(kind, name, n, seed) {
  file.path(dir, "samples", sprintf("%s_%s_n%d_seed%d", kind, name, n, seed))
}

if (mode == "samples") {
  dir.create(file.path(dir, "samples"), recursive = TRUE, showWarnings = FALSE)
  index <- c()
  for (row in rows) {
    name <- row[1]
    n <- as.integer(row[2])
    d <- densities[[name]]
    kinds <- if (d$smooth) c("ise", "step") else "ise"
    for (kind in kinds) {
      seeds <- if (kind == "ise") ise_seeds else step_seeds
      # The step samples are their own draws (seeds 1001 on).
      for (seed in seeds) {
        set.seed(if (kind == "ise") seed else 1000 + seed)
        x <- d$draw(n)
        base <- sample_base(kind, name, n, seed)
        writeLines(sprintf("%.17g", x), paste0(base, ".txt"))
        index <- c(index, sprintf("%s|%s|%s|%.17g|%.17g|%s", base, kind, d$support,
                                  d$window[1], d$window[2], d$options))
      }
    }
  }
  writeLines(index, file.path(dir, "samples", "index.txt"))
  writeLines(sprintf("%d %d", n_points, step_points), file.path(dir, "samples", "points.txt"))
  quit(save = "no")
}

read_numbers <- function(file) scan(file, quiet = TRUE)
midpoints <- function(window) window[1] + (window[2] - window[1]) * ((1:n_points - 0.5) / n_points)
bounded <- c("unit", "positive")

ise_rows <- c()
step_rows <- c()
time_rows <- c()
cv_rows <- c()
for (row in rows) {
  name <- row[1]
  n <- as.integer(row[2])
  d <- densities[[name]]
  xi <- midpoints(d$window)
  dx <- (d$window[2] - d$window[1]) / n_points
  truth <- d$truth(xi)
  ise <- matrix(NA, nrow = length(ise_seeds), ncol = 3)
  seconds <- matrix(NA, nrow = length(ise_seeds), ncol = 2)
  cv <- matrix(NA, nrow = length(ise_seeds), ncol = 2)  # ISE and seconds of 'Penalty', 'cv'
  for (k in seq_along(ise_seeds)) {
    base <- sample_base("ise", name, n, ise_seeds[k])
    x <- read_numbers(paste0(base, ".txt"))
    for (j in 1:2) {
      f <- read_numbers(sprintf("%s.%s.txt", base, c("new", "old")[j]))
      ise[k, j] <- sum((f - truth)^2) * dx
      seconds[k, j] <- read_numbers(sprintf("%s.%s.seconds", base, c("new", "old")[j]))
    }
    f <- read_numbers(sprintf("%s.cv.txt", base))
    cv[k, ] <- c(sum((f - truth)^2) * dx, read_numbers(sprintf("%s.cv.seconds", base)))
    # R's estimate on the same points; on a bounded support renormalised to
    # the support's mass by the same cell sum (kernel mass beyond a bound is
    # lost).
    r <- density(x, bw = "SJ", from = xi[1], to = xi[n_points], n = n_points)$y
    if (d$support %in% bounded) {
      mass <- if (name == "atom") 0.7 else 1
      r <- r / (sum(r) * dx) * mass
    }
    ise[k, 3] <- sum((r - truth)^2) * dx
  }
  means <- colMeans(ise)
  cells <- sprintf("%.3g", means)
  best <- which.min(means)
  cells[best] <- paste0("**", cells[best], "**")
  verdict <- if (means[1] <= means[3]) "yes" else "no"
  ise_rows <- c(ise_rows, sprintf("| %s | %d | %s | %s |", d$label, n,
                                  paste(cells, collapse = " | "), verdict))
  time_rows <- c(time_rows, sprintf("| %s | %d | %.3f | %.3f |", d$label, n,
                                    mean(seconds[, 1]), mean(seconds[, 2])))
  cv_rows <- c(cv_rows, sprintf("| %s | %d | %.3g | %.3g | %.2f | %.3f |", d$label, n, means[1],
                                mean(cv[, 1]), mean(cv[, 1]) / means[1], mean(cv[, 2])))
  if (d$smooth) {
    steps <- matrix(NA, nrow = length(step_seeds), ncol = 2)
    for (k in seq_along(step_seeds)) {
      base <- sample_base("step", name, n, step_seeds[k])
      for (j in 1:2) steps[k, j] <- read_numbers(sprintf("%s.%s.step", base, c("new", "old")[j]))
    }
    q95 <- apply(steps, 2, quantile, probs = 0.95, names = FALSE)
    share <- colMeans(steps < 0.05)
    step_rows <- c(step_rows, sprintf("| %s | %d | %.1f %% | %.1f %% | %.1f %% | %.0f %% | %.0f %% |",
                                      d$label, n, 100 * max(steps[, 1]), 100 * q95[1], 100 * q95[2],
                                      100 * share[1], 100 * share[2]))
  }
}
table <- c(
  "| Density | n | new defaults | old defaults | R density(), bw = \"SJ\" | new <= R |",
  "|---|---|---|---|---|---|", ise_rows, "",
  "| Density | n | new: largest | new: 95th percentile | old: 95th percentile | new: under 5 % | old: under 5 % |",
  "|---|---|---|---|---|---|---|", step_rows, "",
  "| Density | n | new defaults (s) | old defaults (s) |", "|---|---|---|---|", time_rows, "",
  "| Density | n | defaults | 'Penalty', 'cv' | ratio | cv (s) |", "|---|---|---|---|---|---|",
  cv_rows)
writeLines(table, file.path(dir, "table.md"))
writeLines(table)
