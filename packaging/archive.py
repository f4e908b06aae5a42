"""Packs a folder into a zip or a gzip'd tar that depends on the files' contents alone.

    python3 packaging/archive.py zip|tar.gz FOLDER ARCHIVE

Each entry of FOLDER, and everything under it, goes in by its path below FOLDER, in the order
of its bytes; every time is SOURCE_DATE_EPOCH's (the last commit's, from tools/release), the
owner is root, and a mode is 0755 for folders and programs and 0644 for the rest, whatever the
builder's umask. Nothing of the machine that packs (its user, its clock, its file system's
order, its time zone) reaches the archive.
"""
import gzip
import io
import os
import sys
import tarfile
import time
import zipfile


def entries(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            found.append((os.path.relpath(path, folder).replace(os.sep, "/"), path))
    return sorted(found, key=lambda entry: entry[0].encode())


def mode_of(path):
    if os.path.isdir(path) or os.stat(path).st_mode & 0o100:
        return 0o755
    return 0o644


def write_zip(folder, archive, epoch):
    # A zip keeps local time without a zone: the commit's time in UTC, as two-second steps.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    with zipfile.ZipFile(archive, "w") as z:
        for name, path in entries(folder):
            info = zipfile.ZipInfo(name + "/" if os.path.isdir(path) else name, stamp)
            info.create_system = 3  # Unix, so that the modes below are read
            info.external_attr = ((0o040000 if os.path.isdir(path) else 0o100000) | mode_of(path)) << 16
            if os.path.isdir(path):
                z.writestr(info, b"")
                continue
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)


def write_tar_gz(folder, archive, epoch):
    body = io.BytesIO()
    with tarfile.open(fileobj=body, mode="w", format=tarfile.GNU_FORMAT) as t:
        for name, path in entries(folder):
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.mode = mode_of(path)
            if os.path.isdir(path):
                info.type = tarfile.DIRTYPE
                t.addfile(info)
                continue
            info.size = os.path.getsize(path)
            with open(path, "rb") as f:
                t.addfile(info, f)
    # No name and no time in gzip's own header.
    with open(archive, "wb") as out:
        with gzip.GzipFile(filename="", mode="wb", fileobj=out, compresslevel=9, mtime=0) as z:
            z.write(body.getvalue())


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("zip", "tar.gz"):
        sys.exit("usage: archive.py zip|tar.gz FOLDER ARCHIVE")
    kind, folder, archive = sys.argv[1:]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    (write_zip if kind == "zip" else write_tar_gz)(folder, archive, epoch)


if __name__ == "__main__":
    main()
