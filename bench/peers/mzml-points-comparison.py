#!/usr/bin/python3
"""mzml-points-comparison.py - where the points of a run's spectra go between its input file (mzML,
mzXML or mzData) and our indexed mzML export of the run imported from it.

The store keeps every point on a grid point of the run's m/z axis model. For each MS level the
script pairs the spectra of the input and of the export in order and assigns the input points of
each pair to its export points in m/z order (an order-keeping assignment of each input point to
its nearest export point or a neighbour of it, with as few shared export points as can be), then
counts:
  - moved: every input point kept on an export point of its own moves by the distance between
    them; the largest move is given in ppm of the point's m/z, and for profile points in half grid
    steps (half the gap from the export point to its nearer neighbour, which a point on its nearest
    grid point stays within);
  - merged: input points that share one export point; all but one are merged away, and the
    intensity merged away is what the group holds beyond its largest;
  - lost: a merged-away input point farther from its export point than half the gap to that
    point's neighbours (no grid point stands for it);
  - extra: an export point that takes no input point.
Points below m/z 1 (test files hold some at m/z 0) are counted apart, with their move in m/z.
Input points of intensity 0 are left out (the store keeps none); an input spectrum without a point
is paired with the four placeholder points the store keeps for it, an export spectrum of such
points that no input spectrum takes is one the store adds (a run of fragment spectra alone gets
them), and the companion the store gives a lone point is left out. Spectra are paired in order,
each input spectrum with the one of the next few export spectra that holds most of its m/z values
(spectra of one time may be exported in another order). A spectrum that does not say whether it is
centroided is decided by its points, as the import decides it.

The status is 1 when the numbers of spectra differ, when a point is lost or extra, or when a
spectrum the input calls centroided has a point merged or moved by more than --ppm (default 1.0),
or a profile point moved beyond half a grid step; 0 otherwise.

  mzml-points-comparison.py [--ppm N] INPUT EXPORT.mzML

Needs Python 3 and numpy. Reads uncompressed or zlib-compressed 32- and 64-bit float arrays.
"""

import argparse
import binascii
import mmap
import re
import sys
import zlib

import numpy as np

# The assignment's costs: a move costs its distance in half gaps from the export point to its nearer
# neighbour (a point on its own grid point costs at most 1, one moved to a neighbour's about 3), a
# shared export point 4: a centroid moved aside to a free point stays apart, profile points that
# share a grid point are not pushed along a row of them.
MERGE_COST = 4.0

# mzML
MZML_SPECTRUM = re.compile(rb"<spectrum\s.*?</spectrum>", re.S)
MZML_LEVEL = re.compile(rb'accession="MS:1000511"[^>]*value="(\d+)"')
MZML_ARRAY = re.compile(rb"<binaryDataArray\b.*?</binaryDataArray>", re.S)
BINARY = re.compile(rb"<binary>(.*?)</binary>", re.S)
# mzXML: a scan's own peaks come before the scans nested in it
MZXML_SCAN = re.compile(rb"<scan\b([^>]*)>")
MZXML_PEAKS = re.compile(rb"<peaks\b([^>]*)>(.*?)</peaks>", re.S)
# mzData
MZDATA_SPECTRUM = re.compile(rb"<spectrum\b.*?</spectrum>", re.S)
MZDATA_ARRAY = re.compile(rb"<(mzArrayBinary|intenArrayBinary)>\s*<data\b([^>]*)>(.*?)</data>", re.S)


def attribute(tag, name, default=b""):
    found = re.search(rb"\b" + name + rb'\s*=\s*"([^"]*)"', tag)
    return found.group(1) if found else default


def base64_bytes(text):
    text = re.sub(rb"\s+", b"", text)
    return binascii.a2b_base64(text) if text else b""


def mzml_array(element):
    text = BINARY.search(element)
    raw = base64_bytes(text.group(1)) if text else b""
    if b"MS:1000574" in element:  # zlib compression
        raw = zlib.decompress(raw)
    dtype = "<f8" if b"MS:1000523" in element else "<f4"
    return np.frombuffer(raw, dtype=dtype).astype(np.float64)


def mzml_spectra(text):
    """(level, centroided, m/z, intensity) of each spectrum, in file order."""
    for match in MZML_SPECTRUM.finditer(text):
        element = match.group(0)
        level = MZML_LEVEL.search(element)
        if level is None:
            continue
        mz = intensity = np.empty(0)
        for array in MZML_ARRAY.findall(element):
            if b"MS:1000514" in array:
                mz = mzml_array(array)
            elif b"MS:1000515" in array:
                intensity = mzml_array(array)
        declared = True if b"MS:1000127" in element else False if b"MS:1000128" in element else None
        yield int(level.group(1)), declared, mz, intensity


