"""Checks that the module holds every device kernel of both precisions and that
each fits the block it is launched with.

The fatbinary in the module's .nv_fatbin section (uncompressed) names one
.text. section per kernel instance; the host side registers each kernel's
launch stub with its mangled name, kept in .rodata (stripping keeps both).
ptxas's resource report gives each kernel's registers and spill stores; its
threads per block come from the __launch_bounds__ of the kernel table and of
the kernels written out beside it."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

SPILL_LIMIT = 16  # bytes
REGISTER_FILE = 65536


def section(objcopy, module, name):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "section")
        subprocess.run([objcopy, "-O", "binary", f"--only-section={name}", module, out], check=True)
        with open(out, "rb") as handle:
            return handle.read()


def kernel_name(mangled):
    """The unqualified kernel name of a mangled zentrix::name<T>(...) instance."""
    match = re.match(r"_ZN7zentrix(\d+)", mangled)
    if not match:
        return None
    length = int(match.group(1))
    start = match.end()
    return mangled[start:start + length]


def launch_bounds(table, source):
    bounds = {}
    for name, threads in re.findall(r"X\(\w+,\s*(\w+),\s*(\d+),", open(table).read()):
        bounds[name] = int(threads)
    for threads, name in re.findall(r"__launch_bounds__\((\d+)\)\s*(\w+)\(", open(source).read()):
        bounds[name] = int(threads)
    return bounds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--objcopy", required=True)
    parser.add_argument("--resource-usage", required=True)
    parser.add_argument("--kernel-table", required=True)
    parser.add_argument("--kernel-source", required=True)
    parser.add_argument("--expected", type=int, required=True)
    args = parser.parse_args()
    problems = []

    fatbin = section(args.objcopy, args.module, ".nv_fatbin")
    kernels = set(m.decode() for m in re.findall(rb"\.text\.(_Z[A-Za-z0-9_]+)", fatbin))
    if len(kernels) != args.expected:
        problems.append(f".nv_fatbin names {len(kernels)} kernels, not {args.expected}")
    rodata = section(args.objcopy, args.module, ".rodata")
    for kernel in sorted(kernels):
        if kernel.encode() + b"\0" not in rodata:
            problems.append(f".rodata does not register {kernel}")

    bounds = launch_bounds(args.kernel_table, args.kernel_source)
    report = open(args.resource_usage, errors="replace").read()
    entries = re.findall(
        r"Compiling entry function '(\w+)' for '(\w+)'.*?(\d+) bytes spill stores.*?Used (\d+) registers",
        report, re.S)
    if not entries:
        problems.append("the resource report lists no kernel")
    reported = set()
    for mangled, arch, spills, registers in entries:
        reported.add(mangled)
        name = kernel_name(mangled)
        threads = bounds.get(name)
        if threads is None:
            problems.append(f"{mangled}: no __launch_bounds__ found for {name}")
            continue
        if int(registers) * threads > REGISTER_FILE:
            problems.append(f"{name} on {arch}: {registers} registers x {threads} threads exceed {REGISTER_FILE}")
        if int(spills) > SPILL_LIMIT:
            problems.append(f"{name} on {arch}: {spills} bytes of spill stores")
    if kernels and reported != kernels:
        problems.append(f"the resource report covers {len(reported)} kernels, the module {len(kernels)}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
