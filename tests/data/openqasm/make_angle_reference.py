#!/usr/bin/env python3
"""Writes angle_reference.txt: random doubles and the angle fraction they stand for.

For each x: a = fmod(x, 2*pi) in doubles, plus 2*pi when negative (the reduction
the reader performs), then a * 2^64 / (2*pi) computed exactly with fractions from
the same double constants and truncated. A result of 2^64 is a full turn: 0.
Lines hold the double's bit pattern in hex and the fraction in decimal.
"""
import math
import random
import struct
from fractions import Fraction
from pathlib import Path

TWO_PI = 6.283185307179586


def fraction_of(x: float) -> int:
    a = math.fmod(x, TWO_PI)
    if a < 0:
        a += TWO_PI
    exact = Fraction(a) * (1 << 64) / Fraction(TWO_PI)
    value = math.floor(exact)
    return 0 if value >= (1 << 64) else value


def main() -> None:
    rng = random.Random(20261214)
    values = []
    for _ in range(400):
        values.append(rng.uniform(-10.0, 10.0))
    for _ in range(200):
        values.append(rng.uniform(-1e6, 1e6))
    for _ in range(100):
        values.append(math.ldexp(rng.uniform(-1.0, 1.0), rng.randint(-60, 60)))
    lines = []
    for x in values:
        bits = struct.unpack("<Q", struct.pack("<d", x))[0]
        lines.append(f"{bits:016x} {fraction_of(x)}")
    Path(__file__).with_name("angle_reference.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