def mzxml_spectra(text):
    scans = list(MZXML_SCAN.finditer(text))
    for k, scan in enumerate(scans):
        end = scans[k + 1].start() if k + 1 < len(scans) else len(text)
        peaks = MZXML_PEAKS.search(text, scan.end(), end)
        mz = intensity = np.empty(0)
        if peaks:
            raw = base64_bytes(peaks.group(2))
            if attribute(peaks.group(1), rb"compressionType") == b"zlib" and raw:
                raw = zlib.decompress(raw)
            dtype = ">f8" if attribute(peaks.group(1), rb"precision") == b"64" else ">f4"
            pairs = np.frombuffer(raw[: len(raw) - len(raw) % (2 * np.dtype(dtype).itemsize)], dtype=dtype)
            mz, intensity = pairs[0::2].astype(np.float64), pairs[1::2].astype(np.float64)
        level = int(attribute(scan.group(1), rb"msLevel", b"0") or 0)
        centroided = attribute(scan.group(1), rb"centroided", None)
        yield level, None if centroided is None else centroided in (b"1", b"true"), mz, intensity


def mzdata_spectra(text):
    for match in MZDATA_SPECTRUM.finditer(text):
        element = match.group(0)
        level = re.search(rb'msLevel="(\d+)"', element)
        arrays = {}
        for kind, data, content in MZDATA_ARRAY.findall(element):
            raw = base64_bytes(content)
            dtype = ("<" if attribute(data, rb"endian") == b"little" else ">") + (
                "f8" if attribute(data, rb"precision") == b"64" else "f4")
            size = np.dtype(dtype).itemsize
            arrays[kind] = np.frombuffer(raw[: len(raw) - len(raw) % size], dtype=dtype).astype(np.float64)
        discrete = b'"discrete"' in element or b">discrete<" in element
        continuous = b'"continuous"' in element or b">continuous<" in element
        yield (int(level.group(1)) if level else 0, True if discrete else False if continuous else None,
               arrays.get(b"mzArrayBinary", np.empty(0)), arrays.get(b"intenArrayBinary", np.empty(0)))


def looks_centroided(mz, intensity):
    """Whether points that declare nothing look centroided, as the import decides it: fewer than
    half of them lie in runs of five or more whose neighbouring gaps agree within a tenth."""
    x = np.sort(mz[intensity != 0])
    if len(x) < 5:
        return True
    gaps = np.diff(x)
    agree = (gaps[1:] > 0) & (gaps[:-1] > 0) & (np.maximum(gaps[1:], gaps[:-1]) <= 1.1 * np.minimum(gaps[1:], gaps[:-1]))
    in_runs, run = 0, 0
    for agrees in list(agree) + [False]:
        if agrees:
            run += 1
            continue
        if run + 2 >= 5:
            in_runs += run + 2
        run = 0
    return min(1.0, in_runs / len(x)) < 0.5


def spectra_of_level(path, wanted):
    """(centroided, m/z, intensity) of the file's spectra of MS level wanted, in file order; a
    spectrum that does not say whether it is centroided is decided by its points."""
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as text:
        head = text[:1_000_000]
        if b"<mzData" in head:
            reader = mzdata_spectra
        elif b"<mzXML" in head:
            reader = mzxml_spectra
        else:
            reader = mzml_spectra
        for level, centroided, mz, intensity in reader(text):
            if level == wanted:
                n = min(len(mz), len(intensity))
                mz, intensity = mz[:n], intensity[:n]
                yield looks_centroided(mz, intensity) if centroided is None else centroided, mz, intensity


def is_placeholder(export_y):
    return (len(export_y) == 4 and export_y[0] == 1.0 and export_y[3] == 1.0 and
            np.allclose(export_y[1:3], 0.001, rtol=1e-3, atol=0))


def nearest_indexes(export_mz, input_mz):
    if len(export_mz) == 1:
        return np.zeros(len(input_mz), dtype=np.int64)
    right = np.clip(np.searchsorted(export_mz, input_mz), 1, len(export_mz) - 1)
    left = right - 1
    return np.where(np.abs(export_mz[left] - input_mz) <= np.abs(export_mz[right] - input_mz), left, right)


