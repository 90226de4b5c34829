"""Checks that every #include "<folder>/..." under src/ goes to a folder its own
folder may use: the layers of docs/layout.md, as data."""
import pathlib
import re
import sys

# The folders each folder of src/ may include, besides itself. The folders inside
# qasm/ and engine/ are layers of their own: toward their siblings and the files
# of their parent each is held to its row; toward other top-level folders, to its
# parent's.
MAY_USE = {
    "foundation": set(),
    "telemetry": {"foundation"},
    "gates": {"foundation"},
    "circuit": {"foundation", "gates"},
    "transforms": {"foundation", "gates", "circuit"},
    "qasm": {"foundation", "gates", "circuit", "transforms", "qasm/values", "qasm/syntax", "qasm/execution",
             "qasm/qasm2"},
    "qasm/values": {"qasm"},
    "qasm/syntax": {"qasm", "qasm/values"},
    "qasm/execution": {"qasm", "qasm/values", "qasm/syntax"},
    "qasm/qasm2": {"qasm", "qasm/values", "qasm/syntax", "qasm/execution"},
    "export": {"foundation", "gates", "circuit", "transforms"},
    "cuda": {"foundation"},
    "no_device_leaf": {"foundation", "cuda"},
    "engine": {"foundation", "gates", "cuda"},
    "engine/cpu": {"engine"},
    "engine/cuda": {"engine"},
    "backend": {"foundation", "telemetry", "gates", "circuit", "transforms", "qasm", "export", "engine", "cuda"},
    "bindings": {"foundation", "telemetry", "gates", "circuit", "transforms", "qasm", "export", "engine", "cuda",
                 "backend"},
}
# Includes the rule refuses that the tree still has, each until the change named.
KNOWN_EXCEPTIONS = set()
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".hpp", ".cpp", ".cu", ".cuh", ".h"}


def layer_of(folders):
    """The layer of the folders (a path under src/, as parts): a listed folder
    inside a top-level folder, else the top-level folder."""
    inner = "/".join(folders[:2])
    return inner if len(folders) > 1 and inner in MAY_USE else folders[0]


def faults_in(relative, text):
    """What the file at relative (a path under src/) includes that its layer may not use."""
    folders = relative.parts[:-1]
    if not folders or folders[0] not in MAY_USE:
        return [f"{relative}: folder {'/'.join(folders)} has no layer"]
    layer = layer_of(folders)
    top = folders[0]
    if len(folders) > 1 and layer == top and any(name.startswith(top + "/") for name in MAY_USE):
        return [f"{relative}: folder {'/'.join(folders[:2])} has no layer"]
    faults = []
    for include in INCLUDE.findall(text):
        include_folders = pathlib.PurePosixPath(include).parts[:-1]
        if not include_folders or include_folders[0] not in MAY_USE:
            continue  # a file beside this one, or another library's header
        used = layer_of(include_folders)
        # Inside its top-level folder a layer is held to its own row; toward
        # another top-level folder, to its top-level folder's.
        target, allowed = (used, MAY_USE[layer]) if include_folders[0] == top else (include_folders[0], MAY_USE[top])
        if target != layer and target not in allowed and (layer, target) not in KNOWN_EXCEPTIONS:
            faults.append(f"{relative} includes {target}/")
    return faults


def main(arguments):
    """Checks the tree whose root is the only argument. A check that cannot run
    (no root given, no src/ folder, no source in it, a file it cannot read)
    fails, saying why: it never passes having checked nothing."""
    if len(arguments) != 1:
        print("usage: check_folder_layers.py <source root>")
        return 1
    src = pathlib.Path(arguments[0]) / "src"
    if not src.is_dir():
        print(f"{src}: no such folder, nothing was checked")
        return 1
    sources = [path for path in sorted(src.rglob("*")) if path.suffix in SOURCE_SUFFIXES and path.is_file()]
    if not sources:
        print(f"{src}: no source file, nothing was checked")
        return 1
    faults = []
    for path in sources:
        try:
            text = path.read_text(encoding="utf-8", errors="replace")
        except OSError as error:
            faults.append(f"{path.relative_to(src)}: cannot be read ({error.strerror})")
            continue
        faults += faults_in(path.relative_to(src), text)
    for fault in faults:
        print(fault)
    print(f"{len(sources)} files checked, {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
