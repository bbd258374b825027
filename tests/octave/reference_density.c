/*
 * reference_density: the C library's answer for the Octave module's
 * comparison test.
 *
 *   reference_density DATAFILE NBINS PENALTY MAXPOLYORDER
 *
 * DATAFILE holds the observations as raw native doubles (written by Octave
 * with fwrite, so NaN and every bit of every value survive the trip). The
 * estimate from computeDensity in libpwpolydensity.so is printed one value a
 * line as the 16 hex digits of its IEEE bit pattern, which Octave compares
 * with num2hex of the module's output: equal lines mean equal bits.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pwpolydensity.h"

static int parseInt(const char *text, int *value) {
    char *end = NULL;
    long parsed = strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < -2147483647L - 1 || parsed > 2147483647L) {
        return 0;
    }
    *value = (int)parsed;
    return 1;
}

static int readObservations(const char *path, double **data, int *nData) {
    FILE *file = fopen(path, "rb");
    if (file == NULL) {
        return 0;
    }
    int ok = 0;
    double *values = NULL;
    if (fseek(file, 0, SEEK_END) == 0) {
        long size = ftell(file);
        if (size >= 0 && size % (long)sizeof(double) == 0 &&
            size / (long)sizeof(double) <= 2147483647L && fseek(file, 0, SEEK_SET) == 0) {
            size_t count = (size_t)size / sizeof(double);
            /* One spare element so that an empty sample still gets a valid pointer. */
            values = malloc((count + 1) * sizeof(double));
            if (values != NULL && fread(values, sizeof(double), count, file) == count) {
                *data = values;
                *nData = (int)count;
                values = NULL;
                ok = 1;
            }
        }
    }
    free(values);
    fclose(file);
    return ok;
}

int main(int argc, char **argv) {
    int nBins = 0;
    int maxPolyOrder = 0;
    char *end = NULL;
    if (argc != 5 || !parseInt(argv[2], &nBins) || !parseInt(argv[4], &maxPolyOrder)) {
        fprintf(stderr, "usage: %s DATAFILE NBINS PENALTY MAXPOLYORDER\n", argv[0]);
        return 2;
    }
    double penalty = strtod(argv[3], &end);
    if (end == argv[3] || *end != '\0') {
        fprintf(stderr, "%s: penalty '%s' is not a number\n", argv[0], argv[3]);
        return 2;
    }

    double *data = NULL;
    int nData = 0;
    if (!readObservations(argv[1], &data, &nData)) {
        fprintf(stderr, "%s: cannot read observations from '%s'\n", argv[0], argv[1]);
        return 2;
    }
    double *out = malloc((nBins > 0 ? (size_t)nBins : 1) * sizeof(double));
    if (out == NULL) {
        free(data);
        fprintf(stderr, "%s: out of memory\n", argv[0]);
        return 2;
    }

    computeDensity(data, nData, out, nBins, penalty, maxPolyOrder);
    for (int i = 0; i < nBins; ++i) {
        uint64_t bits;
        memcpy(&bits, &out[i], sizeof bits);
        printf("%016" PRIx64 "\n", bits);
    }

    free(out);
    free(data);
    return 0;
}