def ordered_assignment(input_mz, export_mz):
    """The export point of each input point: the one of its rank when the export holds as many,
    nearest where that shares none, else the order-keeping assignment to the nearest point or a
    neighbour of the least cost (MERGE_COST)."""
    # The store keeps the order of the points: as many points as the input's are the input's, in order.
    if len(export_mz) == len(input_mz):
        return np.arange(len(input_mz))
    nearest = nearest_indexes(export_mz, input_mz)
    if len(np.unique(nearest)) == len(nearest):
        return nearest
    m = len(export_mz)
    gaps = np.diff(export_mz)
    half_gap = np.full(m, np.inf)
    if m > 1:
        half_gap[:-1] = gaps / 2
        half_gap[1:] = np.minimum(half_gap[1:], gaps / 2)
    options = [[j for j in (n - 1, n, n + 1) if 0 <= j < m] for n in nearest]
    costs = []  # per point, per option: (cost, index of the option of the point before)
    for i, here in enumerate(options):
        row = []
        for j in here:
            move = abs(export_mz[j] - input_mz[i]) / half_gap[j]
            if i == 0:
                row.append((move, -1))
                continue
            best = (np.inf, -1)
            for k, before in enumerate(options[i - 1]):
                cost = costs[i - 1][k][0]
                if before > j or cost == np.inf:
                    continue
                total = cost + move + (MERGE_COST if before == j else 0.0)
                if total < best[0]:
                    best = (total, k)
            row.append(best)
        costs.append(row)
    chosen = np.empty(len(options), dtype=np.int64)
    k = min(range(len(costs[-1])), key=lambda o: costs[-1][o][0])
    for i in range(len(options) - 1, -1, -1):
        chosen[i] = options[i][k]
        k = costs[i][k][1]
    return chosen


PAIRING_REACH = 32  # export spectra not yet paired looked at for each input spectrum


def best_export(input_mz, input_y, exported, unpaired):
    """Of the first few export spectra not yet paired, the one that holds most of the input's points
    (m/z, then intensity in single precision), and of those the one nearest in its number of points
    (spectra of one time may stand in another order); none when none is left."""
    kept = input_y != 0
    order = np.argsort(input_mz[kept], kind="stable")
    wanted, wanted_y = input_mz[kept][order], input_y[kept][order]
    best, best_score = None, None
    for k in unpaired[:PAIRING_REACH]:
        export_mz, export_y = exported[k][1], exported[k][2]
        if len(wanted) == 0 or len(export_mz) == 0:
            matched = 1 if len(wanted) == 0 and is_placeholder(export_y) else 0
        else:
            nearest = nearest_indexes(export_mz, wanted)
            near = np.abs(export_mz[nearest] - wanted) <= 1e-5 * np.maximum(wanted, 1.0)
            same = np.abs(export_y[nearest] - wanted_y) <= 1e-6 * np.abs(wanted_y)
            matched = int(np.count_nonzero(near)) + int(np.count_nonzero(near & same))
        score = (matched, -abs(len(export_y) - len(wanted)))
        if best_score is None or score > best_score:
            best, best_score = k, score
    return best


