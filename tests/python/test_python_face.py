"""The module against its hand-written reference (tests/data/python_face.txt).

Every top-level name in order; per class every registration in order with its kind,
parameter names, defaults, result class and docstring, read from the rendered
signatures. Type spellings are pybind11's and are not compared; class names are.
"""
import re
from pathlib import Path

import pytest

import ZentrixLib as zl

REFERENCE = Path(__file__).resolve().parents[1] / "data" / "python_face.txt"

STANDARD_MODULE_ATTRIBUTES = ["__name__", "__doc__", "__package__", "__loader__", "__spec__", "__file__"]
PYBIND11_CLASS_ATTRIBUTES = {"__doc__", "__module__", "_pybind11_conduit_v1_"}
PYBIND11_ENUM_ATTRIBUTES = PYBIND11_CLASS_ATTRIBUTES | {
    "__init__", "__entries", "__repr__", "name", "__str__", "__members__", "__getstate__", "__hash__", "value",
    "__eq__", "__ne__", "__int__", "__index__", "__setstate__"}
# Native names that a signature shows for a class not yet registered when the record was made.
NATIVE_NAMES = {"RVGate": "RvGate"}


# ---------------------------------------------------------------- reading the reference

def split_top_level(text, separator=","):
    """Split at separators outside brackets and quotes."""
    parts, depth, quote, current = [], 0, None, ""
    for ch in text:
        if quote:
            quote = None if ch == quote else quote
        elif ch in "'\"":
            quote = ch
        elif ch in "([{":
            depth += 1
        elif ch in ")]}":
            depth -= 1
        elif ch == separator and depth == 0:
            parts.append(current.strip())
            current = ""
            continue
        current += ch
    if current.strip():
        parts.append(current.strip())
    return parts


def reference_parameter(text):
    """(name or None for an unnamed one, class or None, default text or None)."""
    name, _, default = text.partition("=")
    name, _, cls = name.partition(":")
    name, cls, default = name.strip(), cls.strip() or None, default.strip() or None
    return (None if name == "_" else name, cls, default)


def expand(params_text, shapes):
    """One parameter tuple per overload of a row's parameter part."""
    match = re.fullmatch(r"(\w+)(?:\[([\w ]*)\])?", params_text)
    if not match:
        return [tuple(reference_parameter(p) for p in split_top_level(params_text[1:-1]))]
    angles = (match.group(2) or "").split()
    forms = []
    for form in shapes[match.group(1)]:
        form = form.replace("{N}", ", ".join(angles)).replace("{P}", ", ".join(f"{a}: Parameter" for a in angles))
        forms.append(tuple(reference_parameter(p) for p in split_top_level(form[1:-1])))
    return forms


def load_reference():
    ref = {"module": [], "classes": {}, "bases": {}, "functions": {}, "enums": {}, "counts": {}, "gate_methods": []}
    shapes, current = {}, None
    row = re.compile(r"(init|method|static|getstate|setstate|function) (\w+) (.+?) -> (.+?)(?: (\|<?) (.*))?$")
    for line in REFERENCE.read_text(encoding="utf-8").splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        if word == "module":
            ref["module"] += rest.split()
        elif word == "enum":
            name, *members = rest.split()
            ref["enums"][name] = [(m.split("=")[0], int(m.split("=")[1])) for m in members]
        elif word == "class":
            name, _, base = rest.partition("(")
            current = name.strip()
            ref["classes"][current] = []
            ref["bases"][current] = base.rstrip(")") or None
        elif word == "gate-classes":
            for name in rest.split():
                ref["classes"][name] = [("init", "__init__", (), "None", None)]
                ref["bases"][name] = "Gate"
        elif word == "shape":
            name, _, forms = rest.partition(" = ")
            shapes[name] = [f.strip() for f in forms.split(" ; ")]
        elif word == "counts":
            cls, *pairs = rest.split()
            ref["counts"].setdefault(cls, []).extend((pairs[i], int(pairs[i + 1])) for i in range(0, len(pairs), 2))
        elif word == "gate-methods":
            ref["gate_methods"] += rest.split()
        elif word == "property":
            name, _, result = rest.partition(" -> ")
            ref["classes"][current].append(("property", name, None, result, None))
        else:
            kind, name, params, result, bar, doc = row.fullmatch(line).groups()
            doc = (doc, bar == "|<") if doc else None
            for form in expand(params, shapes):
                record = (kind, name, form, result, doc)
                if kind == "function":
                    ref["functions"].setdefault(name, []).append(record)
                else:
                    ref["classes"][current].append(record)
    return ref


