"""Checks what Explorer shows of a Windows program: its icon and its version resource, read back
from the built .EXE with icoutils' wrestool.

    python3 tests/packaging/windows_resources.py ICON VERSION EXE=DESCRIPTION...

Each EXE must hold exactly the icon ICON (as its group icon, the form Explorer reads), and a
version resource whose numbers and FileVersion and ProductVersion strings are VERSION, whose
FileDescription is that program's DESCRIPTION and whose ProductName and LegalCopyright are
there.
"""
import os
import struct
import subprocess
import sys
import tempfile


def wrestool(*args):
    return subprocess.run(["wrestool", *args], check=True, capture_output=True).stdout


def version_strings(block):
    """The StringFileInfo pairs of a VS_VERSIONINFO block, and its fixed part's numbers."""
    strings = {}
    fixed = None

    def walk(data, depth):
        nonlocal fixed
        at = 0
        while at + 6 <= len(data):
            length, value_length, kind = struct.unpack_from("<HHH", data, at)
            if length == 0:
                break
            end = at + length
            key_end = data.index(b"\0\0", at + 6)
            while (key_end - at - 6) % 2:
                key_end = data.index(b"\0\0", key_end + 1)
            key = data[at + 6:key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            if key == "VS_VERSION_INFO":
                signature, _, ms, ls, pms, pls = struct.unpack_from("<IIIIII", data, value_at)
                if signature != 0xFEEF04BD:
                    raise ValueError("no VS_FIXEDFILEINFO")
                fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF,
                         pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)
                children = (value_at + value_length + 3) & ~3
                walk(data[children:end], depth + 1)
            elif kind == 1 and value_length and depth >= 3:
                text = data[value_at:value_at + 2 * value_length].decode("utf-16-le")
                strings[key] = text.rstrip("\0")
            elif value_length == 0:
                walk(data[value_at:end], depth + 1)
            at = (end + 3) & ~3

    walk(block, 0)
    return strings, fixed


def icon_images(data):
    """An .ico file's images, each with its size and colours, in the file's order."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    images = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        images.append((width, height, colours, planes, bits, data[offset:offset + size]))
    return images


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    icon_path, version = sys.argv[1:3]
    with open(icon_path, "rb") as f:
        icon = f.read()
    numbers = [int(n) for n in version.split(".")]
    numbers += [0] * (4 - len(numbers))
    failures = []
    for program in sys.argv[3:]:
        exe, description = program.split("=", 1)
        name = os.path.basename(exe)
        listing = wrestool("-l", exe).decode()
        for kind in ("--type=14", "--type=16"):
            if kind not in listing:
                failures.append(f"{name}: no resource {kind} in:\n{listing}")
        with tempfile.TemporaryDirectory() as scratch:
            out = os.path.join(scratch, "icon.ico")
            wrestool("-x", "--type=group_icon", "-o", out, exe)
            with open(out, "rb") as f:
                if icon_images(f.read()) != icon_images(icon):
                    failures.append(f"{name}: its icon is not {icon_path}")
        strings, fixed = version_strings(wrestool("-x", "--raw", "--type=version", exe))
        expected = {"FileVersion": version, "ProductVersion": version,
                    "FileDescription": description, "OriginalFilename": name}
        for key, value in expected.items():
            if strings.get(key) != value:
                failures.append(f"{name}: {key} is {strings.get(key)!r}, not {value!r}")
        for key in ("ProductName", "LegalCopyright"):
            if not strings.get(key):
                failures.append(f"{name}: no {key}")
        if fixed != tuple(numbers * 2):
            failures.append(f"{name}: the version numbers are {fixed}, not {numbers} twice")
        print(f"{name}: {strings}")
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
