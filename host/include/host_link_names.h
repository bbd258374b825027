/*
 * host_link_names.h: the one place that decides under which link names a
 * build binds the host's operations. The host's builds differ: Linux x86-64
 * and macOS PowerPC bind the plain names (Linux at the libraries' version
 * v7.0, which the link against libmx/libmex records); Windows x86 and macOS
 * Intel bind mxCreateDoubleMatrix, mxGetDimensions and
 * mxGetNumberOfDimensions under their _700 names and the rest plainly.
 *
 * The build says which host it is for with one of
 *   PWPOLY_HOST_LINUX_X86_64  PWPOLY_HOST_WINDOWS_X86
 *   PWPOLY_HOST_MACOS_INTEL   PWPOLY_HOST_MACOS_POWERPC
 * (the module's CMake sets it); without one, the compiler's target decides,
 * so the stand-in host's own libraries and its callers agree with the module
 * built beside them.
 */
#ifndef PWPOLY_STANDIN_HOST_LINK_NAMES_H
#define PWPOLY_STANDIN_HOST_LINK_NAMES_H

#if !defined(PWPOLY_HOST_LINUX_X86_64) && !defined(PWPOLY_HOST_WINDOWS_X86) && \
    !defined(PWPOLY_HOST_MACOS_INTEL) && !defined(PWPOLY_HOST_MACOS_POWERPC)
#if defined(_WIN32)
#define PWPOLY_HOST_WINDOWS_X86 1
#elif defined(__APPLE__) && (defined(__ppc__) || defined(__POWERPC__))
#define PWPOLY_HOST_MACOS_POWERPC 1
#elif defined(__APPLE__)
#define PWPOLY_HOST_MACOS_INTEL 1
#else
/* Linux, and any other ELF system the stand-in host is built on. */
#define PWPOLY_HOST_LINUX_X86_64 1
#endif
#endif

#if (defined(PWPOLY_HOST_LINUX_X86_64) + defined(PWPOLY_HOST_WINDOWS_X86) + \
     defined(PWPOLY_HOST_MACOS_INTEL) + defined(PWPOLY_HOST_MACOS_POWERPC)) != 1
#error \
    "define exactly one of PWPOLY_HOST_LINUX_X86_64, PWPOLY_HOST_WINDOWS_X86, PWPOLY_HOST_MACOS_INTEL, PWPOLY_HOST_MACOS_POWERPC"
#endif

#if defined(PWPOLY_HOST_WINDOWS_X86) || defined(PWPOLY_HOST_MACOS_INTEL)
/* Declarations, definitions and calls alike take these names. */
#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700
#define mxGetDimensions mxGetDimensions_700
#define mxGetNumberOfDimensions mxGetNumberOfDimensions_700
#endif

#endif
