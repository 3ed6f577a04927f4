#!/usr/bin/env python3
"""Ratios of a telworn-bench run, from Google Benchmark's JSON output (processor time of each).

    build/telworn-bench --benchmark_format=json > bench.json && tools/bench_ratios.py bench.json
    build/telworn-bench --benchmark_out=bench.json && tools/bench_ratios.py bench.json
"""
import json
import sys


def main(argv):
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[0]) if argv[0] != "-" else sys.stdin as f:
        report = json.load(f)
    runs = [b for b in report["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    cpu = {b["name"]: b["cpu_time"] for b in runs}
    if {"BM_Reduce", "BM_GemmiNiggli"} <= cpu.keys():
        print("%-45s %8.2f" % ("BM_Reduce / BM_GemmiNiggli", cpu["BM_Reduce"] / cpu["BM_GemmiNiggli"]))
        if "BM_ReduceStart" in cpu:
            print("%-45s %8.2f" % ("REDUCE alone (less the start) / gemmi",
                                   (cpu["BM_Reduce"] - cpu["BM_ReduceStart"]) / cpu["BM_GemmiNiggli"]))
    evaluations = {n: t for n, t in cpu.items() if n.startswith("BM_Evaluate/")}
    if evaluations:
        fastest = min(evaluations.values())
        for name, t in sorted(evaluations.items()):
            print("%-45s %8.2f" % (name + " / fastest", t / fastest))
        if "BM_EvaluateDecks" in cpu:
            per_deck = cpu["BM_EvaluateDecks"] / len(evaluations)
            print("%-45s %8.2f" % ("BM_EvaluateDecks per deck / mean BM_Evaluate",
                                   per_deck / (sum(evaluations.values()) / len(evaluations))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
