/*
 * matrix.h: the array interface of the stand-in host, written for this
 * project from what the module needs of a MATLAB-like host. Declares only
 * what the module uses. The library behind it (libmx.so, libmx.dll) defines
 * every operation; host_link_names.h decides the names a build binds.
 */
#ifndef PWPOLY_STANDIN_MATRIX_H
#define PWPOLY_STANDIN_MATRIX_H

#include "host_link_names.h"

#include <stddef.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes and counts as the host of the module's interface passes them: 32-bit. */
typedef int mwSize;

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Pointer to the real double values, element 0 first, in column-major order;
   null for an empty array. Ends the call with a host error for an array that
   holds no doubles. */
double *mxGetPr(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array); /* at least 2 */
const mwSize *mxGetDimensions(const mxArray *array);
mwSize mxGetNumberOfElements(const mxArray *array);
mwSize mxGetN(const mxArray *array); /* product of every size after the first */
/* A new rows-by-columns double array, all zeros; a negative size or one the
   host cannot hold ends the call with a host error. */
mxArray *mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity);

/* Class queries, so that an input is read only as what it holds. */
bool mxIsDouble(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsSparse(const mxArray *array);
bool mxIsChar(const mxArray *array);

/* Text. mxArrayToString gives the characters of a char array, in storage
   order, as a new NUL-terminated string of the host's memory (null for an
   array of another class); mxCreateString a new 1-by-n char array of a
   NUL-terminated string (0-by-0 for ""). Characters are 8-bit. */
char *mxArrayToString(const mxArray *array);
mxArray *mxCreateString(const char *text);

/* The host's memory: what mxMalloc and mxArrayToString give belongs to the
   call in progress, and the host releases what the module did not release
   itself with mxFree when the call ends, also when it ends with an error.
   mxMalloc ends the call with a host error when it cannot allocate. */
void *mxMalloc(size_t bytes);
void mxFree(void *block);

#ifdef __cplusplus
}
#endif

#endif
