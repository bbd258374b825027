"""The file name of the package's own copy of the C library.

Kept free of imports so that setup.py can read it before numpy or the
library exist.
"""
import sys


def library_file_name(platform=sys.platform):
    """Name of the shared library inside the package directory."""
    if platform.startswith("win") or platform == "cygwin":
        return "libpwpolydensity.dll"
    if platform == "darwin":
        return "libpwpolydensity.dylib"
    return "libpwpolydensity.so"
