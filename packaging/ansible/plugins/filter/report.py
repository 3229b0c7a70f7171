# -*- coding: utf-8 -*-
# Copyright 2025 The Tarnwick developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
name: report_rows
short_description: One row per host and store from tarnwick's scan and reclaim documents
description:
  - Takes a list of C({host, scan, reclaim}) entries (C(scan) the document of the C(scan) action,
    C(reclaim) the plan of the C(reclaim) action in check mode) and returns rows of host, store,
    count, size in bytes, last use and the host's reclaimable bytes, hosts with the most
    reclaimable space first.
positional: _input
options:
  _input:
    description: The hosts' documents.
    type: list
    elements: dict
    required: true
"""


import csv
import html
import io

COLUMNS = ("host", "store", "count", "sizeBytes", "lastUsed", "reclaimableBytes")


def _store_of(model):
    return model.get("store") or model.get("source") or "unknown"


def _newest(times):
    known = [t for t in times if t]
    return max(known) if known else None


def _reclaimable(document):
    plan = (document or {}).get("plan") or {}
    return int(plan.get("freesOnDiskBytes") or 0)


def report_rows(hosts):
    rows = []
    for entry in hosts:
        scan = entry.get("scan") or {}
        reclaimable = _reclaimable(entry.get("reclaim"))
        stores = {}
        for model in scan.get("models") or []:
            stores.setdefault(_store_of(model), []).append(model)
        images = scan.get("images") or []
        if images:
            stores["docker"] = images
        for store, items in stores.items():
            rows.append({
                "host": entry.get("host"),
                "store": store,
                "count": len(items),
                "sizeBytes": sum(int(item.get("sizeBytes") or 0) for item in items),
                "lastUsed": _newest(item.get("lastUsed") for item in items),
                "reclaimableBytes": reclaimable,
            })
    rows.sort(key=lambda row: (-row["reclaimableBytes"], row["host"] or "", -row["sizeBytes"], row["store"]))
    return rows


def report_csv(rows):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(COLUMNS)
    for row in rows:
        writer.writerow(["" if row[column] is None else row[column] for column in COLUMNS])
    return out.getvalue()


def _size(count):
    for unit, factor in (("TB", 1e12), ("GB", 1e9), ("MB", 1e6), ("KB", 1e3)):
        if count >= factor:
            return "%.3g %s" % (count / factor, unit)
    return "%d B" % count


def report_html(rows):
    cells = []
    for row in rows:
        cells.append("<tr><td>%s</td><td>%s</td><td class=n>%d</td><td class=n>%s</td><td>%s</td><td class=n>%s</td></tr>" % (
            html.escape(str(row["host"])), html.escape(str(row["store"])), row["count"],
            _size(row["sizeBytes"]), html.escape(row["lastUsed"] or "unknown"), _size(row["reclaimableBytes"])))
    return """<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Tarnwick: model stores across hosts</title>
<style>body{font-family:sans-serif;margin:2em}table{border-collapse:collapse}
th,td{padding:.3em .8em;border-bottom:1px solid #ddd;text-align:left}.n{text-align:right}</style></head>
<body><h1>Model stores across hosts</h1>
<table><thead><tr><th>Host</th><th>Store</th><th class=n>Items</th><th class=n>Size</th><th>Last used</th>
<th class=n>Reclaimable on host</th></tr></thead>
<tbody>
%s
</tbody></table></body></html>
""" % "\n".join(cells)


class FilterModule(object):
    def filters(self):
        return {"report_rows": report_rows, "report_csv": report_csv, "report_html": report_html}
