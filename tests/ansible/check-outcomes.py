#!/usr/bin/env python3
"""check-outcomes.py RESULTS EXPECTATION...: each EXPECTATION is HOST=changed, HOST=unchanged or
HOST=failed, with "+plan" when the report must be a plan that did not run; prints what differs and
exits 1 when anything does."""
import json
import os
import sys

results, expectations = sys.argv[1], sys.argv[2:]
failures = 0
for expectation in expectations:
    host, wanted = expectation.split("=")
    wanted, _, plan_only = wanted.partition("+")
    with open(os.path.join(results, host + ".json")) as f:
        outcome = json.load(f)
    if outcome.get("failed"):
        got = "failed"
    else:
        got = "changed" if outcome.get("changed") else "unchanged"
    report_ok = got == "failed" or isinstance(outcome.get("report"), dict) and \
        outcome.get("ansible_facts", {}).get("tarnwick", {}).get("report") == outcome.get("report")
    if plan_only:
        report = outcome.get("report") or {}
        report_ok = report_ok and report.get("plan") is not None and "result" not in report
    if got != wanted or not report_ok:
        print("%s: %s (wanted %s), report %s: %s" % (host, got, wanted, "ok" if report_ok else "missing",
                                                   json.dumps(outcome)[:2000]))
        failures += 1
sys.exit(1 if failures else 0)
