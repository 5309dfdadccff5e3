#!/usr/bin/python3
"""mzml-points-comparison.py - where the points of a run's MS1 spectra go between an mzML input and
our indexed mzML export of it.

The store keeps one point per grid point of the run's m/z axis model: input points that fall on one
grid point are stored once, with the larger intensity, at the grid point's m/z. This script pairs
the MS1 spectra of the input and of the export in order and assigns each input point to the export
point nearest in m/z:
  - an export point that takes two or more input points is a merge on one grid point: all but one
    are merged away, and the intensity merged away is what the group holds beyond its largest;
  - an input point farther from its export point than half the gap to the export point's
    neighbours is lost (no grid point stands for it);
  - an export point that takes no input point is extra.
It prints the figures and exits with status 1 when a point is lost or extra, or when the numbers of
MS1 spectra differ.

  mzml-points-comparison.py INPUT.mzML EXPORT.mzML

Needs Python 3 and numpy. Reads uncompressed or zlib-compressed 32- and 64-bit float arrays.
"""

import binascii
import mmap
import re
import sys
import zlib
from collections import Counter

import numpy as np

SPECTRUM = re.compile(rb"<spectrum\s.*?</spectrum>", re.S)
MS_LEVEL = re.compile(rb'accession="MS:1000511"[^>]*value="(\d+)"')
ARRAY = re.compile(rb"<binaryDataArray\b.*?</binaryDataArray>", re.S)
BINARY = re.compile(rb"<binary>(.*?)</binary>", re.S)


def decoded_array(element):
    text = BINARY.search(element)
    raw = binascii.a2b_base64(text.group(1)) if text and text.group(1).strip() else b""
    if b"MS:1000574" in element:  # zlib compression
        raw = zlib.decompress(raw)
    dtype = "<f8" if b"MS:1000523" in element else "<f4"
    return np.frombuffer(raw, dtype=dtype).astype(np.float64)


def spectra_of_level(path, wanted):
    """The (m/z, intensity) arrays of the file's spectra of ms level wanted, in file order."""
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as text:
        for match in SPECTRUM.finditer(text):
            element = match.group(0)
            level = MS_LEVEL.search(element)
            if level is None or int(level.group(1)) != wanted:
                continue
            mz = intensity = np.empty(0)
            for array in ARRAY.findall(element):
                if b"MS:1000514" in array:
                    mz = decoded_array(array)
                elif b"MS:1000515" in array:
                    intensity = decoded_array(array)
            yield mz, intensity


def compare(input_mz, input_y, export_mz, export_y):
    """Per export point the number of input points it takes; the intensity merged away; the numbers
    of input points lost, of export points extra and of export points whose intensity is not the
    largest of the input points they take."""
    if len(export_mz) == 0:
        return np.zeros(0, dtype=np.int64), 0.0, len(input_mz), 0, 0
    if len(export_mz) > 1:
        right = np.clip(np.searchsorted(export_mz, input_mz), 1, len(export_mz) - 1)
        left = right - 1
        nearest = np.where(np.abs(export_mz[left] - input_mz) <= np.abs(export_mz[right] - input_mz), left, right)
    else:
        nearest = np.zeros(len(input_mz), dtype=np.int64)
    gaps = np.diff(export_mz)
    half_gap = np.full(len(export_mz), np.inf)
    if len(gaps):
        half_gap[:-1] = gaps / 2
        half_gap[1:] = np.minimum(half_gap[1:], gaps / 2)
    # A point halfway between two grid points may have been rounded to either: a hair over half the
    # gap still counts as near.
    near_enough = np.abs(export_mz[nearest] - input_mz) <= half_gap[nearest] * (1 + 1e-4)
    taken, taken_y = nearest[near_enough], input_y[near_enough]
    counts = np.bincount(taken, minlength=len(export_mz))
    sums = np.bincount(taken, weights=taken_y, minlength=len(export_mz))
    largest = np.full(len(export_mz), -np.inf)
    np.maximum.at(largest, taken, taken_y)
    merged = counts > 1
    # The store keeps an intensity before a gap offset by twice the spectrum's largest one, in
    # single precision.
    tolerance = 3 * 1.2e-7 * (np.max(np.abs(input_y)) if len(input_y) else 0.0)
    not_largest = int(np.count_nonzero(merged & (np.abs(export_y - largest) > tolerance)))
    merged_intensity = float(np.sum(sums[merged] - largest[merged]))
    return (counts, merged_intensity, int(np.count_nonzero(~near_enough)), int(np.count_nonzero(counts == 0)),
            not_largest)


class Tally:
    def __init__(self):
        self.spectra = self.input_points = self.export_points = self.merged_points = 0
        self.lost = self.extra = self.not_largest = self.only_input = self.only_export = 0
        self.merged_intensity = self.input_intensity = 0.0
        self.per_spectrum = Counter()

    def add(self, input_mz, input_y, export_mz, export_y):
        self.spectra += 1
        self.input_points += len(input_mz)
        self.export_points += len(export_mz)
        self.input_intensity += float(np.sum(input_y))
        counts, intensity, lost, extra, not_largest = compare(input_mz, input_y, export_mz, export_y)
        merged = int(np.sum(np.maximum(counts - 1, 0)))
        self.merged_points += merged
        self.merged_intensity += intensity
        self.lost += lost
        self.extra += extra
        self.not_largest += not_largest
        if merged:
            self.per_spectrum[merged] += 1

    def failed(self):
        return self.lost or self.extra or self.not_largest or self.only_input or self.only_export

    def report(self, name):
        print(f"{name} spectra paired: {self.spectra} (only in the input: {self.only_input}, "
              f"only in the export: {self.only_export})")
        print(f"  points: input {self.input_points}, export {self.export_points}, "
              f"difference {self.input_points - self.export_points}")
        print(f"  merged on one grid point: {self.merged_points} points in {sum(self.per_spectrum.values())} spectra "
              f"(spectra by points merged away: {dict(sorted(self.per_spectrum.items()))})")
        share = self.merged_intensity / self.input_intensity if self.input_intensity else 0.0
        print(f"  intensity merged away: {self.merged_intensity:.6e} of {self.input_intensity:.6e} "
              f"({share:.3e} of the total)")
        print(f"  input points lost otherwise: {self.lost}; export points without an input point: {self.extra}; "
              f"merged points not of the largest intensity: {self.not_largest}")


def main(input_path, export_path):
    failed = False
    for level, name in ((1, "MS1"), (2, "fragment")):
        tally = Tally()
        exported = spectra_of_level(export_path, level)
        for input_mz, input_y in spectra_of_level(input_path, level):
            pair = next(exported, None)
            if pair is None:
                tally.only_input += 1
            else:
                tally.add(input_mz, input_y, *pair)
        tally.only_export = sum(1 for _ in exported)
        tally.report(name)
        failed = failed or bool(tally.failed())
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
