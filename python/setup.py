"""Builds libkysqlite3.so with CMake from the kytext repository around this
folder and puts it inside the kytext package, so that a wheel holds the
extension and kytext.load(conn) finds it beside itself.

    python3 -m pip install --no-build-isolation ./python
"""
import os
import re
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.dirname(here)


def project_version():
    # The one place the version is written: the public header, which CMake
    # reads too.
    with open(os.path.join(source, "include", "kytext.h"), encoding="utf-8") as f:
        header = f.read()
    parts = [re.search(r"^#define KYTEXT_VERSION_%s (\d+)" % part, header, re.M).group(1)
             for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


class PlatformDistribution(Distribution):
    """A platform wheel: it holds a shared library, though no Python extension module."""

    def has_ext_modules(self):
        return True


class BuildWithCMake(build_py):
    def run(self):
        super().run()
        build = os.path.abspath(os.path.join(self.get_finalized_command("build").build_temp, "cmake"))
        configure = ["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DKYTEXT_TESTS=OFF"]
        if shutil.which("ninja") and not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            configure += ["-G", "Ninja"]
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build, "--target", "kysqlite3", "--parallel"])
        library = os.path.realpath(os.path.join(build, "libkysqlite3.so"))
        target = os.path.join(self.build_lib, "kytext", "libkysqlite3.so")
        self.mkpath(os.path.dirname(target))
        shutil.copyfile(library, target)


commands = {"build_py": BuildWithCMake}
try:
    from wheel.bdist_wheel import bdist_wheel

    class PlatformWheel(bdist_wheel):
        # The library calls no Python API: any Python 3 on this platform can load it.
        def get_tag(self):
            return ("py3", "none", super().get_tag()[2])

    commands["bdist_wheel"] = PlatformWheel
except ImportError:
    pass

setup(version=project_version(), distclass=PlatformDistribution, cmdclass=commands)
