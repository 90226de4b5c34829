"""Options: keyword construction, lookup, one-value updates and validators."""
import pytest

import ZentrixLib as zx

INVALID = "Invalid arguments passed."


def test_building_and_listing():
    empty = zx.Options()
    assert empty.get("shots") == 0 and empty.items() == []
    with pytest.raises(RuntimeError, match=INVALID):
        empty.update_options(shots=5)
    options = zx.Options(a=1, b=2)
    assert options.items() == options.keys() == options.values() == [("a", 1), ("b", 2)]
    with pytest.raises(RuntimeError):
        zx.Options(a=1.5)


def test_update_stores_only_the_first_accepted_keyword():
    options = zx.Options(a=1, b=2)
    options.update_options(b=7, a=9)
    assert (options.get("a"), options.get("b")) == (1, 7)
    options.update_options(x=1, a=9)
    assert options.get("a") == 9
    with pytest.raises(RuntimeError, match=INVALID):
        options.update_options()


@pytest.mark.parametrize("validator, accepted, refused", [
    (10, [10, -5], [11]),
    ([2, 4], [2, 4], [1, 5]),
    ([4, 2], [], [2, 3, 4]),
])
def test_validators(validator, accepted, refused):
    options = zx.Options(a=0)
    options.set_validator("a", validator)
    for v in accepted:
        options.update_options(a=v)
        assert options.get("a") == v
    for v in refused:
        with pytest.raises(RuntimeError, match=INVALID):
            options.update_options(a=v)


def test_validator_refusals():
    options = zx.Options(a=0)
    for name, bounds in [("a", [1, 2, 3]), ("z", [1, 2]), ("z", 3)]:
        with pytest.raises(RuntimeError, match=INVALID):
            options.set_validator(name, bounds)
    with pytest.raises(IndexError):
        options.set_validator("a", [1])
    options.update_options(a=-7)  # the failed call left the entry unvalidated
    assert options.get("a") == -7


def test_default_run_options_of_a_backend():
    backend = zx.BackendV2()
    expected = [("shots", 1), ("mode", 0), ("performance", 3), ("quiet", 1), ("defaults", 1),
                ("generate_amplitude", 0)]
    assert backend._default_options().items() == expected
    assert backend._default_options().items() == expected
