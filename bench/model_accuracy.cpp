// The model's CDF, survival function and quantiles against the same pieces
// integrated in quadruple precision (__float128), on the test samples:
// prints the table of docs/model.md.
//
//   pwpoly_model_accuracy
//
// The reference forms the antiderivative's coefficients and sums them in
// 113-bit arithmetic from the model's own double coefficients, so it measures
// the model's rounding alone, not the fit.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model_samples.h"
#include "pwpolydensity_model.h"

namespace {

using quad = __float128;

quad fabsq(quad x) { return x < 0 ? -x : x; }

// Holds the pieces with their masses summed from both ends, so that the CDF and the survival
// function are each a sum of their own side's masses and neither is formed as 1 minus the other.
struct Reference {
    std::vector<pwpolyPiece> pieces;
    std::vector<quad> before, after, mass;

    // (P(s) - P(-1)) and (P(1) - P(s)) of piece i, times (width / 2) * scale.
    void partial(std::size_t i, double u, quad &head, quad &tail) const {
        const pwpolyPiece &p = pieces[i];
        const int n = p.order;
        // Two spare zeros in c let the recurrence below read c[k + 1] up to k = n without a bounds
        // test.
        std::vector<quad> c(n + 2, 0), e(n + 1, 0);
        for (int j = 0; j < n; ++j) c[j] = p.coefficients[j];
        // Integrates the Chebyshev series term by term; k = 1 differs because T0 integrates to T1
        // whole. e[0] stays 0, since a constant cancels in the differences taken below. With order
        // 1, e[1] = c[0] and P(1) - P(-1) = 2 c[0].
        for (int k = 1; k <= n; ++k)
            e[k] = k == 1 ? c[0] - c[2] / 2 : (c[k - 1] - c[k + 1]) / (2 * k);
        // Widened before subtracting, so that neither the width nor the position s in [-1, 1]
        // picks up a rounding to double.
        const quad w = static_cast<quad>(p.right) - p.left;
        const quad s = ((static_cast<quad>(u) - p.left) / w) * 2 - 1;
        auto P = [&](quad x) {
            quad sum = 0, t = 1, tPrev = 0;
            for (int k = 0; k <= n; ++k) {
                sum += e[k] * t;
                // T(k+1) = 2x T(k) - T(k-1), except that T1 is x itself.
                const quad next = k == 0 ? x : 2 * x * t - tPrev;
                tPrev = t;
                t = next;
            }
            return sum;
        };
        const quad factor = w / 2 * static_cast<quad>(p.scale);
        head = (P(s) - P(-1)) * factor;
        tail = (P(1) - P(s)) * factor;
    }

    explicit Reference(const pwpolyModel *m) {
        const int count = pwpolyModelPieceCount(m, 0);
        for (int i = 0; i < count; ++i) {
            pwpolyPiece p;
            pwpolyModelGetPiece(m, 0, i, &p);
            pieces.push_back(p);
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            quad head, tail;
            // At the right edge s is 1, so head is the mass of the whole piece.
            partial(i, pieces[i].right, head, tail);
            mass.push_back(head);
        }
        quad sum = 0;
        for (quad x : mass) {
            before.push_back(sum);
            sum += x;
        }
        after.assign(mass.size(), 0);
        sum = 0;
        // Masses 0.2, 0.5, 0.3 give before = 0, 0.2, 0.7 and after = 0.8, 0.3, 0. The test
        // decrements i, which ends the unsigned countdown after index 0.
        for (std::size_t i = mass.size(); i-- > 0;) {
            after[i] = sum;
            sum += mass[i];
        }
    }

