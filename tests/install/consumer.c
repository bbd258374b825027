/*
 * A small C program of the kind a user writes against the installed library:
 * it prints the header's version and the estimate of a fixed sample, each
 * value as the exact hexadecimal form of its double, so that two builds of
 * this program print the same text exactly when their libraries agree to the
 * last bit; then the same sample's model, its density where the estimate
 * wrote out[5] and its median. Exits non-zero if the two entry points
 * disagree or one fails.
 */
#include <stdio.h>
#include <string.h>

#include <pwpolydensity.h>
#include <pwpolydensity_model.h>

enum { nData = 300, nBins = 16 };

int main(void) {
    double data[nData];
    double out[nBins];
    double checked[nBins];
    /* A sorted sample in (0, 1), heavier towards 0: u = ((i + 0.5) / n)^2. */
    for (int i = 0; i < nData; ++i) {
        const double t = (i + 0.5) / nData;
        data[i] = t * t;
    }
    computeDensity(data, nData, out, nBins, 2.0, 8);
    if (computeDensityChecked(data, nData, checked, nBins, 2.0, 8) != PWPOLY_OK) {
        fprintf(stderr, "consumer: computeDensityChecked failed\n");
        return 1;
    }
    if (memcmp(out, checked, sizeof out) != 0) {
        fprintf(stderr, "consumer: computeDensity and computeDensityChecked differ\n");
        return 1;
    }
    printf("version %s (%d.%d.%d)\n", PWPOLY_VERSION_STRING, PWPOLY_VERSION_MAJOR,
           PWPOLY_VERSION_MINOR, PWPOLY_VERSION_PATCH);
    for (int i = 0; i < nBins; ++i) printf("%a\n", out[i]);

    pwpolyModel *model = NULL;
    char why[200];
    if (pwpolyModelFit(data, nData, nBins, 2.0, 8, 1, 0.0, 1.0, &model, why, sizeof why) !=
        PWPOLY_OK) {
        fprintf(stderr, "consumer: pwpolyModelFit failed: %s\n", why);
        return 1;
    }
    const double at[2] = {5.0 / nBins, 0.5};
    double values[2];
    pwpolyModelEvaluate(model, PWPOLY_PDF, &at[0], 1, &values[0]);
    pwpolyModelEvaluate(model, PWPOLY_PPF, &at[1], 1, &values[1]);
    pwpolyModelFree(model);
    if (values[0] != out[5]) {
        fprintf(stderr, "consumer: the model's density differs from the estimate's\n");
        return 1;
    }
    printf("model %a %a\n", values[0], values[1]);
    return 0;
}
