#!/usr/bin/env python3
"""The browser build's last step, on a site folder that holds the program, the bundle, the
manifest and the icons:
- writes the page (index.html from PAGE, told the sizes of the files it shows progress for),
- writes the service worker (sw.js from WORKER, told the build's files with the hash of each
  and the build's version: a hash of all of them, which names its cache),
- keeps compressed copies of the files beside them (FILE.gz, gzip -9, and FILE.br, brotli at
  its best, where Debian's brotli is installed), made again only when a file is newer than its
  copy and dropped where they would not be smaller,
and prints what a first visit downloads: each file in its smallest form. A file is written only
when its text changes, so an unchanged build keeps its dates (and its copies).

Usage: finish_site.py SITE_DIR PAGE WORKER
"""
import base64
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

# Already compressed, or too small to gain from it.
UNCOMPRESSED = (".png", ".ico", ".gz", ".br")
SMALLEST = 1024
# The files whose download the page's progress bar follows.
PROGRESS_FILES = ("arena.wasm", "arena.data")
# The lines of the page and the worker the build fills in.
PAGE_SIZES = "    var bundleSizes = {};\n"
WORKER_BUILD = 'const BUILD = {"version": "unbuilt", "files": {}};\n'


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def fill_in(template, line, value):
    with open(template, encoding="utf-8") as f:
        text = f.read()
    if line not in text:
        sys.exit("finish_site.py: %s has no line %r to fill in" % (template, line.strip()))
    return text.replace(line, line[:line.index("=") + 1] + " " + json.dumps(value) + ";\n", 1)


def site_files(site):
    """The build's files, relative to the site, without the worker and the compressed copies."""
    names = []
    for folder, _, files in os.walk(site):
        for name in files:
            relative = os.path.relpath(os.path.join(folder, name), site)
            if relative != "sw.js" and not name.endswith((".gz", ".br")):
                names.append(relative.replace(os.sep, "/"))
    return sorted(names)


def integrity(path):
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).digest()
    return "sha256-" + base64.b64encode(digest).decode()


def write_page_and_worker(site, page, worker):
    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in PROGRESS_FILES}
    write_if_changed(os.path.join(site, "index.html"), fill_in(page, PAGE_SIZES, sizes))
    files = {name: integrity(os.path.join(site, name)) for name in site_files(site)}
    with open(worker, "rb") as f:
        template = f.read()
    version = hashlib.sha256(json.dumps(files, sort_keys=True).encode() + template).hexdigest()
    write_if_changed(os.path.join(site, "sw.js"),
                     fill_in(worker, WORKER_BUILD, {"version": version[:16], "files": files}))


def up_to_date(copy, source):
    return os.path.isfile(copy) and os.path.getmtime(copy) >= os.path.getmtime(source)


def write_gzip(source, copy):
    with open(source, "rb") as f:
        data = f.read()
    with open(copy, "wb") as f:
        # No name and no time in the header: the same file packs to the same bytes.
        f.write(gzip.compress(data, compresslevel=9, mtime=0))


def write_brotli(source, copy):
    subprocess.run(["brotli", "--best", "--force", "--no-copy-stat", "--output=" + copy, source],
                   check=True)


def compress(site):
    """Makes the compressed copies; returns [(name, bytes sent, size)] of the site's files."""
    makers = [(".gz", write_gzip)]
    if shutil.which("brotli"):
        makers.append((".br", write_brotli))
    sent = []
    for folder, _, names in os.walk(site):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if name.endswith((".gz", ".br")):
                if not os.path.isfile(path[:-3]):
                    os.remove(path)  # its file is gone
                continue
            size = os.path.getsize(path)
            smallest = size
            if not name.endswith(UNCOMPRESSED) and size >= SMALLEST:
                for suffix, make in makers:
                    copy = path + suffix
                    if not up_to_date(copy, path):
                        make(path, copy)
                    if os.path.getsize(copy) >= size:
                        os.remove(copy)
                    else:
                        # brotli writes its output for its owner only; a server running as
                        # another user must be able to read every copy it is told of.
                        shutil.copymode(path, copy)
                        smallest = min(smallest, os.path.getsize(copy))
            sent.append((os.path.relpath(path, site), smallest, size))
    return sent


def main():
    if len(sys.argv) != 4 or not os.path.isdir(sys.argv[1]):
        sys.exit(__doc__.strip().splitlines()[-1])
    site, page, worker = sys.argv[1:]
    write_page_and_worker(site, page, worker)
    sent = compress(site)
    for name, smallest, size in sorted(sent):
        print("  %-28s %9d bytes, sent as %9d" % (name, size, smallest))
    total = sum(s for _, s, _ in sent)
    print("first visit downloads %d bytes (%.2f MB) of %d" %
          (total, total / 1048576, sum(size for _, _, size in sent)))


if __name__ == "__main__":
    main()
