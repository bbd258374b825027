/*
 * matrix.h: the array interface of the stand-in host, written for this
 * project from what the module needs of a MATLAB-like host. Declares only
 * what the module uses.
 */
#ifndef PWPOLY_STANDIN_MATRIX_H
#define PWPOLY_STANDIN_MATRIX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes and counts as the host of the module's interface passes them: 32-bit. */
typedef int mwSize;

typedef struct mxArray_tag mxArray;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

double *mxGetPr(const mxArray *array);
mwSize mxGetNumberOfDimensions(const mxArray *array);
const mwSize *mxGetDimensions(const mxArray *array);
mwSize mxGetNumberOfElements(const mxArray *array);
mwSize mxGetN(const mxArray *array);
mxArray *mxCreateDoubleMatrix(mwSize rows, mwSize columns, mxComplexity complexity);

#ifdef __cplusplus
}
#endif

#endif
