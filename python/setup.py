"""Build of the pwpolydensity package: the Python modules and the package's
own copy of the C library (the metadata is in pyproject.toml).

The library is built by the project's CMake build (target pwpolydensity)
rather than by compiling the sources here: the build fixes every compiler
flag the arithmetic depends on (-O2 -ffp-contract=off, the per-file kernel
flags), so the copy in the package gives the same bits as
build/libpwpolydensity.so. Needs cmake and a C++17 compiler; nothing is
downloaded. Everything the build writes (the CMake build, build/, the
egg-info) goes to a temporary directory that is removed when the build ends,
so that a build from the checkout leaves the checkout as it was.

Environment:
  PWPOLY_LIBRARY     an already built libpwpolydensity to take instead
                     (the project's tests install the package this way)
  PWPOLY_SOURCE_DIR  the pwPolyDensity checkout (default: the directory
                     above this one)
  CMAKE              the cmake program (default: cmake)
  JOBS               parallel compile jobs (default: the number of cores)
"""
import atexit
import os
import runpy
import shutil
import subprocess
import tempfile

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY_NAME = runpy.run_path(os.path.join(HERE, "pwpolydensity", "_libname.py"))["library_file_name"]()


class BinaryDistribution(Distribution):
    """The wheel holds a compiled library: tag it for this platform."""

    def has_ext_modules(self):
        return True


class BuildPyWithLibrary(build_py):
    """build_py, then the library into the package directory."""

    def run(self):
        super().run()
        library = os.environ.get("PWPOLY_LIBRARY") or self._build_library()
        if not os.path.isfile(library):
            raise RuntimeError("pwpolydensity: no library at %s" % library)
        # copy_file follows the SONAME links to the library itself.
        self.copy_file(library, os.path.join(self.build_lib, "pwpolydensity", LIBRARY_NAME))

    def _build_library(self):
        source = os.path.abspath(os.environ.get("PWPOLY_SOURCE_DIR", os.path.dirname(HERE)))
        if not os.path.isfile(os.path.join(source, "include", "pwpolydensity.h")):
            raise RuntimeError(
                "pwpolydensity: the C sources are not at %s; build from a pwPolyDensity checkout "
                "(pip install ./python), or set PWPOLY_SOURCE_DIR or PWPOLY_LIBRARY" % source
            )
        build_temp = self.get_finalized_command("build").build_temp
        build_dir = os.path.abspath(os.path.join(build_temp, "libpwpolydensity"))
        cmake = os.environ.get("CMAKE", "cmake")
        jobs = os.environ.get("JOBS") or str(os.cpu_count() or 2)
        # Only the library: no tests, Octave module, benchmarks or fuzzers.
        self._run([cmake, "-S", source, "-B", build_dir,
                   "-DPWPOLY_BUILD_TESTS=OFF", "-DPWPOLY_BUILD_OCTAVE=OFF",
                   "-DPWPOLY_BUILD_BENCHMARKS=OFF", "-DPWPOLY_BUILD_FUZZERS=OFF",
                   "-DPWPOLY_BUILD_FUZZ_REPLAY=OFF", "-DPWPOLY_SANITIZE=OFF"])
        self._run([cmake, "--build", build_dir, "--target", "pwpolydensity", "-j", jobs])
        return os.path.join(build_dir, LIBRARY_NAME)

    def _run(self, command):
        self.announce("running " + " ".join(command), level=2)
        subprocess.check_call(command)


# pip runs this file once per build step, each in its own process: each
# gets its own scratch directory. A --build-base on the command line still
# takes precedence.
SCRATCH = tempfile.mkdtemp(prefix="pwpolydensity-build-")
atexit.register(shutil.rmtree, SCRATCH, ignore_errors=True)

setup(
    distclass=BinaryDistribution,
    cmdclass={"build_py": BuildPyWithLibrary},
    options={"build": {"build_base": os.path.join(SCRATCH, "build")},
             "egg_info": {"egg_base": SCRATCH}},
)
