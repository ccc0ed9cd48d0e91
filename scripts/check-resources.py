#!/usr/bin/env python3
"""Reads the resources of a Windows executable back and checks the program's identity.

Usage: check-resources.py PROGRAM.exe [ICON.ico]
Checks the version information, icon group 32512 (its images byte for byte those of the icon
file, icons/icon.ico by default), the manifest, and the main thread's stack reserve in the
header. Prints every mismatch; exits 1 on any.
"""
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_GROUP = 32512

problems = []


def expect(what, got, want):
    if got != want:
        problems.append(f"{what}: {got!r}, expected {want!r}")


def resources(pe):
    """{(type, name): data} of every resource (first language of each)."""
    out = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for rtype in directory.entries if directory else []:
        for name in rtype.directory.entries:
            lang = name.directory.entries[0]
            rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
            out[(rtype.id, name.id)] = pe.get_data(rva, size)
    return out


def check_version(pe):
    fixed = getattr(pe, "VS_FIXEDFILEINFO", None)
    if not fixed:
        problems.append("no version information")
        return
    f = fixed[0]
    # 0.4.1.0: major 0, minor 4 in the high word; patch 1, build 0 in the low word.
    expect("fixed file version", (f.FileVersionMS, f.FileVersionLS), (0x00000004, 0x00010000))
    expect("fixed product version", (f.ProductVersionMS, f.ProductVersionLS),
           (0x00000004, 0x00010000))
    expect("file OS (VOS_NT_WINDOWS32)", f.FileOS, 0x00040004)
    expect("file type (VFT_APP)", f.FileType, 1)
    tables, translations = [], []
    for info in pe.FileInfo:
        for entry in info if isinstance(info, list) else [info]:
            if entry.Key == b"StringFileInfo":
                tables += entry.StringTable
            elif entry.Key == b"VarFileInfo":
                for var in entry.Var:
                    translations += list(var.entry.values())
    expect("string tables", [t.LangID for t in tables], [b"000004b0"])
    strings = {k.decode(): v.decode() for k, v in tables[0].entries.items()} if tables else {}
    for key, want in [("ProductName", "Tandrel"), ("FileDescription", "Tandrel"),
                      ("ProductVersion", "0.4.1"), ("FileVersion", "0.4.1"),
                      ("CompanyName", "Corvane")]:
        expect(f"version string {key}", strings.get(key), want)
    # Language neutral (0x0000), Unicode code page 1200 (0x04b0).
    expect("translation", translations, ["0x0000 0x04b0"])


def ico_images(path):
    data = Path(path).read_bytes()
    _, _, count = struct.unpack_from("<HHH", data)
    images = []
    for i in range(count):
        w, h, _, _, _, bpp, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((w or 256, h or 256, bpp, data[offset:offset + size]))
    return images


def check_icon(res, icon_file):
    group = res.get((RT_GROUP_ICON, ICON_GROUP))
    if group is None:
        problems.append(f"no icon group {ICON_GROUP}")
        return
    _, _, count = struct.unpack_from("<HHH", group)
    got = []
    for i in range(count):
        w, h, _, _, _, bpp, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        got.append((w or 256, h or 256, bpp, res.get((RT_ICON, icon_id), b"")))
    expect("icon images (width, height, bits)", [g[:3] for g in got],
           [(16, 16, 32), (32, 32, 32), (128, 128, 32), (256, 256, 32)])
    if got and not got[-1][3].startswith(b"\x89PNG\r\n\x1a\n"):
        problems.append("the 256 x 256 icon image is not stored as PNG")
    want = ico_images(icon_file)
    if [g[3] for g in got] != [w[3] for w in want]:
        problems.append(f"icon images differ from {icon_file}")


def check_manifest(res):
    text = res.get((RT_MANIFEST, 1))
    if text is None:
        problems.append("no manifest (RT_MANIFEST 1)")
        return
    root = ET.fromstring(text)
    ids = [e.attrib for e in root.iter() if e.tag.endswith("assemblyIdentity")]
    expect("manifest dependencies", ids, [{
        "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
        "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*"}])
    levels = [e.attrib.get("level") for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
    expect("execution level", levels, ["asInvoker"])
    awareness = [e.text.strip() for e in root.iter() if e.tag.endswith("}dpiAwareness")]
    aware = [e.text.strip() for e in root.iter() if e.tag.endswith("}dpiAware")]
    expect("DPI awareness", awareness and awareness[0].split(",")[0].strip(), "PerMonitorV2")
    expect("DPI awareness before Windows 10", aware, ["true/pm"])


def check_stack(pe):
    # 1 MiB for the main thread; the application context is built on a thread of its own.
    expect("main thread stack reserve (SizeOfStackReserve)",
           hex(pe.OPTIONAL_HEADER.SizeOfStackReserve), hex(0x100000))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    icon_file = sys.argv[2] if len(sys.argv) == 3 else Path(__file__).parent.parent / "icons/icon.ico"
    pe = pefile.PE(sys.argv[1])
    res = resources(pe)
    check_version(pe)
    check_icon(res, icon_file)
    check_manifest(res)
    check_stack(pe)
    for p in problems:
        print(f"{sys.argv[1]}: {p}")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
