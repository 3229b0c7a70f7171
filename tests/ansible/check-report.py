#!/usr/bin/env python3
"""check-report.py CSV HOST=SCAN_JSON...: the report's rows for each host add up to that host's own
scan (per store, count and bytes), hosts with more reclaimable space come first, and no other host
is listed."""
import csv
import json
import sys

with open(sys.argv[1]) as f:
    rows = list(csv.DictReader(f))
failures = []
hosts = {}
for argument in sys.argv[2:]:
    host, path = argument.split("=", 1)
    with open(path) as f:
        hosts[host] = json.load(f)

for host, scan in hosts.items():
    wanted = {}
    for model in scan.get("models", []):
        store = model.get("store") or model.get("source")
        count, size = wanted.get(store, (0, 0))
        wanted[store] = (count + 1, size + int(model.get("sizeBytes") or 0))
    got = {row["store"]: (int(row["count"]), int(row["sizeBytes"])) for row in rows if row["host"] == host}
    if got != wanted:
        failures.append("%s: report %s, scan %s" % (host, got, wanted))
listed = {row["host"] for row in rows}
if listed != set(hosts):
    failures.append("hosts listed: %s" % sorted(listed))
reclaimable = [int(row["reclaimableBytes"]) for row in rows]
if reclaimable != sorted(reclaimable, reverse=True):
    failures.append("not sorted by reclaimable space: %s" % reclaimable)
if not any(reclaimable):
    failures.append("no reclaimable space reported")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