REF = load_reference()
CLASS_NAMES = [n for n in REF["module"] if n in REF["classes"] or n in REF["enums"]]


def position(name):
    return REF["module"].index(name)


def reference_classes(type_text):
    """Class names a reference type names."""
    return {w for w in re.findall(r"\w+", type_text or "") if w in CLASS_NAMES}


def rendered_classes(type_text, owner):
    """Class names a rendered type names; a native name only for a class registered after the owner."""
    found = set(re.findall(r"ZentrixLib\.(\w+)", type_text or ""))
    for native in re.findall(r"zentrix::(?:\w+::)*(\w+)", type_text or ""):
        name = NATIVE_NAMES.get(native, native)
        assert position(name) > position(owner), f"{owner}: {type_text} names {native} natively"
        found.add(name)
    return found


# ---------------------------------------------------------------- reading the module

def rendered_overloads(function, name):
    """(signature line, docstring) per overload, in trial order."""
    doc = function.__doc__
    header = f"{name}(*args, **kwargs)\nOverloaded function.\n"
    parts = re.split(rf"(?m)^\d+\. (?={re.escape(name)}\()", doc)[1:] if doc.startswith(header) else [doc]
    result = []
    for part in parts:
        signature, _, text = part.partition("\n")
        result.append((signature, text.strip() or None))
    return result


def parse_signature(signature, name):
    match = re.fullmatch(rf"{re.escape(name)}\((.*)\) -> (.+)", signature)
    assert match, signature
    params = []
    for item in split_top_level(match.group(1)):
        if item == "/":
            continue
        head, _, default = item.partition(" = ")
        pname, _, ptype = head.partition(": ")
        params.append((pname, ptype, default or None))
    return params, match.group(2)


def check_overload(owner, record, signature, doc, has_self):
    kind, name, expected_params, expected_result, expected_doc = record
    params, result = parse_signature(signature, name)
    if has_self:
        assert params and params[0][0] == "self" and params[0][1] == f"ZentrixLib.{owner}", signature
        params = params[1:]
    where = f"{owner}.{name}: {signature}"
    assert len(params) == len(expected_params), where
    for (pname, ptype, default), (ename, ecls, edefault) in zip(params, expected_params):
        if ename is None:
            assert re.fullmatch(r"arg\d+", pname), where
        else:
            assert pname == ename, where
        assert rendered_classes(ptype, owner) == reference_classes(ecls), where
        assert default == edefault, where
    assert rendered_classes(result, owner) == reference_classes(expected_result), where
    if expected_result == "None":
        assert result == "None", where
    if expected_doc and expected_doc[1]:
        assert doc is not None and doc.splitlines()[0] == expected_doc[0], where
    else:
        assert doc == (expected_doc and expected_doc[0]), where


def registered_names(records):
    names = []
    for record in records:
        if record[1] not in names:
            names.append(record[1])
    return names


# ---------------------------------------------------------------- the audit

