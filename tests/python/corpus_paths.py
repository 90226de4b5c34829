import os
import pathlib

_REPO = pathlib.Path(__file__).resolve().parents[2]


def corpus_dir() -> pathlib.Path:
    """The public test circuits: shared/corpus beside the checkout (or beside its parent)."""
    if "ZENTRIX_CORPUS_DIR" in os.environ:
        return pathlib.Path(os.environ["ZENTRIX_CORPUS_DIR"])
    for base in (_REPO.parent, _REPO.parent.parent):
        candidate = base / "shared" / "corpus"
        if candidate.is_dir():
            return candidate
    return _REPO.parent / "shared" / "corpus"