    // Needs the pieces in ascending order. A point on a shared edge belongs to the piece on its
    // right, and one below the first edge to piece 0.
    std::size_t pieceOf(double u) const {
        std::size_t i = 0;
        while (i + 1 < pieces.size() && pieces[i + 1].left <= u) ++i;
        return i;
    }
    quad cdf(double u) const {
        const std::size_t i = pieceOf(u);
        quad head, tail;
        partial(i, u, head, tail);
        return before[i] + head;
    }
    quad sf(double u) const {
        const std::size_t i = pieceOf(u);
        quad head, tail;
        partial(i, u, head, tail);
        return tail + after[i];
    }
};

// The difference is taken in quad and only the quotient is rounded. The reference must not be
// zero, which the callers' thresholds on F and S ensure.
double relative(double value, quad reference) {
    return static_cast<double>(fabsq(static_cast<quad>(value) - reference) / fabsq(reference));
}

double eval(const pwpolyModel *m, int which, double x) {
    double y;
    pwpolyModelEvaluate(m, which, &x, 1, &y);
    return y;
}

}  // namespace

int main() {
    std::printf(
        "| sample | n | pieces | max order | CDF, bulk | SF, bulk | SF at 1 - 2^-k, k = 10..50 "
        "| 1 - CDF there | CDF at 2^-k | CDF(ppf(p)) - p | CDF(hi) - 1 |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const auto &sample : pwpoly::testing::modelSamples()) {
        const std::vector<double> &u = sample.data;
        const int n = static_cast<int>(u.size());
        pwpolyModel *m = nullptr;
        pwpolyModelFit(u.data(), n, 512, 0.5 * std::log(static_cast<double>(n)), n, 1, 0, 1, &m,
                       nullptr, 0);
        const Reference ref(m);
        int maxOrder = 0;
        for (const pwpolyPiece &p : ref.pieces) maxOrder = p.order > maxOrder ? p.order : maxOrder;
        double cdfBulk = 0, sfBulk = 0, sfTail = 0, complementTail = 0, cdfHead = 0, inversion = 0;
        for (int i = 1; i < 4000; ++i) {
            // The shift keeps the grid off round fractions: i = 2000 gives 0.500011, and the last
            // point, 0.999761, is still below 1.
            const double x = i / 4000.0 + 1.1e-5;
            const quad F = ref.cdf(x), S = ref.sf(x);
            if (F > 1e-3) cdfBulk = std::fmax(cdfBulk, relative(eval(m, PWPOLY_CDF, x), F));
            if (S > 1e-3) sfBulk = std::fmax(sfBulk, relative(eval(m, PWPOLY_SF, x), S));
        }
        for (int k = 10; k <= 50; ++k) {
            const double x = 1 - std::ldexp(1.0, -k);
            const quad S = ref.sf(x);
            if (S <= 0) continue;
            sfTail = std::fmax(sfTail, relative(eval(m, PWPOLY_SF, x), S));
            // Shows what the subtraction costs. Where the density is about 1, S at k = 50 is near
            // 2^-50, only 8 spacings of the doubles just below 1, so even a correctly rounded CDF
            // can be off by 1/16 of it.
            complementTail = std::fmax(complementTail, relative(1 - eval(m, PWPOLY_CDF, x), S));
            const double y = std::ldexp(1.0, -k);
            const quad F = ref.cdf(y);
            if (F > 0) cdfHead = std::fmax(cdfHead, relative(eval(m, PWPOLY_CDF, y), F));
        }
        for (int i = 1; i < 1000; ++i) {
            const double p = i / 1000.0;
            const double q = eval(m, PWPOLY_PPF, p);
            // Measured in p, not in x: where the density is almost zero, distant quantiles have
            // nearly the same CDF.
            inversion = std::fmax(inversion, static_cast<double>(fabsq(ref.cdf(q) - p)));
        }
        std::printf("| %s | %d | %zu | %d | %.1e | %.1e | %.1e | %.1e | %.1e | %.1e | %.1e |\n",
                    sample.name.c_str(), n, ref.pieces.size(), maxOrder, cdfBulk, sfBulk, sfTail,
                    complementTail, cdfHead, inversion, eval(m, PWPOLY_CDF, 1.0) - 1);
        pwpolyModelFree(m);
    }
    return 0;
}
