#!/usr/bin/env python3
"""The browser build's last step: compressed copies of the site's files beside them (FILE.gz,
gzip -9, and FILE.br, brotli at its best, where Debian's brotli is installed), made again only
when a file is newer than its copy and dropped where they would not be smaller. Prints what a
first visit downloads: each file in its smallest form.

Usage: finish_site.py SITE_DIR
"""
import gzip
import os
import shutil
import subprocess
import sys

# Already compressed, or too small to gain from it.
UNCOMPRESSED = (".png", ".ico", ".gz", ".br")
SMALLEST = 1024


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
                        smallest = min(smallest, os.path.getsize(copy))
            sent.append((os.path.relpath(path, site), smallest, size))
    return sent


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        sys.exit(__doc__.strip().splitlines()[-1])
    site = sys.argv[1]
    sent = compress(site)
    for name, smallest, size in sorted(sent):
        print("  %-28s %9d bytes, sent as %9d" % (name, size, smallest))
    total = sum(s for _, s, _ in sent)
    print("first visit downloads %d bytes (%.2f MB) of %d" %
          (total, total / 1048576, sum(size for _, _, size in sent)))


if __name__ == "__main__":
    main()
