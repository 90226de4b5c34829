import pathlib

_REPO = pathlib.Path(__file__).resolve().parents[2]


def corpus_dir() -> pathlib.Path:
    """The public test circuits copied into the repository (tests/data/corpus)."""
    return _REPO / "tests" / "data" / "corpus"
