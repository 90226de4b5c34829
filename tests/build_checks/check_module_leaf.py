"""Checks the built module links the real device leaf and nothing of the host
stand-in, needs no GPU library at load time, holds no way to replace the GPU
decomposition, and that no source is compiled
with a per-thread default stream, fast-math or approximate division or
square root."""
import argparse
import json
import re
import subprocess
import sys


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--module", required=True)
    parser.add_argument("--map", required=True)
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--readelf", required=True)
    parser.add_argument("--toolkit-include", action="append", default=[])
    parser.add_argument("--allowed-toolkit-target", action="append", default=[])
    args = parser.parse_args()
    problems = []

    link_map = open(args.map, encoding="utf-8", errors="replace").read()
    if "cuda_leaf.cu.o" not in link_map:
        problems.append("the link map lists no object of the real leaf")
    for host_object in ("libzentrix_host_leaf", "host_leaf.cpp.o", "registry_check.cpp.o"):
        if host_object in link_map:
            problems.append(f"the link map lists {host_object}")

    exported = run(args.nm, "-DC", "--defined-only", args.module)
    for line in exported.splitlines():
        if "host_leaf" in line or "HostReadDevicePointer" in line:
            problems.append(f"the module exports {line.strip()}")

    # Nothing in the module can replace the GPU decomposition.
    image = open(args.module, "rb").read()
    for name in (b"DecompositionService", b"GpuDecompositionSeam", b"DefaultGpuDecompositionFactory"):
        if name in image:
            problems.append(f"the module holds {name.decode()}")

    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(args.readelf, "-d", args.module))
    for library in needed:
        if re.match(r"lib(cublas|cusolver|cuda)\b", library):
            problems.append(f"the module needs {library} at load time")

    undefined = run(args.nm, "-D", "--undefined-only", args.module)
    for line in undefined.splitlines():
        name = line.split()[-1]
        if re.match(r"(cublas|cusolver|cu[A-Z])", name):
            problems.append(f"the module imports {name}")

    allowed = tuple(f"{target}.dir" for target in args.allowed_toolkit_target)
    for entry in json.load(open(args.compile_commands)):
        command = entry.get("command") or " ".join(entry.get("arguments", []))
        where = entry["file"]
        for stream in re.findall(r"--default-stream[= ](\S+)", command):
            if stream != "legacy":
                problems.append(f"{where} is compiled with --default-stream {stream}")
        if "CUDA_API_PER_THREAD_DEFAULT_STREAM" in command:
            problems.append(f"{where} is compiled with a per-thread default stream")
        if re.search(r"fast[-_]math", command):
            problems.append(f"{where} is compiled with fast-math")
        for option in re.findall(r"-?-prec[-_](?:div|sqrt)[= ](?:false|0)\b", command):
            problems.append(f"{where} is compiled with {option}")
        if any(include in command for include in args.toolkit_include) and not any(
            target in command for target in allowed
        ):
            problems.append(f"{where} is given the toolkit's include folder")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
