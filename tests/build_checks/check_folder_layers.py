"""Checks that every #include "<folder>/..." under src/ goes to a folder its own
folder may use: the layers of the README's layout section, as data."""
import pathlib
import re
import sys

# The folders each folder of src/ may include, besides itself.
MAY_USE = {
    "foundation": set(),
    "telemetry": {"foundation"},
    "gates": {"foundation"},
    "circuit": {"foundation", "gates"},
    "transforms": {"foundation", "gates", "circuit"},
    "qasm": {"foundation", "gates", "circuit", "transforms"},
    "export": {"foundation", "gates", "circuit", "transforms"},
    "cuda": {"foundation"},
    "no_device_leaf": {"foundation", "cuda"},
    "engine": {"foundation", "gates", "cuda"},
    "backend": {"foundation", "telemetry", "gates", "circuit", "transforms", "qasm", "export", "engine", "cuda"},
    "bindings": {"foundation", "telemetry", "gates", "circuit", "transforms", "qasm", "export", "engine", "cuda",
                 "backend"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.MULTILINE)


def main(source_root):
    src = pathlib.Path(source_root) / "src"
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".hpp", ".cpp", ".cu", ".cuh", ".h"}:
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in MAY_USE:
            faults.append(f"{path.relative_to(src)}: folder {folder} has no layer")
            continue
        for used in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if used != folder and used in MAY_USE and used not in MAY_USE[folder]:
                faults.append(f"{path.relative_to(src)} includes {used}/")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