def test_reference_agrees_with_its_own_tables():
    """The reference's rows against its count lines and the totals of the gate-adding methods."""
    assert len(REF["module"]) == 96 and REF["module"][-1] == "__version__"
    assert len([n for n in CLASS_NAMES if n in REF["classes"]]) == 85
    for cls, counts in REF["counts"].items():
        records = [r for r in REF["classes"][cls] if r[0] != "property"]
        listed = [(name, sum(r[1] == name for r in records)) for name in registered_names(records)]
        if cls == "QuantumCircuit":  # the method table leaves out the constructors and the text conversion
            listed = [pair for pair in listed if pair[0] not in ("__init__", "__str__", "__repr__")]
        assert listed == counts, cls
    pickled = [name for name, records in REF["classes"].items() if any(r[0] == "getstate" for r in records)]
    assert pickled == ["JobV1", "QubitProperties", "BackendV2", "ZentrixProvider"]
    gate_records = [r for r in REF["classes"]["QuantumCircuit"] if r[1] in REF["gate_methods"]]
    assert len(set(REF["gate_methods"])) == 82 and len(gate_records) == 242


def test_top_level_names_in_order():
    names = list(vars(zl))
    assert names[:len(STANDARD_MODULE_ATTRIBUTES)] == STANDARD_MODULE_ATTRIBUTES
    assert names[len(STANDARD_MODULE_ATTRIBUTES):] == REF["module"]
    assert zl.__version__ == "0.12.2"
    for name in REF["module"][:-1]:
        value = getattr(zl, name)
        if name in REF["functions"]:
            assert type(value).__name__ == "builtin_function_or_method"
        elif name in REF["classes"] or name in REF["enums"]:
            assert isinstance(value, type) and value.__name__ == name and value.__module__ == "ZentrixLib"
            if name in REF["classes"]:  # the enumeration's docstring and base are pybind11's
                assert value.__doc__ is None
                assert [b.__name__ for b in value.__bases__] == [REF["bases"][name] or "pybind11_object"], name
        else:
            assert any(name in dict(members) for members in REF["enums"].values()), name


@pytest.mark.parametrize("name", list(REF["functions"]))
def test_module_function(name):
    for record, (signature, doc) in zip(REF["functions"][name], rendered_overloads(getattr(zl, name), name),
                                        strict=True):
        check_overload(name, record, signature, doc, has_self=False)


@pytest.mark.parametrize("name", [n for n in CLASS_NAMES if n in REF["classes"]])
def test_class_registrations(name):
    cls = getattr(zl, name)
    records = REF["classes"][name]
    own = [k for k in vars(cls) if k not in PYBIND11_CLASS_ATTRIBUTES]
    if name == "Gate":  # pybind11's refusing constructor
        assert own[0] == "__init__" and not any(r[1] == "__init__" for r in records)
        own = own[1:]
    assert own == registered_names(records)
    for attribute in own:
        value = vars(cls)[attribute]
        group = [r for r in records if r[1] == attribute]
        kind = group[0][0]
        if kind == "property":
            assert isinstance(value, property) and value.fset is None and value.fdel is None, attribute
            signature = value.fget.__doc__.strip()
            assert signature.startswith("(")
            _, result = parse_signature(attribute + signature, attribute)
            assert rendered_classes(result, name) == reference_classes(group[0][3]), attribute
            continue
        if kind == "static":
            assert isinstance(value, staticmethod), attribute
        else:
            assert type(value).__name__ == "instancemethod", attribute
        rendered = rendered_overloads(getattr(cls, attribute), attribute)
        assert len(rendered) == len(group), attribute
        for record, (signature, doc) in zip(group, rendered):
            check_overload(name, record, signature, doc, has_self=kind != "static")


@pytest.mark.parametrize("name", list(REF["enums"]))
def test_enumeration(name):
    enum = getattr(zl, name)
    members = REF["enums"][name]
    assert [(m, int(v)) for m, v in enum.__members__.items()] == members
    extra = [k for k in vars(enum) if k not in PYBIND11_ENUM_ATTRIBUTES]
    assert extra == [m for m, _ in members]
    for member, number in members:
        assert getattr(zl, member) is getattr(enum, member) and getattr(enum, member).value == number
