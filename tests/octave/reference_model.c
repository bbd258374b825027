/*
 * reference_model: the C library's answer for the Octave model tests.
 *
 *   reference_model MODELFILE WHICH POINTSFILE   the function WHICH (0 = pdf
 *                                                .. 6 = isf) at the points
 *   reference_model MODELFILE draw N SEED        N draws for SEED
 *
 * MODELFILE is a saved model's text, read by pwpolyModelLoadText of
 * libpwpolydensity.so; POINTSFILE holds raw native doubles (written by
 * Octave with fwrite). Each result is printed one a line as the 16 hex
 * digits of its IEEE bit pattern, which Octave compares with num2hex.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pwpolydensity_model.h"

static char *readFile(const char *path, size_t *length) {
    FILE *file = fopen(path, "rb");
    if (file == NULL) return NULL;
    char *bytes = NULL;
    if (fseek(file, 0, SEEK_END) == 0) {
        long size = ftell(file);
        if (size >= 0 && fseek(file, 0, SEEK_SET) == 0) {
            bytes = malloc((size_t)size + 1);
            if (bytes != NULL && fread(bytes, 1, (size_t)size, file) == (size_t)size) {
                *length = (size_t)size;
            } else {
                free(bytes);
                bytes = NULL;
            }
        }
    }
    fclose(file);
    return bytes;
}

static void printBits(const double *values, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint64_t bits;
        memcpy(&bits, &values[i], sizeof bits);
        printf("%016" PRIx64 "\n", bits);
    }
}

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr,
                "usage: reference_model MODELFILE WHICH POINTSFILE | MODELFILE draw N SEED\n");
        return 2;
    }
    size_t length = 0;
    char *text = readFile(argv[1], &length);
    if (text == NULL) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    pwpolyModel *model = NULL;
    char message[256];
    int status = pwpolyModelLoadText(text, length, &model, message, sizeof message);
    free(text);
    if (status != PWPOLY_OK) {
        fprintf(stderr, "%s\n", message);
        return 1;
    }
    int result = 0;
    if (argc == 5 && strcmp(argv[2], "draw") == 0) {
        size_t n = (size_t)strtoul(argv[3], NULL, 10);
        uint64_t seed = (uint64_t)strtoull(argv[4], NULL, 10);
        double *out = malloc((n + 1) * sizeof(double));
        pwpolyGenerator generator;
        pwpolyGeneratorSeed(&generator, seed);
        pwpolyModelDraw(model, &generator, n, out);
        printBits(out, n);
        free(out);
    } else if (argc == 4) {
        size_t bytes = 0;
        char *raw = readFile(argv[3], &bytes);
        if (raw == NULL) {
            fprintf(stderr, "cannot read %s\n", argv[3]);
            result = 2;
        } else {
            size_t n = bytes / sizeof(double);
            double *points = malloc((n + 1) * sizeof(double));
            double *out = malloc((n + 1) * sizeof(double));
            memcpy(points, raw, n * sizeof(double));
            if (pwpolyModelEvaluate(model, atoi(argv[2]), points, n, out) != PWPOLY_OK) {
                result = 1;
            } else {
                printBits(out, n);
            }
            free(points);
            free(out);
            free(raw);
        }
    } else {
        result = 2;
    }
    pwpolyModelFree(model);
    return result;
}
