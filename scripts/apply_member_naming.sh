#!/usr/bin/env bash
# Renames data members to the naming rule of .clang-tidy with clang-tidy's own fixes:
# the members declared in the folders or files given (default: src tests/cpp), and their
# uses in every translation unit that sees them. For example, after merging:
#   scripts/apply_member_naming.sh src/qasm tests/cpp/qasm
# ZENTRIX_TIDY_CORES (default 2-7) and ZENTRIX_TIDY_JOBS (default 2) bound the work;
# ZENTRIX_TIDY_BUILD_DIR (default build/tidy) is configured without unity batches the
# first time, only for its compile_commands.json. ZENTRIX_NAMING_KEEP lists folders whose
# own members keep their names while uses of others' members in them are renamed.
# CUDA sources (.cu) are not parsed: the script lists those that see a renamed header.
# Mark names fixed from outside NOLINT(readability-identifier-naming) before a run. After
# it, build: clang-tidy 14 also renames a structured binding to the member it binds
# (`auto [base, start]` over a member `digits_start`), which the compiler then reports.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
cores="${ZENTRIX_TIDY_CORES:-2-7}"
jobs="${ZENTRIX_TIDY_JOBS:-2}"
build_dir="${ZENTRIX_TIDY_BUILD_DIR:-build/tidy}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(src tests/cpp)

if [ ! -f "$build_dir/compile_commands.json" ]; then
  taskset -c "$cores" cmake -S . -B "$build_dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DZENTRIX_UNITY_BATCH_SIZE=0 -DCMAKE_UNITY_BUILD=OFF -DZENTRIX_BUILD_BENCHMARKS=ON \
    -DZENTRIX_TEST_PROGRAMS=all -DZENTRIX_CUDA_ARCHS="${ZENTRIX_CUDA_ARCHS:-75}" \
    -DPython_EXECUTABLE="$(command -v python3)" -Dpybind11_DIR="$(python3 -m pybind11 --cmakedir)" >/dev/null
fi

# Folders that keep their own names get a configuration of their own for the run: the
# check stays on (uses in them are renamed) with no rule for their declarations.
kept_configs=()
remove_kept_configs() { [ ${#kept_configs[@]} -eq 0 ] || rm -f "${kept_configs[@]}"; }
trap remove_kept_configs EXIT
for folder in ${ZENTRIX_NAMING_KEEP:-}; do
  if [ -e "$folder/.clang-tidy" ]; then
    echo "$folder/.clang-tidy exists already" >&2
    exit 1
  fi
  printf "InheritParentConfig: false\nChecks: '-*,readability-identifier-naming'\n" >"$folder/.clang-tidy"
  kept_configs+=("$folder/.clang-tidy")
done

# The units to run: those under the targets and those that include, directly or not, a
# header under them; one compile command a file. Prints the header filter.
header_filter=$(python3 - "$build_dir" "${targets[@]}" <<'EOF'
import json, os, pathlib, re, sys
build_dir, targets = sys.argv[1], [pathlib.Path(t).resolve() for t in sys.argv[2:]]
root = pathlib.Path.cwd().resolve()
search = [root / "src", root / "tests" / "cpp", root / "tests" / "cuda_host_leaf", root]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
resolved = {}

def includes(path):
    if path not in resolved:
        found = []
        for name in include.findall(path.read_text(encoding="utf-8", errors="replace")):
            for base in [path.parent] + search:
                if (base / name).is_file():
                    found.append((base / name).resolve())
                    break
        resolved[path] = found
    return resolved[path]

def under_targets(path):
    return any(path == t or t in path.parents for t in targets)

def sees_target(path):
    seen, todo = set(), [path]
    while todo:
        current = todo.pop()
        if under_targets(current):
            return True
        for header in includes(current):
            if header not in seen:
                seen.add(header)
                todo.append(header)
    return False

units, cuda = {}, []
for entry in json.load(open(os.path.join(build_dir, "compile_commands.json"))):
    path = pathlib.Path(entry["directory"], entry["file"]).resolve()
    if path in units or not sees_target(path):
        continue
    if path.suffix == ".cu":
        cuda.append(str(path.relative_to(root)))
    else:
        units[path] = entry
os.makedirs(os.path.join(build_dir, "naming"), exist_ok=True)
json.dump(list(units.values()), open(os.path.join(build_dir, "naming", "compile_commands.json"), "w"), indent=1)
print(f"{len(units)} units to run", file=sys.stderr)
for name in cuda:
    print(f"not parsed, check by hand: {name}", file=sys.stderr)
def escaped(text):
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)
print("(" + "|".join(escaped(str(t)) + ("/" if t.is_dir() else "$") for t in targets) + ")")
EOF
)

units=$(python3 -c 'import json, sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' \
  "$build_dir/naming/compile_commands.json" | sed 's/[].[^$*+?(){}|\\]/\\&/g; s/^/^/; s/$/$/')
[ -n "$units" ] || exit 0
# shellcheck disable=SC2086
taskset -c "$cores" run-clang-tidy-14 -quiet -fix -j "$jobs" -p "$build_dir/naming" \
  -header-filter="$header_filter" $units
