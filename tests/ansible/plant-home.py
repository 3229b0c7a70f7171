#!/usr/bin/env python3
"""plant-home.py HOME SEED: lays out an Ollama store and a HuggingFace hub repository in HOME the
way the tools write them, every file a year unused; SEED varies the contents (and so the digests)."""
import hashlib
import json
import os
import sys
import time

home, seed = sys.argv[1], sys.argv[2]
year_ago = time.time() - 365 * 86400


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)
    os.utime(path, (year_ago, year_ago))


def digest(data):
    return hashlib.sha256(data).hexdigest()


# Ollama: blobs named by digest, a manifest naming them.
ollama = os.path.join(home, ".ollama", "models")
weights = ("weights of %s " % seed).encode() * 4096
config = json.dumps({"model_format": "gguf", "seed": seed}).encode()
for blob in (weights, config):
    write(os.path.join(ollama, "blobs", "sha256-" + digest(blob)), blob)
manifest = {
    "schemaVersion": 2,
    "mediaType": "application/vnd.docker.distribution.manifest.v2+json",
    "config": {"mediaType": "application/vnd.docker.container.image.v1+json",
               "digest": "sha256:" + digest(config), "size": len(config)},
    "layers": [{"mediaType": "application/vnd.ollama.image.model",
                "digest": "sha256:" + digest(weights), "size": len(weights)}],
}
write(os.path.join(ollama, "manifests", "registry.ollama.ai", "library", "tinyllama", "latest"),
      json.dumps(manifest).encode())

# HuggingFace: blobs named by digest, two revisions of which refs/main names the second, so the
# first is what reclaim would free.
repo = os.path.join(home, ".cache", "huggingface", "hub", "models--org--tiny-" + seed)
revisions = [digest(("rev%d %s" % (n, seed)).encode())[:40] for n in (1, 2)]
for n, revision in enumerate(revisions):
    blob = ("model %s revision %d " % (seed, n)).encode() * 2048
    name = digest(blob)
    write(os.path.join(repo, "blobs", name), blob)
    snapshot = os.path.join(repo, "snapshots", revision)
    os.makedirs(snapshot, exist_ok=True)
    os.symlink(os.path.join("..", "..", "blobs", name), os.path.join(snapshot, "model.safetensors"))
write(os.path.join(repo, "refs", "main"), revisions[1].encode())
