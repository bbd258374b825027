/*
 * The header's version macros agree with each other and with the project's
 * version (PWPOLY_PROJECT_VERSION, given by the build).
 */
#include <stdio.h>
#include <string.h>

#include "pwpolydensity.h"

int main(void) {
    char fromParts[64];
    snprintf(fromParts, sizeof fromParts, "%d.%d.%d", PWPOLY_VERSION_MAJOR, PWPOLY_VERSION_MINOR,
             PWPOLY_VERSION_PATCH);
    int failures = 0;
    if (strcmp(PWPOLY_VERSION_STRING, PWPOLY_PROJECT_VERSION) != 0) {
        fprintf(stderr, "PWPOLY_VERSION_STRING is \"%s\", the project's version \"%s\"\n",
                PWPOLY_VERSION_STRING, PWPOLY_PROJECT_VERSION);
        ++failures;
    }
    if (strcmp(fromParts, PWPOLY_PROJECT_VERSION) != 0) {
        fprintf(stderr, "PWPOLY_VERSION_MAJOR.MINOR.PATCH is %s, the project's version %s\n",
                fromParts, PWPOLY_PROJECT_VERSION);
        ++failures;
    }
    if (PWPOLY_VERSION !=
        PWPOLY_VERSION_MAJOR * 10000 + PWPOLY_VERSION_MINOR * 100 + PWPOLY_VERSION_PATCH) {
        fprintf(stderr, "PWPOLY_VERSION is %d, not MAJOR * 10000 + MINOR * 100 + PATCH\n",
                PWPOLY_VERSION);
        ++failures;
    }
    if (failures == 0) printf("pwpolydensity.h is version %s\n", PWPOLY_VERSION_STRING);
    return failures == 0 ? 0 : 1;
}