class Tally:
    def __init__(self, name, ppm):
        self.name, self.ppm = name, ppm
        self.spectra = self.centroided = self.input_points = self.export_points = self.zero_points = 0
        self.placeholders = self.merged = self.lost = self.extra = self.only_input = self.only_export = 0
        self.merged_intensity = self.input_intensity = 0.0
        self.largest_ppm = {True: 0.0, False: 0.0}  # by centroided
        self.largest_steps = {True: 0.0, False: 0.0}
        self.moved_beyond = 0  # centroids moved by more than ppm
        self.merged_centroids = 0
        self.placeholder_spectra = 0  # spectra the store adds, of placeholder points
        self.empty_left_out = 0  # input spectra without a point that the store does not keep
        self.below_one = 0  # input points below m/z 1, and how far the farthest of them moved
        self.below_one_distance = 0.0

    def skip(self, export_spectrum):
        """An export spectrum that no input spectrum takes: one the store adds, or extra."""
        if is_placeholder(export_spectrum[2]):
            self.placeholder_spectra += 1
        else:
            self.only_export += 1

    def add(self, centroided, input_mz, input_y, export_mz, export_y):
        # The store keeps a lone point with a companion of an intensity next to 0 at 1 m/z above.
        if np.count_nonzero(input_y != 0) == 1 and len(export_y) == 2 and abs(export_y[1]) < 1e-30:
            export_mz, export_y = export_mz[:1], export_y[:1]
        self.spectra += 1
        self.centroided += bool(centroided)
        order = np.argsort(input_mz, kind="stable")
        input_mz, input_y = input_mz[order], input_y[order]
        kept = input_y != 0
        self.zero_points += int(np.count_nonzero(~kept))
        input_mz, input_y = input_mz[kept], input_y[kept]
        self.export_points += len(export_mz)
        if len(input_mz) == 0:
            if is_placeholder(export_y):
                self.placeholders += 1
            else:
                self.extra += len(export_mz)
            return
        self.input_points += len(input_mz)
        self.input_intensity += float(np.sum(input_y))
        if len(export_mz) == 0:
            self.lost += len(input_mz)
            return
        taken = ordered_assignment(input_mz, export_mz)
        counts = np.bincount(taken, minlength=len(export_mz))
        self.extra += int(np.count_nonzero(counts == 0))
        distance = np.abs(export_mz[taken] - input_mz)
        gaps = np.diff(export_mz)
        half_step = np.full(len(export_mz), np.inf)
        if len(gaps):
            half_step[:-1] = gaps / 2
            half_step[1:] = np.minimum(half_step[1:], gaps / 2)
        alone = counts[taken] == 1
        groups = counts > 1
        merged_away = int(np.sum(counts[groups] - 1))
        far = (~alone) & (distance > half_step[taken] * (1 + 1e-4))
        lost = min(int(np.count_nonzero(far)), merged_away)
        self.lost += lost
        self.merged += merged_away - lost
        if centroided:
            self.merged_centroids += merged_away - lost
        sums = np.bincount(taken, weights=input_y, minlength=len(export_mz))
        largest = np.full(len(export_mz), -np.inf)
        np.maximum.at(largest, taken, input_y)
        self.merged_intensity += float(np.sum(sums[groups] - largest[groups]))
        # The m/z grids begin no lower than 0.5: points below m/z 1 are told apart, in Da.
        low = input_mz < 1.0
        self.below_one += int(np.count_nonzero(low))
        if np.any(low):
            self.below_one_distance = max(self.below_one_distance, float(np.max(distance[low])))
        ppm = np.where(low, 0.0, distance / np.maximum(input_mz, 1.0) * 1e6)
        key = bool(centroided)
        self.largest_ppm[key] = max(self.largest_ppm[key], float(np.max(ppm)))
        counted = alone & ~low
        steps = distance[counted] / half_step[taken[counted]] if np.any(counted) else np.zeros(0)
        if len(steps):
            self.largest_steps[key] = max(self.largest_steps[key], float(np.max(steps)))
        if centroided:
            self.moved_beyond += int(np.count_nonzero(ppm > self.ppm * (1 + 1e-9)))

    def failed(self):
        return bool(self.lost or self.extra or self.only_input or self.only_export or self.merged_centroids
                    or self.moved_beyond or self.largest_steps[False] > 1 + 1e-4)

    def report(self):
        print(f"{self.name} spectra paired: {self.spectra}, {self.centroided} of them centroided "
              f"(only in the input: {self.only_input}, only in the export: {self.only_export}; spectra of the "
              f"placeholder points the store adds: {self.placeholder_spectra}; input spectra without a point left "
              f"out: {self.empty_left_out})")
        print(f"  points: input {self.input_points} (besides {self.zero_points} of intensity 0, left out), export "
              f"{self.export_points}; spectra without a point, kept as the 4 placeholder points: {self.placeholders}")
        share = self.merged_intensity / self.input_intensity if self.input_intensity else 0.0
        print(f"  lost: {self.lost}; merged away: {self.merged} ({self.merged_centroids} of them centroids; "
              f"intensity merged away {share:.3e} of the total); extra export points: {self.extra}")
        print(f"  largest move of a centroid: {self.largest_ppm[True]:.4g} ppm; centroids moved by more than "
              f"{self.ppm:g} ppm: {self.moved_beyond}")
        print(f"  largest move of a profile point: {self.largest_ppm[False]:.4g} ppm, "
              f"{self.largest_steps[False]:.4g} half grid steps")
        if self.below_one:
            print(f"  points below m/z 1 (not counted above): {self.below_one}, moved by up to "
                  f"{self.below_one_distance:.4g}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ppm", type=float, default=1.0, help="largest move allowed of a centroid")
    parser.add_argument("input")
    parser.add_argument("export")
    arguments = parser.parse_args()
    failed = False
    for level, name in ((1, "MS1"), (2, "fragment")):
        tally = Tally(name, arguments.ppm)
        exported = list(spectra_of_level(arguments.export, level))
        unpaired = list(range(len(exported)))
        for centroided, input_mz, input_y in spectra_of_level(arguments.input, level):
            k = best_export(input_mz, input_y, exported, unpaired)
            if k is None or (not np.any(input_y != 0) and not is_placeholder(exported[k][2])):
                if np.any(input_y != 0):
                    tally.only_input += 1
                else:
                    tally.empty_left_out += 1
                continue
            unpaired.remove(k)
            tally.add(centroided, input_mz, input_y, exported[k][1], exported[k][2])
        for k in unpaired:
            tally.skip(exported[k])
        tally.report()
        failed = failed or tally.failed()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
