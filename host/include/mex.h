/*
 * mex.h: the module-facing interface of the stand-in host, written for this
 * project from what the module needs of a MATLAB-like host. The library
 * behind it (libmex.so at symbol version v7.0, libmex.dll) defines every
 * operation.
 */
#ifndef PWPOLY_STANDIN_MEX_H
#define PWPOLY_STANDIN_MEX_H

#include "matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The module's entry point, called once per call from the host's language. */
void mexFunction(int nOutputs, mxArray *outputs[], int nInputs, const mxArray *inputs[]);

/* Ends the current call with `message` as its error; does not return. The
   stand-in host unwinds to its caller with a C++ exception (on Windows, with
   a longjmp). */
void mexErrMsgTxt(const char *message);

/* As mexErrMsgTxt, with an identifier ("component:mnemonic") for the
   caller's error handling; the message is the printf-style format with its
   arguments. */
void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);

/* printf-style output to the host's console (standard output). */
int mexPrintf(const char *format, ...);

#ifdef __cplusplus
}
#endif

#endif
