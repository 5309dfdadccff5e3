#!/usr/bin/python3
"""mascot_from_truth.py - a Mascot search results XML file that identifies the fragment spectra of
a run written by ../shared/tools/gen_lcms.py, from the run's --truth TSV, --mgf and --fasta files:
one query per fragment scan with a true peptide (its 30 most intense fragment peaks as the query's
ions, its scan time in the scan title), and one hit per protein holding its peptides, with the
protein's average mass.

    mascot_from_truth.py run.tsv run.mgf run.fasta > run.mascotXML
"""

import sys
from xml.sax.saxutils import escape


def read_truth(path):
    rows = []
    with open(path) as table:
        header = table.readline().rstrip("\n").split("\t")
        for line in table:
            cells = dict(zip(header, line.rstrip("\n").split("\t")))
            if cells.get("peptide") and cells.get("protein"):
                rows.append(cells)
    return rows


def read_mgf_peaks(path):
    peaks, scan, current = {}, None, []
    with open(path) as mgf:
        for line in mgf:
            line = line.strip()
            if line == "BEGIN IONS":
                scan, current = None, []
            elif line.startswith("SCANS="):
                scan = line.split("=", 1)[1]
            elif line == "END IONS":
                if scan is not None:
                    peaks[scan] = current
            elif line and line[0].isdigit():
                mz, intensity = line.split()[:2]
                current.append((float(mz), float(intensity)))
    return peaks


# Average residue masses (Da); a protein's mass is their sum and one water.
AVERAGE_RESIDUE_MASS = {
    "G": 57.0519, "A": 71.0788, "S": 87.0782, "P": 97.1167, "V": 99.1326, "T": 101.1051, "C": 103.1388,
    "L": 113.1594, "I": 113.1594, "N": 114.1038, "D": 115.0886, "Q": 128.1307, "K": 128.1741, "E": 129.1155,
    "M": 131.1926, "H": 137.1411, "F": 147.1766, "R": 156.1875, "Y": 163.1760, "W": 186.2132,
}


def read_protein_masses(path):
    masses, name = {}, None
    with open(path) as fasta:
        for line in fasta:
            line = line.strip()
            if line.startswith(">"):
                name = line[1:].split()[0]
                masses[name] = 18.0153
            elif name is not None:
                masses[name] += sum(AVERAGE_RESIDUE_MASS.get(residue, 110.0) for residue in line)
    return masses


def main():
    truth = read_truth(sys.argv[1])
    peaks = read_mgf_peaks(sys.argv[2])
    masses = read_protein_masses(sys.argv[3])
    by_protein = {}
    queries = []
    for row in truth:
        ions = sorted(peaks.get(row["scan"], []), key=lambda peak: -peak[1])[:30]
        if not ions:
            continue
        queries.append((row, sorted(ions)))
        by_protein.setdefault(row["protein"], []).append(len(queries))
    out = sys.stdout
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
    out.write('<mascot_search_results xmlns="http://www.matrixscience.com/xmlns/schema/mascot_search_results_2" '
              'majorVersion="2" minorVersion="1">\n')
    out.write("<header>\n<COM>Identifications of a generated run, from its true peptides</COM>\n")
    out.write("<NumQueries>%d</NumQueries>\n</header>\n<hits>\n" % len(queries))
    for number, (protein, members) in enumerate(sorted(by_protein.items()), start=1):
        out.write('<hit number="%d">\n<protein accession="%s">\n' % (number, escape(protein)))
        out.write("<prot_desc>synthetic protein %s</prot_desc>\n" % escape(protein))
        out.write("<prot_score>%d</prot_score>\n<prot_mass>%d</prot_mass>\n" % (40 * len(members), round(masses[protein])))
        out.write("<prot_matches>%d</prot_matches>\n" % len(members))
        for query in members:
            row = queries[query - 1][0]
            minutes = float(row["rt_s"]) / 60.0
            out.write('<peptide query="%d" rank="1">\n' % query)
            out.write("<pep_exp_mz>%s</pep_exp_mz>\n<pep_exp_z>%s</pep_exp_z>\n" % (row["precursor_mz"], row["charge"]))
            out.write("<pep_score>60</pep_score>\n<pep_expect>0.001</pep_expect>\n<pep_rank>1</pep_rank>\n")
            out.write("<pep_seq>%s</pep_seq>\n<pep_var_mod/>\n" % escape(row["peptide"]))
            out.write("<pep_scan_title>Elution from: %.4f to %.4f, %.4f min, scan %s</pep_scan_title>\n"
                      % (minutes, minutes, minutes, row["scan"]))
            out.write("</peptide>\n")
        out.write("</protein>\n</hit>\n")
    out.write("</hits>\n<queries>\n")
    for number, (row, ions) in enumerate(queries, start=1):
        out.write('<query number="%d">\n<NumVals>%d</NumVals>\n' % (number, len(ions)))
        out.write("<StringIons1>%s</StringIons1>\n</query>\n" % ",".join("%.5f:%.2f" % ion for ion in ions))
    out.write("</queries>\n</mascot_search_results>\n")


if __name__ == "__main__":
    main()
