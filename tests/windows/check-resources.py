#!/usr/bin/env python3
"""Checks a built Windows deliverable from the file itself: the version block, the two icon groups
and their sizes, the manifest, the import table and, for the VST3 module, the export table. For
the installer and the uninstaller it writes: the version block, the product's icon and the
manifest's request for elevation.

  check-resources.py exe|dll|installer FILE VERSION
"""
import os, re, struct, subprocess, sys, tempfile

# The operating-system libraries each deliverable may import.
SYSTEM_LIBRARIES = {
    "kernel32", "user32", "gdi32", "shell32", "ole32", "oleaut32", "comdlg32", "advapi32", "wininet",
    "ws2_32", "shlwapi", "winmm", "imm32", "comctl32", "dwmapi", "d2d1", "dxgi", "d3d11", "dcomp",
    "opengl32",
    # The MinGW build's C runtime is the system's msvcrt.dll (it cannot be linked statically), and
    # the framework reads file versions through version.dll.
    "msvcrt", "version",
}
VST3_EXPORTS = {"GetPluginFactory", "InitDll", "ExitDll"}
EXPECTED_STRINGS = {"CompanyName": "Orvane Audio", "ProductName": "Quillon"}
ICON_SIZES = [16, 32, 48, 256]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True).stdout


def parse_version_node(data, offset=0):
    """One VS_VERSIONINFO node: (key, value bytes, value type, children)."""
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_start = offset + 6
    key_end = key_start
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if value_type == 1 else value_length
    value = data[position:position + value_size]
    position = (position + value_size + 3) & ~3
    children = []
    while position < end:
        child, child_end = parse_version_node(data, position)
        children.append(child)
        position = (child_end + 3) & ~3
    return (key, value, value_type, children), end


def strings_of(node):
    key, value, value_type, children = node
    found = {}
    if value_type == 1 and not children:
        found[key] = value.decode("utf-16-le").rstrip("\0")
    for child in children:
        found.update(strings_of(child))
    return found


def icon_sizes(path, group, scratch):
    ico = os.path.join(scratch, group + ".ico")
    with open(ico, "wb") as f:
        f.write(run("wrestool", "-x", "-t", "14", "-n", group, path))
    listing = run("icotool", "-l", ico).decode()
    return sorted(int(w) for w in re.findall(r"--width=(\d+)", listing))


def main():
    kind, path, version_text = sys.argv[1], sys.argv[2], sys.argv[3]
    expected_version = tuple(int(n) for n in version_text.split(".")) + (0,)
    expected_strings = dict(EXPECTED_STRINGS, FileVersion=version_text, ProductVersion=version_text)
    if kind != "installer":
        expected_strings["FileDescription"] = "Quillon"
    with tempfile.TemporaryDirectory() as scratch:
        version = run("wrestool", "-x", "--raw", "-t", "16", path)
        root, _ = parse_version_node(version)
        check(root[0] == "VS_VERSION_INFO", "no version block")
        fixed = struct.unpack_from("<13I", root[1])
        check(fixed[0] == 0xFEEF04BD, "no fixed file information")
        file_version = (fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF)
        product_version = (fixed[4] >> 16, fixed[4] & 0xFFFF, fixed[5] >> 16, fixed[5] & 0xFFFF)
        check(file_version == expected_version, f"fixed file version {file_version}")
        check(product_version == expected_version, f"fixed product version {product_version}")
        strings = strings_of(root)
        for key, value in expected_strings.items():
            check(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")

        if kind == "installer":
            # NSIS keeps its icon as the one group of the file, with the product icon's images.
            groups = re.findall(r"--name=(\S+)", run("wrestool", "-l", "-t", "14", path).decode())
            check(len(groups) == 1, f"icon groups {groups}")
            for group in groups:
                sizes = icon_sizes(path, group.strip("'"), scratch)
                check(sizes == ICON_SIZES, f"the icon holds the sizes {sizes}")
            manifest = run("wrestool", "-x", "--raw", "-t", "24", "-n", "1", path).decode()
            check('level="requireAdministrator"' in manifest, "the manifest asks for no elevation")
            print(f"{path}: strings {strings}")
            return report()
        check("LegalCopyright" not in strings, "a LegalCopyright entry")

        for group in ("IDI_ICON1", "IDI_ICON2"):
            sizes = icon_sizes(path, group, scratch)
            check(sizes == ICON_SIZES, f"{group} holds the sizes {sizes}")

        manifest_id = "1" if kind == "exe" else "2"
        manifest = run("wrestool", "-x", "--raw", "-t", "24", "-n", manifest_id, path).decode()
        check('level="asInvoker"' in manifest, "the manifest asks for no asInvoker level")
        check(re.search(r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"', manifest) is not None,
              "the manifest names no Common Controls 6")

    dump = run("x86_64-w64-mingw32-objdump", "-p", path).decode()
    imports = {re.sub(r"\.dll$", "", name.lower()) for name in re.findall(r"DLL Name: (\S+)", dump)}
    check(imports, "no import table")
    check(imports <= SYSTEM_LIBRARIES, f"imports beyond the system libraries: {sorted(imports - SYSTEM_LIBRARIES)}")

    exports = set()
    table = re.search(r"\[Ordinal/Name Pointer\] Table\n((?:\s+\[.*\n)+)", dump)
    if table:
        exports = set(re.findall(r"\]\s+(\S+)", table.group(1)))
    if kind == "dll":
        check(exports == VST3_EXPORTS, f"exports {sorted(exports)}")

    print(f"{path}: imports {sorted(imports)}; exports {sorted(exports)}; strings {strings}")
    return report()


def report():
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


sys.exit(main())
