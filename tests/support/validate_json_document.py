#!/usr/bin/python3
"""Checks one tarnwick JSON document against its schema.

usage: validate_json_document.py SCHEMA_DIR DOCUMENT_FILE

The schema is SCHEMA_DIR/<document>.schema.json, <document> being the document's own "document"
field; the other files of SCHEMA_DIR resolve its references. Exits 0 when the document is valid,
1 when it is not (each fault on a line), 77 when this Python has no jsonschema module.
"""
import json
import pathlib
import sys

try:
    import jsonschema
except ImportError:
    sys.exit(77)


def validator_for(schema, store):
    try:
        # jsonschema 4.18 and later resolve references through a registry.
        from referencing import Registry, Resource
        registry = Registry().with_resources(
            (uri, Resource.from_contents(contents)) for uri, contents in store.items())
        return jsonschema.Draft202012Validator(schema, registry=registry)
    except ImportError:
        resolver = jsonschema.RefResolver.from_schema(schema, store=store)
        return jsonschema.Draft202012Validator(schema, resolver=resolver)


def main():
    folder = pathlib.Path(sys.argv[1])
    document = json.loads(pathlib.Path(sys.argv[2]).read_text(encoding="utf-8"))
    store = {}
    for path in folder.glob("*.schema.json"):
        contents = json.loads(path.read_text(encoding="utf-8"))
        store[contents["$id"]] = contents
    name = document.get("document") if isinstance(document, dict) else None
    path = folder / f"{name}.schema.json"
    if not isinstance(name, str) or not path.is_file():
        print(f"no schema for document {name!r}")
        return 1
    schema = json.loads(path.read_text(encoding="utf-8"))
    faults = sorted(validator_for(schema, store).iter_errors(document), key=lambda e: list(e.path))
    for fault in faults:
        print("/".join(str(part) for part in fault.path) + ": " + fault.message)
    return 1 if faults else 0


sys.exit(main())
