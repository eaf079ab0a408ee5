"""Builds libkysqlite3.so with CMake and puts it inside the kytext package,
so that a wheel holds the extension and kytext.load(conn) finds it beside
itself.

    python3 -m pip install --no-build-isolation ./python    # from a checkout
    python3 -m pip install --no-build-isolation kytext-0.3.0.tar.gz

The C and C++ sources are the repository around this folder in a checkout,
and the folder native/ in an sdist, which `setup.py sdist` fills with what
the library's build needs. KYTEXT_CMAKE_ARGS adds arguments to CMake's
configure step (a cross compiler, say); the wheel's platform tag is read
from the library that was built: manylinux_2_N_ARCH, where 2.N is the
newest glibc symbol version it asks for and ARCH its machine.
"""
import os
import re
import shlex
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist
from setuptools.dist import Distribution

here = os.path.dirname(os.path.abspath(__file__))
in_sdist = os.path.isfile(os.path.join(here, "native", "CMakeLists.txt"))
source = os.path.join(here, "native") if in_sdist else os.path.dirname(here)

# What the library's build reads, relative to the repository's root; the
# tests (but for the list of exported symbols, which the link reads),
# benchmarks and packaging folders are left out of the sdist.
native_paths = ["CMakeLists.txt", "cmake", "include", "src", "tools/tablegen", "examples", "third_party",
                "scripts/unicode-12.0.0.sha256", "tests/public_symbols.txt", "LICENSE", "NOTICE", "LICENSES",
                "CHANGELOG.md"]


def project_version():
    # The one place the version is written: the public header, which CMake
    # reads too.
    with open(os.path.join(source, "include", "kytext.h"), encoding="utf-8") as f:
        header = f.read()
    parts = [re.search(r"^#define KYTEXT_VERSION_%s (\d+)" % part, header, re.M).group(1)
             for part in ("MAJOR", "MINOR", "PATCH")]
    return ".".join(parts)


# ELF machine numbers of the platforms wheels are made for.
elf_machines = {0x3E: "x86_64", 0xB7: "aarch64", 0x03: "i686", 0x16: "s390x", 0x15: "ppc64le"}


def platform_tag(library):
    """manylinux_2_N_ARCH for the built library: the glibc it needs at least
    (the newest GLIBC_2.N version among its symbols' versions) and its machine."""
    with open(library, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        raise RuntimeError(library + " is not a 64-bit ELF file")
    machine = elf_machines.get(int.from_bytes(data[18:20], "little" if data[5] == 1 else "big"))
    if machine is None:
        raise RuntimeError(library + ": a machine wheels are not made for")
    minors = [int(m) for m in re.findall(rb"GLIBC_2\.(\d+)", data)]
    # glibc's oldest symbol version on each machine: a library that asks for
    # nothing newer runs on every glibc of that machine.
    oldest = {"x86_64": 5, "i686": 5, "aarch64": 17, "s390x": 17, "ppc64le": 17}[machine]
    return "manylinux_2_%d_%s" % (max(minors + [oldest]), machine)


class PlatformDistribution(Distribution):
    """A platform wheel: it holds a shared library, though no Python extension module."""

    def has_ext_modules(self):
        return True


class BuildWithCMake(build_py):
    def run(self):
        super().run()
        build = os.path.abspath(os.path.join(self.get_finalized_command("build").build_temp, "cmake"))
        configure = ["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DKYTEXT_TESTS=OFF",
                     "-DKYTEXT_FUZZ=OFF"] + shlex.split(os.environ.get("KYTEXT_CMAKE_ARGS", ""))
        if shutil.which("ninja") and not os.path.exists(os.path.join(build, "CMakeCache.txt")):
            configure += ["-G", "Ninja"]
        subprocess.check_call(configure)
        subprocess.check_call(["cmake", "--build", build, "--target", "kysqlite3", "--parallel"])
        library = os.path.realpath(os.path.join(build, "libkysqlite3.so"))
        package = os.path.join(self.build_lib, "kytext")
        self.mkpath(package)
        shutil.copyfile(library, os.path.join(package, "libkysqlite3.so"))
        with open(os.path.join(package, "_version.py"), "w", encoding="utf-8") as f:
            f.write('__version__ = "%s"\n' % project_version())
        self.distribution.kytext_platform = platform_tag(library)


class SdistWithSources(sdist):
    """The sdist also holds the library's sources, in native/."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        root = os.path.dirname(here)
        for path in native_paths:
            origin = os.path.join(root, path)
            target = os.path.join(base_dir, "native", path)
            if os.path.isdir(origin):
                shutil.copytree(origin, target, ignore=shutil.ignore_patterns("__pycache__", "*.pyc"))
            elif os.path.isfile(origin):
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(origin, target)


commands = {"build_py": BuildWithCMake}
if not in_sdist:
    commands["sdist"] = SdistWithSources
try:
    from wheel.bdist_wheel import bdist_wheel

    class PlatformWheel(bdist_wheel):
        # The library calls no Python API: any Python 3 on the platform can
        # load it; the platform is the one the library was built for.
        def get_tag(self):
            platform = getattr(self.distribution, "kytext_platform", None) or super().get_tag()[2]
            return ("py3", "none", platform)

    commands["bdist_wheel"] = PlatformWheel
except ImportError:
    pass

setup(version=project_version(), distclass=PlatformDistribution, cmdclass=commands)
