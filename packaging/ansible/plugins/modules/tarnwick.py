#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright 2025 The Tarnwick developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: tarnwick
short_description: Inventory and clean AI tooling and model caches with tarnwick
description:
  - Runs the C(tarnwick) command installed on the managed host and returns its JSON document.
  - A destructive action is planned first with C(--dry-run); it runs (with C(--yes)) only when
    the plan removes something, so a second run of the same task reports no change.
  - In check mode a destructive action stops after the plan, which it returns.
version_added: "0.1.0"
author:
  - Tarnwick developers
options:
  action:
    description: What to run.
    type: str
    required: true
    choices: [scan, prune, reclaim, uninstall, model_delete]
  names:
    description: The applications to uninstall (C(uninstall)).
    type: list
    elements: str
    default: []
  name:
    description: The model to delete, as C(tarnwick model list) shows it (C(model_delete)).
    type: str
  kinds:
    description: What C(reclaim) removes (for example C(hf-revisions)); every kind when empty.
    type: list
    elements: str
    default: []
  unused_for:
    description: C(prune) removes what has not been used for this long (for example C(90d)).
    type: str
  keep_under:
    description: C(prune) removes the least recently used until the stores hold less than this (for example C(500GB)).
    type: str
  stores:
    description: The stores C(prune) looks at (for example C(ollama), C(huggingface)); every store when empty.
    type: list
    elements: str
    default: []
  include_images:
    description: C(prune) also removes unused Docker images.
    type: bool
    default: false
  keep:
    description: Models C(prune) keeps whatever the policy says (names or patterns).
    type: list
    elements: str
    default: []
  shield:
    description: The Safety Shield for C(uninstall); on keeps credentials and uncertain data.
    type: bool
    default: true
  trash:
    description: Move what goes to the Trash instead of deleting it.
    type: bool
    default: false
  root:
    description: Look up every absolute location under this folder (a mounted image).
    type: path
  home:
    description: The home to clean (the C(HOME) tarnwick runs with); the remote user's own when unset.
    type: path
  executable:
    description: The tarnwick command.
    type: path
    default: tarnwick
notes:
  - Supports check mode. Needs tarnwick on the managed host.
"""

EXAMPLES = r"""
- name: Remove models nobody used for half a year, into the Trash
  tarnwick.cleaner.tarnwick:
    action: prune
    unused_for: 180d
    trash: true

- name: Inventory
  tarnwick.cleaner.tarnwick:
    action: scan
  register: inventory
"""

RETURN = r"""
report:
  description: The JSON document tarnwick printed (the plan alone in check mode or when nothing was to go).
  returned: always
  type: dict
ansible_facts:
  description: The same document as C(tarnwick.report).
  returned: always
  type: dict
rc:
  description: tarnwick's exit status (0 done as planned, 3 something planned is still there).
  returned: when tarnwick ran
  type: int
"""

import json

from ansible.module_utils.basic import AnsibleModule

DESTRUCTIVE = ("prune", "reclaim", "uninstall", "model_delete")


def command_words(params):
    action = params["action"]
    if action == "scan":
        return ["scan"]
    if action == "prune":
        words = ["prune"]
        if params["unused_for"]:
            words += ["--unused-for", params["unused_for"]]
        if params["keep_under"]:
            words += ["--keep-under", params["keep_under"]]
        for store in params["stores"]:
            words += ["--store", store]
        if params["include_images"]:
            words += ["--include", "images"]
        for name in params["keep"]:
            words += ["--keep", name]
        return words
    if action == "reclaim":
        return ["reclaim", "clean"] + list(params["kinds"])
    if action == "uninstall":
        return ["uninstall"] + list(params["names"]) + ["--shield", "on" if params["shield"] else "off"]
    return ["model", "delete", params["name"]]


class Tarnwick(object):
    def __init__(self, module):
        self.module = module
        self.params = module.params
        self.environment = {"HOME": self.params["home"]} if self.params["home"] else {}

    def run(self, words):
        """Runs tarnwick with words and --json; returns (status, document)."""
        argv = [self.params["executable"]] + words + ["--json", "--quiet"]
        if self.params["root"]:
            argv += ["--root", self.params["root"]]
        status, out, err = self.module.run_command(argv, environ_update=self.environment, check_rc=False)
        try:
            document = json.loads(out)
        except ValueError:
            document = None
        if status not in (0, 3) or not isinstance(document, dict):
            self.module.fail_json(msg=(err.strip() or out.strip() or "tarnwick exited with %d" % status),
                                  rc=status, cmd=argv, stderr=err)
        return status, document

    def finish(self, document, changed, status=None):
        result = dict(changed=changed, report=document, ansible_facts=dict(tarnwick=dict(report=document)))
        if status is not None:
            result["rc"] = status
        if status == 3:
            self.module.fail_json(msg=remaining_message(document), **result)
        self.module.exit_json(**result)


def plan_removes(document):
    """Whether the plan has something to remove or move."""
    plan = document.get("plan") or {}
    removed = plan.get("removed") or {}
    return bool(removed.get("items")) or bool(plan.get("freesOnDiskBytes"))


def run_changed(document):
    """Whether the run removed or moved something."""
    run = document.get("result") or {}
    return bool(run.get("itemsRemoved")) or bool(run.get("bytesMoved")) or bool(run.get("bytesFreed"))


def remaining_message(document):
    run = document.get("result") or {}
    return run.get("message") or "Some of what the plan removes is still there."


def model_listing(tarnwick, name):
    """The model list, and whether the model is in it by its full name (Ollama's :latest assumed)."""
    _, listing = tarnwick.run(["model", "list"])
    wanted = {name.lower(), (name + ":latest").lower()}
    listed = any(str(model.get("name", "")).lower() in wanted for model in listing.get("models") or [])
    return listing, listed


def main():
    module = AnsibleModule(
        argument_spec=dict(
            action=dict(type="str", required=True, choices=["scan", "prune", "reclaim", "uninstall", "model_delete"]),
            names=dict(type="list", elements="str", default=[]),
            name=dict(type="str"),
            kinds=dict(type="list", elements="str", default=[]),
            unused_for=dict(type="str"),
            keep_under=dict(type="str"),
            stores=dict(type="list", elements="str", default=[]),
            include_images=dict(type="bool", default=False),
            keep=dict(type="list", elements="str", default=[]),
            shield=dict(type="bool", default=True),
            trash=dict(type="bool", default=False),
            root=dict(type="path"),
            home=dict(type="path"),
            executable=dict(type="path", default="tarnwick"),
        ),
        required_if=[
            ("action", "uninstall", ("names",)),
            ("action", "model_delete", ("name",)),
            ("action", "prune", ("unused_for", "keep_under"), True),
        ],
        supports_check_mode=True,
    )
    tarnwick = Tarnwick(module)
    action = module.params["action"]
    words = command_words(module.params)
    if action not in DESTRUCTIVE:
        status, document = tarnwick.run(words)
        tarnwick.finish(document, False, status)
    if module.params["trash"]:
        words.append("--trash")
    if action == "model_delete":
        listing, listed = model_listing(tarnwick, module.params["name"])
        if not listed:
            tarnwick.finish(listing, False)
    _, plan = tarnwick.run(words + ["--dry-run"])
    if module.check_mode or not plan_removes(plan):
        tarnwick.finish(plan, plan_removes(plan))
    status, document = tarnwick.run(words + ["--yes"])
    tarnwick.finish(document, run_changed(document), status)


if __name__ == "__main__":
    main()
