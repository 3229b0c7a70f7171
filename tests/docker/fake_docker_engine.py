#!/usr/bin/env python3
"""A small stand-in for the Docker Engine API on a Unix socket, for tests of the docker client.

Usage: fake_docker_engine.py SOCKET STATE.json
STATE holds "containers" and "images" in the engine's own JSON shapes (a container's "SizeRw" and
"SizeRootFs" are served only when sizes are asked for, an image's "Shared" is what the disk-usage
answer counts as shared with other images), and optional "fail" names ("images" answers 500 on the image listing, "remove" refuses every image removal).
"""
import json
import os
import re
import socketserver
import sys
from http.server import BaseHTTPRequestHandler

SOCKET, STATE_PATH = sys.argv[1], sys.argv[2]
with open(STATE_PATH) as f:
    STATE = json.load(f)
API = "1.47"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def address_string(self):
        return "unix"

    def reply(self, status, body=None):
        data = b"" if body is None else json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Api-Version", API)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def query(self):
        return self.path.split("?", 1)[1] if "?" in self.path else ""

    def wants_size(self):
        return re.search(r"(^|&)size=(1|true)(&|$)", self.query()) is not None

    def listed_containers(self, sized):
        hidden = () if sized else ("SizeRw", "SizeRootFs")
        return [{k: v for k, v in c.items() if k not in hidden} for c in STATE["containers"]]

    def disk_usage(self):
        images = []
        for image in STATE["images"]:
            shown = {k: v for k, v in image.items() if k != "Shared"}
            shown["SharedSize"] = image.get("Shared", 0)
            shown["Containers"] = sum(1 for c in STATE["containers"] if c["ImageID"] == image["Id"])
            images.append(shown)
        return {"LayersSize": sum(i["Size"] - i.get("Shared", 0) for i in STATE["images"]),
                "Images": images, "Containers": self.listed_containers(True), "Volumes": [],
                "BuildCache": []}

    def path_only(self):
        path = self.path.split("?", 1)[0]
        return re.sub(r"^/v[0-9.]+", "", path)

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        path = self.path_only()
        if path == "/_ping":
            data = b"OK"
            self.send_response(200)
            self.send_header("Api-Version", API)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)
        elif path == "/version":
            self.reply(200, {"Version": "27.5.1", "ApiVersion": API, "MinAPIVersion": "1.24",
                             "Os": "linux", "Arch": "amd64", "GitCommit": "fake", "GoVersion": "go1.22"})
        elif path == "/containers/json":
            self.reply(200, self.listed_containers(self.wants_size()))
        elif path == "/system/df":
            self.reply(200, self.disk_usage())
        elif path == "/images/json":
            if "images" in STATE.get("fail", []):
                self.reply(500, {"message": "fake engine: image listing failed"})
            else:
                self.reply(200, STATE["images"])
        elif path.startswith("/images/") and path.endswith("/json"):
            wanted = path[len("/images/"):-len("/json")]
            for i in STATE["images"]:
                if i["Id"] == wanted or i["Id"] == "sha256:" + wanted:
                    self.reply(200, {"Id": i["Id"], "RepoTags": i["RepoTags"], "Size": i["Size"],
                                     "Created": "2023-11-14T22:13:20Z"})
                    return
            self.reply(404, {"message": "No such image: " + wanted})
        elif path.startswith("/containers/") and path.endswith("/json"):
            wanted = path[len("/containers/"):-len("/json")]
            for c in STATE["containers"]:
                if c["Id"] == wanted or c["Id"].startswith(wanted):
                    answer = {"Id": c["Id"], "Image": c["ImageID"], "Name": c["Names"][0],
                              "State": {"Status": c["State"]}, "Config": {"Image": c["Image"]}}
                    if self.wants_size():
                        answer.update({k: c[k] for k in ("SizeRw", "SizeRootFs") if k in c})
                    self.reply(200, answer)
                    return
            self.reply(404, {"message": "No such container: " + wanted})
        else:
            self.reply(404, {"message": "page not found"})

    def do_DELETE(self):
        path = self.path_only()
        if path.startswith("/images/"):
            image = path[len("/images/"):]
            if "remove" in STATE.get("fail", []):
                self.reply(409, {"message": "conflict: unable to delete " + image + " (must be forced)"})
                return
            self.reply(200, [{"Deleted": image}])
        elif path.startswith("/containers/"):
            self.reply(204)
        else:
            self.reply(404, {"message": "page not found"})

    def do_POST(self):
        if self.path_only().endswith("/stop"):
            self.reply(204)
        else:
            self.reply(404, {"message": "page not found"})


class Server(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
    daemon_threads = True


if os.path.exists(SOCKET):
    os.unlink(SOCKET)
with Server(SOCKET, Handler) as server:
    server.serve_forever()
