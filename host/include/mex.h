/*
 * mex.h: the module-facing interface of the stand-in host, written for this
 * project from what the module needs of a MATLAB-like host.
 */
#ifndef PWPOLY_STANDIN_MEX_H
#define PWPOLY_STANDIN_MEX_H

#include "matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The module's entry point, called once per call from the host's language. */
void mexFunction(int nOutputs, mxArray *outputs[], int nInputs, const mxArray *inputs[]);

/* Ends the current call with `message` as its error; does not return. */
void mexErrMsgTxt(const char *message);

/* printf-style output to the host's console. */
int mexPrintf(const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif
